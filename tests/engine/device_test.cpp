/*
 * Drives a Device through its reachability, focus and link handling. Links are first judged by
 * form, with the refused ones counted through the warnings they log and the accepted ones read
 * back from opened_urls. In launch mode a link also goes to an external program, here a small
 * script written by the test, whose output shows what arguments it got. A test that launches has
 * to wait for the program before it reads that output.
 */
#include "engine/device.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "engine/log.hpp"
#include "support/quiet_log.hpp"
#include "support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using eng::Device;
using eng::LinkMode;
using eng::Reachability;

std::vector<std::string> warnings() {
    return test_support::log_lines(eng::LogLevel::Warning);
}

// The Device is a member, so gtest's new fixture object for each test brings a new Device, and
// focus counts and opened links do not carry over.
class DeviceTest : public test_support::QuietLogTest {
  protected:
    Device device;
};

TEST_F(DeviceTest, OnlineMeansCarrierOrLocalNetwork) {
    const std::pair<Reachability, bool> table[] = {
        {Reachability::NotReachable, false},
        {Reachability::ReachableViaCarrier, true},
        {Reachability::ReachableViaLocalNetwork, true},
    };
    for (auto [reach, online] : table) {
        device.set_reachability(reach);
        EXPECT_EQ(device.online(), online) << static_cast<int>(reach);
    }
}

TEST_F(DeviceTest, FocusHookFiresOnRealChangesOnly) {
    std::vector<bool> seen;
    device.on_focus_changed = [&](bool f) { seen.push_back(f); };
    device.set_focus(true);  // already focused
    device.set_focus(false);
    device.set_focus(false);
    device.set_focus(true);
    // Four calls give two changes: the first true matches the initial state and the second false
    // repeats the one before it.
    EXPECT_EQ(seen, (std::vector<bool>{false, true}));
    EXPECT_EQ(device.focus_changes(), 2);
    EXPECT_TRUE(device.has_focus());
}

TEST_F(DeviceTest, OnlyAbsoluteWebLinksAreAccepted) {
    // The last entry passes its length because construction from a plain literal would stop at the
    // embedded NUL: 12 characters of address, the NUL and the x make 14.
    const std::pair<std::string, bool> table[] = {
        {"http://example.com", true},
        {"https://example.com/path?q=1&r=2#frag", true},
        {"HTTPS://Example.com/", true},
        {"https://user@host.example:8080/x", true},
        {"http://[::1]:8080/", true},
        {"https://a.b/c;rm", true},  // odd but harmless: it reaches the opener as one argument
        {"", false},
        {"ftp://example.com/file", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"mailto:someone@example.com", false},
        {"example.com", false},
        {"//example.com", false},
        {"https:example.com", false},
        {"https://", false},
        {"http://", false},
        {"https:///path", false},
        {"https://:443/", false},
        {"https://user@/x", false},
        {"https://host:port/", false},
        {"http:// x", false},
        {" https://example.com", false},
        {"https://a.b/c;rm -rf", false},
        {"https://a.b/\nrm -rf ~", false},
        {"https://a.b/\r\nHost: evil", false},
        {"https://a.b/\t", false},
        {"https://a.b/\x7F", false},
        {std::string("https://a.b/\0x", 14), false},
    };
    std::vector<std::string> accepted;
    int refused = 0;
    for (const auto& [url, ok] : table) {
        EXPECT_EQ(device.open_url(url), ok) << url;
        if (ok)
            accepted.push_back(url);
        else
            ++refused;
    }
    EXPECT_EQ(device.opened_urls(), accepted);
    const auto warns = warnings();
    // A refused link costs exactly one warning. Some refused links hold CR or LF, and the loop
    // below checks that these do not reach the log raw, where they would split the line.
    EXPECT_EQ(warns.size(), static_cast<std::size_t>(refused));
    for (const auto& w : warns) EXPECT_EQ(w.find_first_of("\r\n"), std::string::npos) << w;
}

TEST_F(DeviceTest, LaunchedLinkReachesTheOpenerAsOneArgumentWithoutAShell) {
    test_support::TempDir dir;
    const fs::path launcher = dir / "opener";
    const fs::path args = dir / "args";
    {
        // The inner block closes the stream before the script is run: the text must be flushed,
        // and Linux will not execute a file that is still open for writing.
        std::ofstream script(launcher);
        // The script appends its argument count and first argument, so a link passed whole shows
        // up as "1|" followed by the link.
        script << "#!/bin/sh\nprintf '%s|%s\\n' \"$#\" \"$1\" >> '" << args.string() << "'\n";
    }
    // A file made by ofstream has no execute permission, so it is added here.
    fs::permissions(launcher, fs::perms::owner_all);
    device.set_link_mode(LinkMode::Launch);
    device.set_link_launcher(launcher.string());

    // Each would create a file if any shell parsed the link as a command line.
    const std::string d = dir.path().string();
    // ${IFS} takes the place of a space, which open_url refuses; a shell would expand it into a
    // separator. The links try a semicolon, both forms of command substitution, and && with a pipe
    // and stray quotes.
    const std::vector<std::string> urls = {
        "https://example.com/a;touch${IFS}" + d + "/pwned1",
        "https://example.com/$(touch${IFS}" + d + "/pwned2)",
        "https://example.com/`touch${IFS}" + d + "/pwned3`",
        "https://example.com/a&&touch${IFS}" + d + "/pwned4|x'\"",
    };
    std::string expected;
    for (const auto& url : urls) {
        EXPECT_TRUE(device.open_url(url));
        // Waiting before the next link keeps the appended lines in the order of urls and makes the
        // file complete before it is read.
        device.wait_launched();
        expected += "1|" + url + "\n";
    }
    std::ifstream in(args);
    std::stringstream got;
    got << in.rdbuf();
    EXPECT_EQ(got.str(), expected);
    for (int i = 1; i <= 4; ++i) EXPECT_FALSE(fs::exists(dir / ("pwned" + std::to_string(i))));
    EXPECT_EQ(device.opened_urls(), urls);
}

// An error line, so that the terminal shows the player why the page did not come up.
TEST_F(DeviceTest, MissingOpenerIsReportedAsAnErrorAndTheLinkStillRecorded) {
    device.set_link_mode(LinkMode::Launch);
    device.set_link_launcher("/nonexistent/cheetah-opener");
    EXPECT_FALSE(device.open_url("https://example.com"));
    // A false result here does not mean the link was refused for its form: unlike the bad links in
    // the table above, it stays in opened_urls.
    EXPECT_EQ(device.opened_urls(), std::vector<std::string>{"https://example.com"});
    EXPECT_TRUE(
        eng::log::contains("Cannot open the link: \"/nonexistent/cheetah-opener\" is not "
                           "installed (https://example.com)."));
}

}  // namespace
