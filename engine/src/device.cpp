#include "engine/device.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "engine/log.hpp"
#include "engine/text.hpp"

extern char** environ;

namespace eng {
namespace {

bool starts_with_ignoring_case(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        const char c = s[i] >= 'A' && s[i] <= 'Z' ? static_cast<char>(s[i] - 'A' + 'a') : s[i];
        if (c != prefix[i]) return false;
    }
    return true;
}

}  // namespace

Device::~Device() {
    reap_launched();
}

void Device::set_focus(bool focus) {
    if (focus == has_focus_) return;
    has_focus_ = focus;
    ++focus_changes_;
    if (on_focus_changed) on_focus_changed(focus);
}

bool Device::acceptable_url(std::string_view url) {
    // A space or control character has no place in a link and is how a second command or header
    // line gets smuggled in.
    for (const char ch : url) {
        const auto c = static_cast<unsigned char>(ch);
        if (c <= 0x20 || c == 0x7F) return false;
    }
    std::string_view rest;
    if (starts_with_ignoring_case(url, "http://"))
        rest = url.substr(7);
    else if (starts_with_ignoring_case(url, "https://"))
        rest = url.substr(8);
    else
        return false;

    std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    if (const auto at = authority.rfind('@'); at != std::string_view::npos)
        authority = authority.substr(at + 1);
    std::string_view host = authority;
    std::string_view port;
    if (!authority.empty() && authority.front() == '[') {  // IPv6 literal
        const auto close = authority.find(']');
        if (close == std::string_view::npos) return false;
        host = authority.substr(0, close + 1);
        const std::string_view after = authority.substr(close + 1);
        if (!after.empty() && after.front() != ':') return false;
        if (!after.empty()) port = after.substr(1);
        if (host.size() <= 2) return false;
    } else if (const auto colon = authority.find(':'); colon != std::string_view::npos) {
        host = authority.substr(0, colon);
        port = authority.substr(colon + 1);
    }
    if (host.empty()) return false;
    return std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool Device::open_url(std::string_view url) {
    reap_launched();
    if (!acceptable_url(url)) {
        log::warn("Refused to open the link \"" + escape_controls(url, /*keep_newline=*/false) +
                  "\": only absolute http and https links are opened.");
        return false;
    }
    opened_urls_.emplace_back(url);
    if (link_mode_ == LinkMode::RecordOnly) return true;

    // The link goes to the launcher as one argv element: no shell ever parses it.
    std::string link(url);
    char* argv[] = {launcher_.data(), link.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The opener's chatter must not land on the terminal front end's screen.
    for (int fd : {0, 1, 2})
        posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY,
                                         0);
    pid_t pid = 0;
    const int err = posix_spawnp(&pid, launcher_.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (err != 0) {
        // An error, not a warning: the player asked for the page and is owed a word on why it
        // did not come up (the terminal shows error lines on its status line).
        if (err == ENOENT)
            log::error("Cannot open the link: \"" + launcher_ + "\" is not installed (" + link +
                       ").");
        else
            log::error("Cannot open the link: \"" + launcher_ +
                       "\" did not start: " + std::strerror(err) + " (" + link + ").");
        return false;
    }
    launched_.push_back(pid);
    return true;
}

void Device::reap_launched() {
    std::erase_if(launched_, [](pid_t pid) {
        const pid_t r = ::waitpid(pid, nullptr, WNOHANG);
        return r == pid || (r < 0 && errno != EINTR);
    });
}

void Device::wait_launched() {
    for (const pid_t pid : launched_) {
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    launched_.clear();
}

}  // namespace eng
