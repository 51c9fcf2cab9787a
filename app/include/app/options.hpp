#pragma once
// The command line of `cheetah`.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace app {

// The exit codes every run ends with.
enum ExitCode : int {
    kExitOk = 0,
    kExitExpectationFailed = 1,  // a script's expectation or action failed
    kExitBadInput = 2,           // bad argument, script line or settings file
    kExitInternalCheck = 3,      // an invariant broke or an exception escaped a frame
    kExitNotSaved = 4,           // the run ended, but its preferences could not be saved
};

// Where an interactive run plays: a window when a display is there, else the terminal.
enum class Screen { Auto, Window, Terminal };

struct Options {
    bool help = false;
    bool version = false;
    bool headless = false;
    bool verbose = false;
    bool no_save = false;  // play without writing the data folder (another copy may hold it)
    int fps = 60;
    std::optional<std::uint64_t> seed;  // none: a fixed 0 headless, a fresh one interactively
    std::optional<std::filesystem::path> data_dir;
    std::optional<std::filesystem::path> settings;
    std::optional<std::filesystem::path> script;
    std::optional<double> max_seconds;
    std::optional<double> monkey_seconds;
    Screen screen = Screen::Auto;
    int window_width = 1280, window_height = 720;
};

// A bad command line; the message names the argument.
class UsageError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Both "--fps 30" and "--fps=30". Throws UsageError.
Options parse_options(const std::vector<std::string>& args);

std::string usage_text();
std::string version_text();

// --data-dir, else $XDG_DATA_HOME/cheetah, else ~/.local/share/cheetah. Throws UsageError when
// none can be worked out (no HOME).
std::filesystem::path resolve_data_dir(const Options& options);

}  // namespace app
