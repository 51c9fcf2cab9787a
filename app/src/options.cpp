/*
 * Turns the command line into an Options value and finds the data folder. parse_options() first
 * looks for help or version, then reads the arguments in order, splitting off inline values and
 * checking each one as it comes, and last tests the combinations. Bad input leaves as a UsageError
 * whose message names the option or argument at fault. resolve_data_dir() takes the finished
 * options and falls back on the environment.
 */
#include "app/options.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "engine/text.hpp"

namespace app {
namespace {

// The whole string must be the number: "12x" stops early and fails, as do a leading space, a plus
// sign, a minus sign and a value beyond 64 bits.
bool parse_u64(const std::string& s, std::uint64_t& out) {
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && end == s.data() + s.size() && !s.empty();
}

bool parse_int(const std::string& s, int& out) {
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && end == s.data() + s.size() && !s.empty();
}

// from_chars also reads "inf" and "nan", hence the finite test.
bool parse_double(const std::string& s, double& out) {
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && end == s.data() + s.size() && !s.empty() && std::isfinite(out);
}

// Longer than anyone plays, and small enough that seconds times frames per second is a whole
// number of frames a 64-bit counter holds exactly: an unbounded value would overflow the
// conversion to frames and play none.
constexpr double kMaxRunSeconds = 1e9;

// Shared by the options that take a length of time, so that they have the same limits and wording.
double positive_seconds(const std::string& option, const std::string& value) {
    double v = 0;
    if (!parse_double(value, v) || v <= 0 || v > kMaxRunSeconds)
        throw UsageError(option +
                         ": expected a number of seconds above 0 and at most 1000000000, got '" +
                         eng::excerpt(value) + "'");
    return v;
}

}  // namespace

// When an option is repeated, the later one wins, so --window followed by --terminal leaves the
// terminal chosen.
Options parse_options(const std::vector<std::string>& args) {
    Options o;
    // A separate pass, so that help and version work even beside arguments that would be refused
    // below. Whichever comes first is answered, and the rest is not read.
    for (const auto& a : args) {
        if (a == "--help" || a == "-h") {
            o.help = true;
            return o;
        }
        if (a == "--version") {
            o.version = true;
            return o;
        }
    }
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::optional<std::string> inline_value;
        // Splits at the first equals sign only: "--settings=a=b" gives the name "--settings" and
        // the value "a=b". Arguments without the two dashes stay whole.
        if (auto eq = name.find('='); name.rfind("--", 0) == 0 && eq != std::string::npos) {
            inline_value = name.substr(eq + 1);
            name = name.substr(0, eq);
        }
        // Refuses an empty name, as "--script=" would give, before it can become an empty path.
        auto path = [&](std::string v, const char* what) {
            if (v.empty()) throw UsageError(name + ": the " + what + " name is empty");
            return std::filesystem::path(v);
        };
        // Called by options that stand alone, so "--verbose=1" is an error and the 1 is not
        // silently dropped.
        auto flag = [&] {
            if (inline_value) throw UsageError(eng::excerpt(name) + " takes no value");
        };
        // Without an inline value this takes the next argument and moves i past it, so a branch
        // must call it just once. The next argument is taken as it is, even when it begins with a
        // dash.
        auto value = [&]() -> std::string {
            if (inline_value) return *inline_value;
            if (i + 1 >= args.size()) throw UsageError(name + " needs a value");
            return args[++i];
        };
        if (name == "--headless") {
            flag();
            o.headless = true;
        } else if (name == "--window") {
            flag();
            o.screen = Screen::Window;
        } else if (name == "--terminal") {
            flag();
            o.screen = Screen::Terminal;
        } else if (name == "--window-size") {
            // Text after a second x is left in the height and fails there: "1280x720x2" tries to
            // read "720x2". The numbers are parsed straight into o, which does no harm because a
            // bad size throws and o is not returned.
            std::string v = value();
            const auto x = v.find('x');
            if (x == std::string::npos || !parse_int(v.substr(0, x), o.window_width) ||
                !parse_int(v.substr(x + 1), o.window_height) || o.window_width < 320 ||
                o.window_height < 240 || o.window_width > 16384 || o.window_height > 16384)
                throw UsageError(
                    "--window-size: expected WIDTHxHEIGHT from 320x240 to "
                    "16384x16384, got '" +
                    eng::excerpt(v) + "'");
        } else if (name == "--verbose") {
            flag();
            o.verbose = true;
        } else if (name == "--no-save") {
            flag();
            o.no_save = true;
        } else if (name == "--fps") {
            std::string v = value();
            if (!parse_int(v, o.fps) || o.fps < 1 || o.fps > 1000)
                throw UsageError("--fps: expected a whole number from 1 to 1000, got '" +
                                 eng::excerpt(v) + "'");
        } else if (name == "--seed") {
            std::string v = value();
            std::uint64_t s = 0;
            if (!parse_u64(v, s))
                throw UsageError("--seed: expected a whole number from 0 up, got '" +
                                 eng::excerpt(v) + "'");
            o.seed = s;
        } else if (name == "--data-dir") {
            o.data_dir = path(value(), "folder");
        } else if (name == "--settings") {
            o.settings = path(value(), "file");
        } else if (name == "--script") {
            o.script = path(value(), "file");
        } else if (name == "--max-seconds") {
            o.max_seconds = positive_seconds(name, value());
        } else if (name == "--monkey") {
            o.monkey_seconds = positive_seconds(name, value());
        } else if (name.rfind("-", 0) == 0) {
            throw UsageError("unknown option '" + eng::excerpt(name) + "' (see --help)");
        } else {
            throw UsageError("unexpected argument '" + eng::excerpt(name) + "' (see --help)");
        }
    }
    // Tested after the loop, so the order in which the options were given makes no difference.
    if (o.script && o.monkey_seconds) throw UsageError("--script and --monkey cannot be combined");
    if (o.monkey_seconds && !o.headless) throw UsageError("--monkey needs --headless");
    if (o.screen == Screen::Window && o.headless)
        throw UsageError("--window and --headless cannot be combined");
    return o;
}

