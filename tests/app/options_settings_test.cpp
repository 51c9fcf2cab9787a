/*
 * Checks how the program takes its start-up input: command-line arguments, the data folder from
 * the environment and the JSON settings file. Bad input is reported by throwing, UsageError for
 * the first two and SettingsError for the last, and the tests compare the message texts closely.
 * Settings pass through two steps: load_settings_file parses the file, then apply_settings sets
 * the device from the runner's own keys and hands other sections to the functions in
 * settings_hooks.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "app/hooks.hpp"
#include "app/options.hpp"
#include "app/settings.hpp"
#include "support/quiet_log.hpp"
#include "support/temp_dir.hpp"

using app::Options;
using app::parse_options;

// A value may follow its option as the next argument or after an equals sign. The first line mixes
// both forms, so that each is read correctly next to the other.
TEST(OptionsTest, ArgumentsInBothForms) {
    Options o = parse_options({"--headless", "--fps=30", "--seed", "7", "--data-dir", "/tmp/d",
                               "--settings=s.json", "--script", "a.script", "--max-seconds", "2.5",
                               "--verbose"});
    EXPECT_TRUE(o.headless);
    EXPECT_TRUE(o.verbose);
    EXPECT_EQ(o.fps, 30);
    EXPECT_EQ(o.seed, 7u);
    EXPECT_EQ(o.data_dir, std::filesystem::path("/tmp/d"));
    EXPECT_EQ(o.settings, std::filesystem::path("s.json"));
    EXPECT_EQ(o.script, std::filesystem::path("a.script"));
    EXPECT_EQ(o.max_seconds, 2.5);
    EXPECT_FALSE(o.monkey_seconds);

    Options d = parse_options({});
    EXPECT_FALSE(d.headless);
    EXPECT_EQ(d.fps, 60);
    // An absent seed stays empty instead of becoming 0, because 0 is a valid seed.
    EXPECT_FALSE(d.seed);
    // Help wins over anything else on the line, even a bad argument.
    EXPECT_TRUE(parse_options({"--fps", "x", "--help"}).help);
    EXPECT_TRUE(parse_options({"--version"}).version);

    EXPECT_EQ(d.screen, app::Screen::Auto);
    Options w = parse_options({"--window", "--window-size=800x600"});
    EXPECT_EQ(w.screen, app::Screen::Window);
    EXPECT_EQ(w.window_width, 800);
    EXPECT_EQ(w.window_height, 600);
    EXPECT_EQ(parse_options({"--terminal"}).screen, app::Screen::Terminal);
}

TEST(OptionsTest, BadArgumentsSayWhichAndWhy) {
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    // Besides single bad values, the cases cover options that are fine alone but not together,
    // such as --script with --monkey. The window size is tried on both sides of its range: 100x100
    // is below it and 99999x600 above.
    const std::vector<Case> cases = {
        {{"--fps", "0"}, "--fps: expected a whole number from 1 to 1000, got '0'"},
        {{"--fps"}, "--fps needs a value"},
        {{"--seed", "-1"}, "--seed: expected a whole number from 0 up, got '-1'"},
        {{"--max-seconds", "0"},
         "--max-seconds: expected a number of seconds above 0 and at most 1000000000, got '0'"},
        {{"--headless", "--monkey", "inf"},
         "--monkey: expected a number of seconds above 0 and at most 1000000000, got 'inf'"},
        // Far past the frame counter's exact range: once converted it played no frame and passed.
        {{"--headless", "--monkey", "3e17"},
         "--monkey: expected a number of seconds above 0 and at most 1000000000, got '3e17'"},
        // What is echoed is cut short and has no byte a terminal acts on.
        {{"--fps", std::string(200, '9')},
         "--fps: expected a whole number from 1 to 1000, got '" + std::string(80, '9') + "...'"},
        {{"--\x1B]2;TITLE\x07"}, "unknown option '--\\x1B]2;TITLE\\x07' (see --help)"},
        {{"--headless=yes"}, "--headless takes no value"},
        {{"--fast"}, "unknown option '--fast' (see --help)"},
        {{"game.script"}, "unexpected argument 'game.script' (see --help)"},
        {{"--monkey", "3"}, "--monkey needs --headless"},
        {{"--headless", "--monkey", "3", "--script", "a"},
         "--script and --monkey cannot be combined"},
        {{"--data-dir="}, "--data-dir: the folder name is empty"},
        {{"--window-size", "800"},
         "--window-size: expected WIDTHxHEIGHT from 320x240 to 16384x16384, got '800'"},
        {{"--window-size", "100x100"},
         "--window-size: expected WIDTHxHEIGHT from 320x240 to 16384x16384, got '100x100'"},
        {{"--window-size", "99999x600"},
         "--window-size: expected WIDTHxHEIGHT from 320x240 to 16384x16384, got '99999x600'"},
        {{"--window", "--headless"}, "--window and --headless cannot be combined"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.message);
        try {
            parse_options(k.args);
            // Reached only when nothing was thrown. It records a failure without leaving the loop,
            // so the remaining cases still run.
            ADD_FAILURE() << "accepted";
        } catch (const app::UsageError& e) {
            EXPECT_EQ(std::string(e.what()), k.message);
        }
    }
}

// The order of choice is the given folder, then XDG_DATA_HOME if it is absolute, then .local/share
// under HOME. With none of these there is an error, not a guess.
TEST(OptionsTest, DataFolderFollowsTheXdgRules) {
    const char* old_xdg = std::getenv("XDG_DATA_HOME");
    const char* old_home = std::getenv("HOME");
    // Copied now because setenv may invalidate what getenv returned; afterwards the old pointers
    // serve only to tell set from unset.
    std::string keep_xdg = old_xdg ? old_xdg : "", keep_home = old_home ? old_home : "";
    Options o;
    ::setenv("HOME", "/home/p", 1);
    ::setenv("XDG_DATA_HOME", "/x/data", 1);
    EXPECT_EQ(app::resolve_data_dir(o), std::filesystem::path("/x/data/cheetah"));
    ::setenv("XDG_DATA_HOME", "relative", 1);  // ignored, as the rules say
    EXPECT_EQ(app::resolve_data_dir(o), std::filesystem::path("/home/p/.local/share/cheetah"));
    ::unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(app::resolve_data_dir(o), std::filesystem::path("/home/p/.local/share/cheetah"));
    o.data_dir = "/given";
    EXPECT_EQ(app::resolve_data_dir(o), std::filesystem::path("/given"));
    o.data_dir.reset();
    ::unsetenv("HOME");
    EXPECT_THROW(app::resolve_data_dir(o), app::UsageError);
    // A variable that was unset before is removed again, not set to an empty text, so later tests
    // find the environment as it was.
    old_xdg ? ::setenv("XDG_DATA_HOME", keep_xdg.c_str(), 1) : ::unsetenv("XDG_DATA_HOME");
    old_home ? ::setenv("HOME", keep_home.c_str(), 1) : ::unsetenv("HOME");
}

class SettingsTest : public test_support::QuietLogTest {
  protected:
    // Each call overwrites the same file. The path is returned because the expected messages begin
    // with it.
    std::string write(const std::string& text) {
        auto p = dir / "settings.json";
        std::ofstream(p) << text;
        return p.string();
    }
    test_support::TempDir dir;
    eng::Engine engine;
};

TEST_F(SettingsTest, TheRunnersOwnKeysSetTheDevice) {
    auto j = app::load_settings_file(write(R"({"network": "carrier", "memory_mb": 1024,
                                               "links": "launch"})"));
    app::apply_settings(j, engine, "s.json");
    EXPECT_EQ(engine.device().reachability(), eng::Reachability::ReachableViaCarrier);
    EXPECT_EQ(engine.device().system_memory_mb(), 1024);
    EXPECT_EQ(engine.device().link_mode(), eng::LinkMode::Launch);
}

TEST_F(SettingsTest, OtherSectionsGoToTheirHooks) {
    nlohmann::json seen;
    // The registry outlives this test while the hook holds references to its locals, so the hook
    // is erased at the end.
    app::settings_hooks()["test_service"] = [&](const nlohmann::json& j, eng::Engine& e) {
        EXPECT_EQ(&e, &engine);
        if (j.value("broken", false)) throw std::runtime_error("\"broken\" is not allowed");
        seen = j;
    };
    app::apply_settings(nlohmann::json::parse(R"({"test_service": {"fill": 0.5}})"), engine, "s");
    EXPECT_EQ(seen, nlohmann::json::parse(R"({"fill": 0.5})"));
    try {
        app::apply_settings(nlohmann::json::parse(R"({"test_service": {"broken": true}})"), engine,
                            "s.json");
        ADD_FAILURE();
    } catch (const app::SettingsError& e) {
        // The hook's exception names neither file nor section; apply_settings puts both in front
        // of its text.
        EXPECT_STREQ(e.what(), "s.json: \"test_service\": \"broken\" is not allowed");
    }
    app::settings_hooks().erase("test_service");
}

TEST_F(SettingsTest, BadFilesAndValuesAreOneClearMessage) {
    struct Case {
        std::string text;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"{\"network\": \"wifi\"}",
         ": \"network\": expected \"none\", \"carrier\" or \"local\", got \"wifi\""},
        {"{\"memory_mb\": -5}", ": \"memory_mb\": expected a whole number of megabytes above 0"},
        {"{\"memory_mb\": 1.5}", ": \"memory_mb\": expected a whole number of megabytes above 0"},
        {"{\"links\": true}", ": \"links\": expected \"record\" or \"launch\", got true"},
        {"{\"mediaton\": {}}", ": \"mediaton\": no part of the game reads this section"},
        {"[1, 2]", ": expected a JSON object at the top"},
        {"{\n  \"network\": \"none\",\n}", ": not valid JSON: parse error at line 3, column 1"},
        {"", ": is empty"},
        // Deep nesting is refused before parsing (it overflowed the stack), and a wrong value is
        // named by its type, never printed whole.
        {"{\"network\": " + std::string(100000, '[') + std::string(100000, ']') + "}",
         ": nests arrays and objects deeper than 64 levels"},
        {"{\"network\": [[[1]]]}",
         ": \"network\": expected \"none\", \"carrier\" or \"local\", got an array"},
        {"{\"links\": {\"a\": 1}}",
         ": \"links\": expected \"record\" or \"launch\", got an object"},
        {"{\"network\": \"" + std::string(500, 'x') + "\"}",
         ": \"network\": expected \"none\", \"carrier\" or \"local\", got \"" +
             std::string(80, 'x') + "...\""},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.text);
        std::string file = write(k.text);
        try {
            // A text may be refused while loading or while applying. Both steps throw
            // SettingsError, so a single handler covers them.
            app::apply_settings(app::load_settings_file(file), engine, file);
            ADD_FAILURE() << "accepted";
        } catch (const app::SettingsError& e) {
            // rfind from position 0 tests for a prefix, which leaves room for the JSON parser's
            // own words after the listed part.
            EXPECT_EQ(std::string(e.what()).rfind(file + k.message, 0), 0u) << e.what();
        }
    }
    // Only a regular file is read: a folder or a device says why, and /dev/zero is not read
    // until memory runs out.
    const std::vector<std::pair<std::filesystem::path, std::string>> unreadable = {
        {dir / "missing.json", ": cannot read the settings file: No such file or directory"},
        {dir.path(), ": cannot read the settings file: is a folder"},
        {"/dev/zero", ": cannot read the settings file: is not a regular file"},
    };
    for (const auto& [path, message] : unreadable) {
        try {
            app::load_settings_file(path);
            ADD_FAILURE() << path;
        } catch (const app::SettingsError& e) {
            // Compared whole here, as nothing follows these reasons.
            EXPECT_EQ(std::string(e.what()), path.string() + message);
        }
    }
}
