#pragma once
// The runner's script language: one command a line, `#` starts a comment, words are split on
// blanks and a word in double quotes may hold blanks (escapes: \" \\ \n \t). The whole file is
// parsed before anything runs, so a bad line is reported before the game starts.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/ad_driver.hpp"
#include "engine/device.hpp"

namespace app {

enum class Op {
    Wait,
    Frames,
    Click,
    Press,
    Release,
    Move,
    Goto,
    Jump,
    Network,
    Focus,
    Clock,
    SetPref,
    Activate,
    Deactivate,
    Ad,
    Load,
    Call,
    Dump,
    Screenshot,
    ExpectScene,
    ExpectActive,
    ExpectInactive,
    ExpectText,
    ExpectShown,
    ExpectPref,
    ExpectNoPref,
    ExpectLog,
    ExpectNoLog,
    ExpectTimescale,
    ExpectMaterial,
    ExpectDistance,
};

// A preference value as scripts write it: a whole number, else text ("5" in quotes is text).
using PrefValue = std::variant<int, std::string>;

// The argument of `call`: none, a number, a text, or an object path (written @PATH).
struct ObjectPath {
    std::string path;
    bool operator==(const ObjectPath&) const = default;
};
using CallArg = std::variant<std::monostate, int, float, std::string, ObjectPath>;

struct Command {
    Op op{};
    int line = 0;
    std::string source;  // the line as written, without its comment

    std::string path;        // object path; scene name (load, expect scene); pref key
    std::string component;   // call
    std::string method;      // call
    std::string text;        // expected text
    PrefValue value;         // set-pref, expect pref
    CallArg arg;             // call
    double seconds = 0;      // wait, goto timeout, expect timescale (the value)
    std::int64_t count = 0;  // frames; clock (seconds); load by index
    bool by_index = false;   // load INDEX
    bool flag = false;       // focus on; move run
    float x = 0, z = 0;      // move; goto X,Z; expect distance (its range)
    bool to_point = false;   // goto X,Z rather than goto PATH
    eng::Reachability reachability{};
    AdAction ad{};
};

struct Script {
    std::string file;  // as it appears in messages
    std::vector<Command> commands;
};

// A bad line: what() reads "FILE:LINE: message".
class ScriptError : public std::runtime_error {
  public:
    // Line 0: the file as a whole ("FILE: message").
    ScriptError(const std::string& file, int line, const std::string& message)
        : std::runtime_error(file + (line > 0 ? ":" + std::to_string(line) : std::string()) + ": " +
                             message),
          line_(line) {}
    int line() const { return line_; }

  private:
    int line_;
};

// How long `goto` waits for the player to arrive when the line gives no time-out.
inline constexpr double kDefaultGotoTimeout = 30.0;

Script parse_script(std::string_view text, const std::string& file);
// Throws ScriptError (line 0) when the file cannot be read.
Script load_script(const std::filesystem::path& path);

}  // namespace app
