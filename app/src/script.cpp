/*
 * Turns script text into a list of typed commands that drive the game or check its state.
 * load_script reads a file and hands its text to parse_script, which goes through it line by line.
 * split breaks a line into words, and a LineParser checks them and fills one Command. A bad line
 * throws LineError, which parse_script turns into a ScriptError with the file and line number. The
 * first bad line ends the parse, so a caller gets the whole script or an exception.
 */
#include "app/script.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>
#include <limits>
#include <map>

#include "app/network.hpp"
#include "engine/files.hpp"
#include "engine/text.hpp"

namespace app {
namespace {

// One word with its escapes already resolved. The quoted flag must travel with the text, because 5
// and "5" hold the same characters but can mean a number and a text.
struct Word {
    std::string text;
    bool quoted = false;
};

// A bad line, thrown inside the parser and turned into a ScriptError with the file and line.
struct LineError {
    std::string message;
};

[[noreturn]] void bad(std::string message) {
    throw LineError{std::move(message)};
}

// A carriage return counts as blank, so a line with a CRLF ending does not keep one at the end of
// its last word.
bool blank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

// Splits a line into words; sets `end` to where the command ends (before a comment).
std::vector<Word> split(std::string_view line, std::size_t& end) {
    std::vector<Word> words;
    std::size_t i = 0;
    // Stays 0 for an empty or comment-only line. Otherwise it moves past each finished word, so
    // trailing blanks and the comment stay outside: for wait 2 followed by a comment it is 6.
    end = 0;
    while (i < line.size()) {
        if (blank(line[i])) {
            ++i;
            continue;
        }
        // Tested only where a word could start, so # opens a comment after a blank or a closing
        // quote, while a#b is a single word.
        if (line[i] == '#') break;
        Word w;
        if (line[i] == '"') {
            w.quoted = true;
            ++i;
            bool closed = false;
            while (i < line.size()) {
                char c = line[i++];
                if (c == '"') {
                    closed = true;
                    break;
                }
                if (c == '\\') {
                    // A backslash at the very end has nothing to escape. Leaving with closed still
                    // false reports the text as not closed.
                    if (i >= line.size()) break;
                    char e = line[i++];
                    switch (e) {
                        case '"':
                        case '\\':
                            w.text += e;
                            break;
                        case 'n':
                            w.text += '\n';
                            break;
                        case 't':
                            w.text += '\t';
                            break;
                        default:
                            bad("unknown escape \\" + eng::escape_controls(std::string(1, e)) +
                                " in quoted text");
                    }
                    continue;
                }
                w.text += c;
            }
            if (!closed) bad("quoted text is not closed");
            // Refuses "a"b and "a""b", which would otherwise become two words with no blank
            // between them. A # may follow directly, as it starts a comment.
            if (i < line.size() && !blank(line[i]) && line[i] != '#')
                bad("quoted text must be followed by a blank");
        } else {
            while (i < line.size() && !blank(line[i])) {
                if (line[i] == '"') bad("a quote inside a word; quote the whole word");
                w.text += line[i++];
            }
        }
        words.push_back(std::move(w));
        end = i;
    }
    return words;
}

// from_chars stops at the first character it cannot use, so p must reach the end for the whole
// text to count as a number. It takes no leading plus, which is stepped over first. On failure out
// may still have changed: 12abc stores 12 before it is refused.
bool to_int64(const std::string& s, std::int64_t& out) {
    const char* b = s.data();
    if (!s.empty() && s[0] == '+') ++b;
    auto [p, ec] = std::from_chars(b, s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size() && b != s.data() + s.size();
}

// Parses in 64 bits and then checks the range, so 3000000000 is refused rather than wrapped. Here
// out is written only on success.
bool to_int(const std::string& s, int& out) {
    std::int64_t v = 0;
    if (!to_int64(s, v) || v < std::numeric_limits<int>::min() ||
        v > std::numeric_limits<int>::max())
        return false;
    out = static_cast<int>(v);
    return true;
}

// Works like to_int64 and does not depend on the locale. from_chars also reads inf and nan; the
// isfinite test keeps them out, so callers can check ranges with plain comparisons.
bool to_double(const std::string& s, double& out) {
    const char* b = s.data();
    if (!s.empty() && s[0] == '+') ++b;
    auto [p, ec] = std::from_chars(b, s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size() && b != s.data() + s.size() &&
           std::isfinite(out);
}

// Checks the words of one line and writes into a Command owned by the caller, which must outlive
// the parser. There must be at least one word, as parse reads the first. Fields that a command
// does not set keep their defaults from Command. After an exception the Command may be half filled
// and has to be dropped.
class LineParser {
  public:
    LineParser(std::vector<Word> words, Command& c) : w_(std::move(words)), c_(c) {}

    void parse() {
        const std::string& verb = w_[0].text;
        if (w_[0].quoted) bad("a command cannot be quoted");
        if (verb == "expect") return parse_expect();
        // Built once, on first use. A new plain command needs a row here and a method that checks
        // its own word count and sets op.
        static const std::map<std::string, void (LineParser::*)(), std::less<>> table = {
            {"wait", &LineParser::wait},
            {"frames", &LineParser::frames},
            {"click", &LineParser::click},
            {"press", &LineParser::press},
            {"release", &LineParser::release},
            {"move", &LineParser::move},
            {"goto", &LineParser::go_to},
            {"jump", &LineParser::jump},
            {"network", &LineParser::network},
            {"focus", &LineParser::focus},
            {"clock", &LineParser::clock},
            {"set-pref", &LineParser::set_pref},
            {"activate", &LineParser::activate},
            {"deactivate", &LineParser::deactivate},
            {"ad", &LineParser::ad},
            {"load", &LineParser::load},
            {"call", &LineParser::call},
            {"dump", &LineParser::dump},
            {"screenshot", &LineParser::screenshot},
        };
        auto it = table.find(verb);
        if (it == table.end()) bad("unknown command '" + eng::excerpt(verb) + "'");
        (this->*it->second)();
    }

  private:
    // Exactly `min`..`max` words after the command's own (`skip` words long).
    void arity(std::size_t min, std::size_t max, const char* shape, std::size_t skip = 1) {
        // The subtraction is unsigned, so there must be at least skip words; parse_expect tests
        // for two before it passes a skip of 2. For move 1 0 run, four words leave n at 3.
        std::size_t n = w_.size() - skip;
        if (n < min || n > max) bad(std::string("expected: ") + shape);
    }
    const std::string& word(std::size_t i) const { return w_[i].text; }
    // A word as a message echoes it: escaped and cut short.
    std::string shown(std::size_t i) const { return eng::excerpt(w_[i].text); }
    std::string path_at(std::size_t i) const {
        if (word(i).empty()) bad("the object path is empty");
        return word(i);
    }
    double number_at(std::size_t i, const char* what) const {
        double v = 0;
        if (w_[i].quoted || !to_double(word(i), v))
            bad(std::string(what) + ": expected a number, got '" + shown(i) + "'");
        return v;
    }
    // A whole number the store cannot hold is refused rather than quietly kept as a text, which
    // would read back as 0 where the game wants a number.
    static PrefValue pref_value(const Word& w, const char* verb) {
        int v = 0;
        if (w.quoted) return w.text;
        if (to_int(w.text, v)) return v;
        const std::string& t = w.text;
        // Steps over one sign so that only a run of digits counts as a whole number. 3000000000 is
        // refused here, while 1.5, abc and a lone minus sign stay texts.
        const std::size_t digits = !t.empty() && (t[0] == '+' || t[0] == '-') ? 1 : 0;
        if (t.size() > digits && t.find_first_not_of("0123456789", digits) == std::string::npos)
            bad(std::string(verb) + ": " + eng::excerpt(t) +
                " is outside the stored whole numbers (-2147483648 to 2147483647); quote it to "
                "mean a text");
        return w.text;
    }

    void wait() {
        arity(1, 1, "wait SECONDS");
        c_.op = Op::Wait;
        c_.seconds = number_at(1, "wait");
        if (c_.seconds < 0 || c_.seconds > 1e7) bad("wait: seconds must be from 0 to 10000000");
    }
    void frames() {
        arity(1, 1, "frames COUNT");
        c_.op = Op::Frames;
        if (w_[1].quoted || !to_int64(word(1), c_.count) || c_.count < 0 || c_.count > 1000000000)
            bad("frames: expected a whole number from 0 to 1000000000, got '" + shown(1) + "'");
    }
    void path_command(Op op, const char* shape) {
        arity(1, 1, shape);
        c_.op = op;
        c_.path = path_at(1);
    }
    void click() { path_command(Op::Click, "click PATH"); }
    void press() { path_command(Op::Press, "press PATH"); }
    void release() { path_command(Op::Release, "release PATH"); }
    void activate() { path_command(Op::Activate, "activate PATH"); }
    void deactivate() { path_command(Op::Deactivate, "deactivate PATH"); }
    void move() {
        arity(2, 3, "move X Z [walk|run]");
        c_.op = Op::Move;
        double x = number_at(1, "move X"), z = number_at(2, "move Z");
        if (std::abs(x) > 1 || std::abs(z) > 1) bad("move: X and Z must each be from -1 to 1");
        c_.x = static_cast<float>(x);
        c_.z = static_cast<float>(z);
        // Four words include the command itself, so a speed was given. Without one, flag keeps its
        // default.
        if (w_.size() == 4) {
            const std::string& s = word(3);
            if (s == "run" || s == "1")
                c_.flag = true;
            else if (s == "walk" || s == "0")
                c_.flag = false;
            else
                bad("move: the speed is walk (or 0) or run (or 1), got '" + eng::excerpt(s) + "'");
        }
    }
    void go_to() {
        arity(1, 2, "goto PATH|X,Z [TIMEOUT]");
        c_.op = Op::Goto;
        const std::string& t = word(1);
        auto comma = t.find(',');
        double x = 0, z = 0;
        // A point needs an unquoted word with a number on both sides of the first comma; anything
        // else is a path. 3,4 gives x 3 and z 4, while the same word in quotes names an object. A
        // blank after the comma makes two words, so the path becomes "3," and 4 the time-out.
        if (!w_[1].quoted && comma != std::string::npos && to_double(t.substr(0, comma), x) &&
            to_double(t.substr(comma + 1), z)) {
            c_.to_point = true;
            c_.x = static_cast<float>(x);
            c_.z = static_cast<float>(z);
        } else {
            c_.path = path_at(1);
        }
        // Set first so that a missing time-out has a value. A given one replaces it and must be
        // above 0 and at most 10000000.
        c_.seconds = kDefaultGotoTimeout;
        if (w_.size() == 3) {
            c_.seconds = number_at(2, "goto TIMEOUT");
            if (c_.seconds <= 0 || c_.seconds > 1e7)
                bad("goto: the time-out must be above 0 seconds");
        }
    }
    void jump() {
        arity(0, 0, "jump");
        c_.op = Op::Jump;
    }
    void network() {
        arity(1, 1, "network none|carrier|local");
        c_.op = Op::Network;
        const std::string& s = word(1);
        auto state = network_from_name(s);
        if (!state) bad("network: expected none, carrier or local, got '" + eng::excerpt(s) + "'");
        c_.reachability = *state;
    }
    void focus() {
        arity(1, 1, "focus on|off");
        c_.op = Op::Focus;
        if (word(1) == "on")
            c_.flag = true;
        else if (word(1) == "off")
            c_.flag = false;
        else
            bad("focus: expected on or off, got '" + shown(1) + "'");
    }
    void clock() {
        arity(1, 1, "clock +SECONDS (or -SECONDS; suffix s, m, h or d)");
        c_.op = Op::Clock;
        std::string s = word(1);
        std::int64_t unit = 1;
        if (!s.empty()) {
            switch (s.back()) {
                case 's':
                    unit = 1;
                    break;
                case 'm':
                    unit = 60;
                    break;
                case 'h':
                    unit = 3600;
                    break;
                case 'd':
                    unit = 86400;
                    break;
                default:
                    // Zero marks a last character that is no suffix, so it stays part of the
                    // number and the unit goes back to seconds. +60 takes this way because it ends
                    // in a digit.
                    unit = 0;
            }
            if (unit)
                s.pop_back();
            else
                unit = 1;
        }
        std::int64_t v = 0;
        // The limit is divided by the unit, so the test needs no product that could overflow. For
        // days it is 3153600000 / 86400 = 36500, and +2d passes and gives 2 * 86400 = 172800
        // seconds. The LL matters because 3153600000 does not fit a 32-bit int.
        if (w_[1].quoted || !to_int64(s, v) || std::abs(v) > 100LL * 365 * 86400 / unit)
            bad("clock: expected whole seconds like +60, -30 or +2d (at most 100 years), got '" +
                shown(1) + "'");
        c_.count = v * unit;
    }
    void set_pref() {
        arity(2, 2, "set-pref KEY VALUE");
        c_.op = Op::SetPref;
        if (word(1).empty()) bad("set-pref: the key is empty");
        c_.path = word(1);
        c_.value = pref_value(w_[2], "set-pref");
    }
    void ad() {
        arity(1, 1, "ad close|complete|fail");
        c_.op = Op::Ad;
        const std::string& s = word(1);
        if (s == "close")
            c_.ad = AdAction::Close;
        else if (s == "complete")
            c_.ad = AdAction::Complete;
        else if (s == "fail")
            c_.ad = AdAction::Fail;
        else
            bad("ad: expected close, complete or fail, got '" + eng::excerpt(s) + "'");
    }
    void load() {
        arity(1, 1, "load NAME|INDEX");
        c_.op = Op::Load;
        if (word(1).empty()) bad("load: the scene name is empty");
        // An unquoted whole number is a build index, while quotes force a scene name. Read count
        // only when by_index is set, because a name such as 12abc can leave 12 in it.
        if (!w_[1].quoted && to_int64(word(1), c_.count)) {
            if (c_.count < 0) bad("load: a build index is 0 or above");
            c_.by_index = true;
        } else {
            c_.path = word(1);
        }
    }
    void call() {
        arity(2, 3, "call PATH COMPONENT.METHOD [ARG]");
        c_.op = Op::Call;
        c_.path = path_at(1);
        const std::string& target = word(2);
        // Splits at the first dot, so A.B.C gives component A and method B.C. Both sides must have
        // text.
        auto dot = target.find('.');
        if (dot == std::string::npos || dot == 0 || dot + 1 == target.size())
            bad("call: expected COMPONENT.METHOD, got '" + eng::excerpt(target) + "'");
        c_.component = target.substr(0, dot);
        c_.method = target.substr(dot + 1);
        if (w_.size() < 4) return;
        const Word& a = w_[3];
        int i = 0;
        double d = 0;
        // The order of the tests settles the type. Quotes come first, so "5" and "@x" stay texts.
        // int is tried before float, so 1 is an int and 1.0 a float; 3000000000 is too large for
        // an int and becomes a float.
        if (a.quoted)
            c_.arg = a.text;
        else if (!a.text.empty() && a.text[0] == '@') {
            if (a.text.size() == 1) bad("call: @ must be followed by an object path");
            c_.arg = ObjectPath{a.text.substr(1)};
        } else if (to_int(a.text, i))
            c_.arg = i;
        else if (to_double(a.text, d))
            c_.arg = static_cast<float>(d);
        else
            bad("call: the argument is a number, a \"quoted text\" or @PATH, got '" +
                eng::excerpt(a.text) + "'");
    }
    void dump() {
        arity(0, 0, "dump");
        c_.op = Op::Dump;
    }
    void screenshot() {
        arity(1, 1, "screenshot FILE");
        c_.op = Op::Screenshot;
        if (word(1).empty()) bad("screenshot: the file name is empty");
        c_.path = word(1);
    }

    // What one word after `expect NAME` fills in the command.
    enum class Slot {
        Name,    // a key or a scene name, taken as written
        Path,    // the object the expectation reads
        Other,   // a second object path
        Text,    // a text to compare
        Value,   // a pref value, typed as set-pref types it
        Number,  // a plain number
        Min,     // the lower bound of a range
        Max,     // its upper bound
    };
    // One row of the table below. The slots give the meaning of the words after the name, in
    // order, and their number is also the exact number of words required.
    struct Expectation {
        const char* name;
        Op op;
        const char* usage;
        std::vector<Slot> slots;
    };
    static const std::vector<Expectation>& expectations() {
        using S = Slot;
        // A slot writes a fixed field of the Command, so a row must not combine two that share
        // one: Name and Path both fill path, Other and Text both fill text.
        static const std::vector<Expectation> table = {
            {"scene", Op::ExpectScene, "expect scene NAME", {S::Name}},
            {"active", Op::ExpectActive, "expect active PATH", {S::Path}},
            {"inactive", Op::ExpectInactive, "expect inactive PATH", {S::Path}},
            {"text", Op::ExpectText, "expect text PATH \"TEXT\"", {S::Path, S::Text}},
            {"shown", Op::ExpectShown, "expect shown \"TEXT\"", {S::Text}},
            {"pref", Op::ExpectPref, "expect pref KEY VALUE", {S::Name, S::Value}},
            {"no-pref", Op::ExpectNoPref, "expect no-pref KEY", {S::Name}},
            {"log", Op::ExpectLog, "expect log \"TEXT\"", {S::Text}},
            {"no-log", Op::ExpectNoLog, "expect no-log \"TEXT\"", {S::Text}},
            {"timescale", Op::ExpectTimescale, "expect timescale VALUE", {S::Number}},
            {"material", Op::ExpectMaterial, "expect material PATH NAME", {S::Path, S::Text}},
            {"distance",
             Op::ExpectDistance,
             "expect distance PATH PATH MIN MAX",
             {S::Path, S::Other, S::Min, S::Max}},
        };
        return table;
    }

    // Finds the row for the name and lets its slots drive the rest, so a new expectation made of
    // existing slots needs just a row. expect distance A B 1 5 ends with path A, text B, x 1 and z
    // 5.
    void parse_expect() {
        if (w_.size() < 2) bad("expect what? (scene, active, inactive, text, shown, pref, ...)");
        const std::string& what = word(1);
        const auto& table = expectations();
        auto e = std::find_if(table.begin(), table.end(),
                              [&](const Expectation& x) { return what == x.name; });
        if (e == table.end()) {
            std::string names;
            for (const auto& x : table) names += (names.empty() ? "" : ", ") + std::string(x.name);
            bad("unknown expectation '" + eng::excerpt(what) + "' (" + names + ")");
        }
        arity(e->slots.size(), e->slots.size(), e->usage, 2);
        c_.op = e->op;
        const std::string verb = std::string("expect ") + e->name;
        for (std::size_t k = 0; k < e->slots.size(); ++k) {
            // Words 0 and 1 are expect and the name, so slot 0 reads word 2.
            const std::size_t i = k + 2;
            switch (e->slots[k]) {
                case Slot::Name:
                    c_.path = word(i);
                    break;
                case Slot::Path:
                    c_.path = path_at(i);
                    break;
                case Slot::Other:
                    c_.text = path_at(i);
                    break;
                case Slot::Text:
                    c_.text = word(i);
                    break;
                case Slot::Value:
                    c_.value = pref_value(w_[i], verb.c_str());
                    break;
                case Slot::Number:
                    c_.seconds = number_at(i, verb.c_str());
                    break;
                case Slot::Min:
                    c_.x = static_cast<float>(number_at(i, (verb + " MIN").c_str()));
                    break;
                case Slot::Max:
                    c_.z = static_cast<float>(number_at(i, (verb + " MAX").c_str()));
                    break;
            }
        }
        // Has to wait until the loop has filled both bounds. Equal bounds are allowed.
        if (e->op == Op::ExpectDistance && !(c_.x <= c_.z))
            bad("expect distance: MIN must not exceed MAX");
    }

    std::vector<Word> w_;
    Command& c_;
};

}  // namespace

Script parse_script(std::string_view text, const std::string& file) {
    Script script{file, {}};
    int number = 0;
    std::size_t pos = 0;
    // With <=, a text that is empty or ends in a newline gets one more pass over an empty line,
    // which is skipped below. When no newline is left, pos becomes size + 1 and the loop ends.
    while (pos <= text.size()) {
        std::size_t nl = text.find('\n', pos);
        std::string_view line =
            text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
        pos = nl == std::string_view::npos ? text.size() + 1 : nl + 1;
        // Counted before blank and comment lines are skipped, so the number matches the line in an
        // editor.
        ++number;
        Command c;
        c.line = number;
        try {
            std::size_t end = 0;
            auto words = split(line, end);
            if (words.empty()) continue;
            std::size_t begin = line.find_first_not_of(" \t");
            // Keeps the command as written, without indent and comment. For wait 2 indented by two
            // spaces, begin is 2 and end is 8.
            c.source = std::string(line.substr(begin, end - begin));
            LineParser(std::move(words), c).parse();
        } catch (const LineError& e) {
            throw ScriptError(file, number, e.message);
        }
        script.commands.push_back(std::move(c));
    }
    return script;
}

Script load_script(const std::filesystem::path& path) {
    eng::FileText read = eng::read_text_file(path);
    if (read.status != eng::ReadStatus::Ok)
        throw ScriptError(path.string(), 0, "cannot read the script: " + read.why);
    return parse_script(read.text, path.string());
}

}  // namespace app
