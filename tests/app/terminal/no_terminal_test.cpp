// An interactive run where there is no terminal to play in ends before the game starts, with one
// clear message, instead of drawing into a pipe or a file.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/app.hpp"
#include "app/options.hpp"
#include "support/quiet_log.hpp"
#include "support/temp_dir.hpp"

namespace {

// Points stdin at /dev/null for the test, so the run sees no terminal even when the tests are
// started from one.
class NoTerminal {
  public:
    NoTerminal() : saved_(dup(STDIN_FILENO)) {
        const int null = open("/dev/null", O_RDONLY);
        dup2(null, STDIN_FILENO);
        close(null);
    }
    ~NoTerminal() {
        dup2(saved_, STDIN_FILENO);
        close(saved_);
    }

  private:
    int saved_;
};

class NoTerminalTest : public test_support::QuietLogTest {};

TEST_F(NoTerminalTest, PlayingAndWatchingAScriptNeedATerminal) {
    test_support::TempDir dir;
    const std::string script = (dir.path() / "s.script").string();
    { std::ofstream(script) << "wait 1\n"; }
    NoTerminal no_terminal;
    for (const auto& extra :
         {std::vector<std::string>{}, std::vector<std::string>{"--script", script}}) {
        // --terminal: on a desktop the window would be chosen instead.
        std::vector<std::string> args{"--terminal", "--data-dir", (dir.path() / "data").string()};
        args.insert(args.end(), extra.begin(), extra.end());
        std::ostringstream out, err;
        EXPECT_EQ(app::run_main(args, out, err), app::kExitBadInput);
        EXPECT_NE(err.str().find("the game plays in a terminal"), std::string::npos) << err.str();
        EXPECT_FALSE(std::filesystem::exists(dir.path() / "data" / "prefs.json"))
            << "the game did not start";
    }
}

}  // namespace