// The limits and exit codes here are plain text, not taken from the code, so a change to a range
// in parse_options() must be repeated here.
std::string usage_text() {
    return R"(Usage: cheetah [options]

Runs the game. Without --headless it plays in real time: in a window when a
display is available, else in the terminal.

  --headless          step a fixed clock as fast as possible and draw nothing
  --fps N             frames per second of the fixed clock (1-1000, default 60)
  --script FILE       play FILE's input and check its expectations (without
                      --headless, at real speed in the window or the terminal)
  --monkey S          headless: play S seconds of random input from the seed
  --seed N            seed of the game's random numbers (default 0 headless)
  --data-dir DIR      where preferences and service logs are kept
                      (default $XDG_DATA_HOME/cheetah or ~/.local/share/cheetah)
  --no-save           read the data folder but write nothing to it, so that a
                      second copy can play while another holds the folder
  --window            play in a window (an error when there is no display)
  --window-size WxH   the window's size (default 1280x720)
  --terminal          play in the terminal even when a display is available
  --settings FILE     JSON settings: network, memory, links and the services
  --max-seconds S     stop after S seconds of game-clock real time
  --verbose           echo every log line to stderr
  --help              show this text
  --version           show the version

Exit codes: 0 ok, 1 failed expectation, 2 bad argument, script or settings
(or the data folder in use by another copy), 3 failed internal check, 4 the
preferences could not be saved at exit.
)";
}

std::string version_text() {
    return std::string("cheetah ") + CHEETAH_VERSION;
}

// Tries --data-dir, then XDG_DATA_HOME, then HOME. With XDG_DATA_HOME set to "data", which is
// relative, the result is .local/share/cheetah under HOME. It only builds the path and does not
// create the folder.
std::filesystem::path resolve_data_dir(const Options& options) {
    if (options.data_dir) return *options.data_dir;
    // XDG says a relative value is to be ignored.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/')
        return std::filesystem::path(xdg) / "cheetah";
    const char* home = std::getenv("HOME");
    // An empty HOME counts as unset, or the folder would become a path relative to wherever the
    // game was started.
    if (!home || !*home) throw UsageError("no data folder: HOME is not set (use --data-dir)");
    return std::filesystem::path(home) / ".local" / "share" / "cheetah";
}

}  // namespace app
