/*
 * Checks the script parser from text to commands, and the exact complaints it raises when the text
 * or the file is bad. Two tables hold most of the cases: one pairs a good line with the command it
 * must become, the other pairs a bad line with part of its error message. Apart from the last
 * test, which loads real paths, scripts are passed as strings and the file name serves only as a
 * label for messages. A new command or argument form needs a row in the first table, and each way
 * to get it wrong a row in the second.
 */
#include <gtest/gtest.h>

#include <climits>
#include <functional>

#include "app/script.hpp"

using app::Command;
using app::Op;

namespace {

// Parses a script of a single line. It uses EXPECT because ASSERT macros work only in functions
// that return void, so it must go on after a wrong count and hands back a default Command rather
// than index an empty list.
Command one(const std::string& line) {
    auto s = app::parse_script(line, "t.script");
    EXPECT_EQ(s.commands.size(), 1u) << line;
    return s.commands.empty() ? Command{} : s.commands[0];
}

}  // namespace

TEST(ScriptParserTest, GoodLinesBecomeCommands) {
    // A null check means that the operation and the line number are all that is compared for that
    // row.
    struct Case {
        std::string line;
        Op op;
        std::function<void(const Command&)> check;
    };
    // The rows also fix how a bare word gets its type. For set-pref, 2000 is a whole number,
    // "2000" in quotes is a text, and abc is a text without needing quotes. For call, 3 is an int,
    // 0.5 a float, a quoted word a string, @ marks an object path, and no argument gives
    // monostate. Clock shifts are kept in seconds, so +2d becomes 2 * 86400 = 172800 while -90
    // stays as it is.
    const std::vector<Case> cases = {
        {"wait 1.5", Op::Wait, [](auto& c) { EXPECT_EQ(c.seconds, 1.5); }},
        {"frames 12", Op::Frames, [](auto& c) { EXPECT_EQ(c.count, 12); }},
        {"click Canvas/_main/Play", Op::Click,
         [](auto& c) { EXPECT_EQ(c.path, "Canvas/_main/Play"); }},
        {"click \"Canvas/Level 3\"   # spaces in a name", Op::Click,
         [](auto& c) {
             // The path loses its quotes, while source keeps the line as written, without the
             // trailing comment and the blanks before it.
             EXPECT_EQ(c.path, "Canvas/Level 3");
             EXPECT_EQ(c.source, "click \"Canvas/Level 3\"");
         }},
        {"press Canvas/Attack", Op::Press, nullptr},
        {"release Canvas/Attack", Op::Release, nullptr},
        {"move -1 0.5 run", Op::Move,
         [](auto& c) {
             // The second number goes to z, not to a y, since movement is on the ground plane. The
             // flag is true for run and stays false when no speed is given.
             EXPECT_EQ(c.x, -1.f);
             EXPECT_EQ(c.z, 0.5f);
             EXPECT_TRUE(c.flag);
         }},
        {"move 0 1", Op::Move, [](auto& c) { EXPECT_FALSE(c.flag); }},
        {"goto 10,-2.5 5", Op::Goto,
         [](auto& c) {
             // A comma makes the target a point, here x 10 and z -2.5. The last number is the
             // time-out in seconds.
             EXPECT_TRUE(c.to_point);
             EXPECT_EQ(c.x, 10.f);
             EXPECT_EQ(c.z, -2.5f);
             EXPECT_EQ(c.seconds, 5);
         }},
        {"goto World/Cave", Op::Goto,
         [](auto& c) {
             // Without a comma the target is an object path, and a missing time-out falls back to
             // the default.
             EXPECT_FALSE(c.to_point);
             EXPECT_EQ(c.path, "World/Cave");
             EXPECT_EQ(c.seconds, app::kDefaultGotoTimeout);
         }},
        {"jump", Op::Jump, nullptr},
        {"network carrier", Op::Network,
         [](auto& c) { EXPECT_EQ(c.reachability, eng::Reachability::ReachableViaCarrier); }},
        {"focus off", Op::Focus, [](auto& c) { EXPECT_FALSE(c.flag); }},
        {"clock +2d", Op::Clock, [](auto& c) { EXPECT_EQ(c.count, 2 * 86400); }},
        {"clock -90", Op::Clock, [](auto& c) { EXPECT_EQ(c.count, -90); }},
        {"set-pref Coins 2000", Op::SetPref,
         [](auto& c) { EXPECT_EQ(c.value, app::PrefValue(2000)); }},
        {"set-pref Coins \"2000\"", Op::SetPref,
         [](auto& c) { EXPECT_EQ(c.value, app::PrefValue(std::string("2000"))); }},
        {"set-pref GameId abc", Op::SetPref,
         [](auto& c) { EXPECT_EQ(c.value, app::PrefValue(std::string("abc"))); }},
        {"activate Canvas/_shop", Op::Activate, nullptr},
        {"deactivate Canvas/_shop", Op::Deactivate, nullptr},
        {"ad complete", Op::Ad, [](auto& c) { EXPECT_EQ(c.ad, app::AdAction::Complete); }},
        {"load 1", Op::Load,
         [](auto& c) {
             // A number selects a scene by build index and is stored in count; the next row shows
             // that a name goes to path instead.
             EXPECT_TRUE(c.by_index);
             EXPECT_EQ(c.count, 1);
         }},
        {"load mainmenu_cheetah", Op::Load, [](auto& c) { EXPECT_EQ(c.path, "mainmenu_cheetah"); }},
        {"call Canvas main_manager.load_level 3", Op::Call,
         [](auto& c) {
             // The middle word is split at the dot into component and method.
             EXPECT_EQ(c.component, "main_manager");
             EXPECT_EQ(c.method, "load_level");
             EXPECT_EQ(c.arg, app::CallArg(3));
         }},
        {"call A B.c 0.5", Op::Call, [](auto& c) { EXPECT_EQ(c.arg, app::CallArg(0.5f)); }},
        {"call A B.c \"x y\"", Op::Call,
         [](auto& c) { EXPECT_EQ(std::get<std::string>(c.arg), "x y"); }},
        {"call A B.c @Canvas/_main", Op::Call,
         [](auto& c) { EXPECT_EQ(std::get<app::ObjectPath>(c.arg).path, "Canvas/_main"); }},
        {"call A B.c", Op::Call,
         [](auto& c) { EXPECT_TRUE(std::holds_alternative<std::monostate>(c.arg)); }},
        {"dump", Op::Dump, nullptr},
        {"screenshot \"my shot.png\"", Op::Screenshot,
         [](auto& c) { EXPECT_EQ(c.path, "my shot.png"); }},
        {"expect scene mainmenu_cheetah", Op::ExpectScene, nullptr},
        {"expect active Canvas/_main", Op::ExpectActive, nullptr},
        {"expect inactive Canvas/_main", Op::ExpectInactive, nullptr},
        {"expect text Canvas/Coins \"say \\\"hi\\\"\\n\"", Op::ExpectText,
         [](auto& c) { EXPECT_EQ(c.text, "say \"hi\"\n"); }},
        {"expect shown \"Level 1\"", Op::ExpectShown,
         [](auto& c) { EXPECT_EQ(c.text, "Level 1"); }},
        {"expect pref nowlevel 3", Op::ExpectPref, nullptr},
        {"set-pref Coins -2147483648", Op::SetPref,
         [](auto& c) { EXPECT_EQ(std::get<int>(c.value), INT_MIN); }},
        {"set-pref Coins \"2147483648\"", Op::SetPref,
         [](auto& c) { EXPECT_EQ(std::get<std::string>(c.value), "2147483648"); }},
        {"expect no-pref ConsentAd", Op::ExpectNoPref, nullptr},
        {"expect log \"Opened link: https://x.example\"", Op::ExpectLog, nullptr},
        {"expect no-log \"Opened link: https://x.example\"", Op::ExpectNoLog,
         [](auto& c) { EXPECT_EQ(c.text, "Opened link: https://x.example"); }},
        {"expect timescale 0", Op::ExpectTimescale, [](auto& c) { EXPECT_EQ(c.seconds, 0); }},
        {"expect material Player/Body cheetah_snow", Op::ExpectMaterial,
         [](auto& c) {
             EXPECT_EQ(c.path, "Player/Body");
             EXPECT_EQ(c.text, "cheetah_snow");
         }},
        {"expect distance Player Animals/Hyena0 2 3.5", Op::ExpectDistance,
         [](auto& c) {
             // Distance has no fields of its own: the two objects go to path and text, and the
             // minimum and maximum to x and z. Code that reads such a command must look at op
             // first.
             EXPECT_EQ(c.path, "Player");
             EXPECT_EQ(c.text, "Animals/Hyena0");
             EXPECT_EQ(c.x, 2);
             EXPECT_EQ(c.z, 3.5f);
         }},
    };
    for (const auto& k : cases) {
        // Adds the script line to any failure below, which would otherwise not tell which row
        // broke.
        SCOPED_TRACE(k.line);
        Command c = one(k.line);
        EXPECT_EQ(c.op, k.op);
        EXPECT_EQ(c.line, 1);
        if (k.check) k.check(c);
    }
}

TEST(ScriptParserTest, CommentsAndBlankLinesKeepLineNumbers) {
    auto s = app::parse_script("# set up\n\n  set-pref A 1  # seed\r\nframes 2\n#\nwait 0.25",
                               "t.script");
    ASSERT_EQ(s.commands.size(), 3u);
    EXPECT_EQ(s.commands[0].line, 3);
    // The indentation, the comment and the carriage return are all gone from the kept source.
    EXPECT_EQ(s.commands[0].source, "set-pref A 1");
    EXPECT_EQ(s.commands[1].line, 4);
    EXPECT_EQ(s.commands[2].line, 6);
}

// Each row gives only a piece of the message, enough to tell the errors apart, so the wording
// around it may change freely.
TEST(ScriptParserTest, BadLinesNameTheFileAndLine) {
    struct Case {
        std::string line;
        std::string message;
    };
    // Near the end, the word of 303 characters must be cut to its first 80, "hop" and 77 letters,
    // followed by three dots. The escape character in the last row must come back as the visible
    // text \x1B, so that printing the message cannot send control codes to a terminal.
    const std::vector<Case> cases = {
        {"hop 3", "unknown command 'hop'"},
        {"wait", "expected: wait SECONDS"},
        {"wait soon", "wait: expected a number, got 'soon'"},
        {"wait -1", "wait: seconds must be from 0"},
        {"frames 2.5", "frames: expected a whole number from 0 to 1000000000, got '2.5'"},
        {"click", "expected: click PATH"},
        {"click a b", "expected: click PATH"},
        {"click \"a", "quoted text is not closed"},
        {"click a\"b\"", "a quote inside a word"},
        {"expect text A \"x\"y", "quoted text must be followed by a blank"},
        {"expect text A \"\\q\"", "unknown escape \\q"},
        {"move 2 0", "move: X and Z must each be from -1 to 1"},
        {"move 0 1 sprint", "move: the speed is walk"},
        {"goto A 0", "goto: the time-out must be above 0"},
        {"network wifi", "network: expected none, carrier or local"},
        {"focus maybe", "focus: expected on or off, got 'maybe'"},
        {"clock +1.5", "clock: expected whole seconds"},
        {"clock soon", "clock: expected whole seconds"},
        {"set-pref Coins", "expected: set-pref KEY VALUE"},
        {"ad skip", "ad: expected close, complete or fail"},
        {"load -1", "load: a build index is 0 or above"},
        {"call A main_manager", "call: expected COMPONENT.METHOD"},
        {"call A B.c bare", "call: the argument is a number"},
        {"call A B.c @", "call: @ must be followed by an object path"},
        {"dump now", "expected: dump"},
        {"screenshot", "expected: screenshot FILE"},
        {"screenshot \"\"", "screenshot: the file name is empty"},
        {"expect", "expect what?"},
        {"expect visible A", "unknown expectation 'visible'"},
        {"expect text A", "expected: expect text PATH \"TEXT\""},
        {"expect timescale fast", "expect timescale: expected a number"},
        {"expect material A", "expected: expect material PATH NAME"},
        {"expect distance A B 1", "expected: expect distance PATH PATH MIN MAX"},
        {"expect distance A B 3 2", "expect distance: MIN must not exceed MAX"},
        {"expect distance A B near 2", "expect distance MIN: expected a number"},
        {"\"wait\" 1", "a command cannot be quoted"},
        // A whole number the store cannot hold is not quietly kept as a text.
        {"set-pref Coins 2147483648", "set-pref: 2147483648 is outside the stored whole numbers"},
        {"set-pref Coins -99999999999999999999999",
         "set-pref: -99999999999999999999999 is outside"},
        {"expect pref Coins 4294967296", "expect pref: 4294967296 is outside"},
        // Echoed words are cut short and escaped.
        {"hop" + std::string(300, 'p'), "unknown command 'hop" + std::string(77, 'p') + "...'"},
        {"wait \x1B[2J", "wait: expected a number, got '\\x1B[2J'"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.line);
        try {
            // The bad line is placed third, after a command and a comment and before another good
            // command. A parser that counted commands instead of lines would report 2, and one
            // that skipped bad lines would return normally.
            app::parse_script("frames 1\n# fine so far\n" + k.line + "\nframes 1\n",
                              "dir/t.script");
            // Reached only if parsing did not throw, which would mean that the bad line was
            // accepted.
            ADD_FAILURE() << "parsed";
        } catch (const app::ScriptError& e) {
            EXPECT_EQ(e.line(), 3);
            // Searching backwards from position 0 can match only at the start, so this tests for a
            // prefix. The label must appear whole, folder included.
            EXPECT_EQ(std::string(e.what()).rfind("dir/t.script:3: ", 0), 0u) << e.what();
            EXPECT_NE(std::string(e.what()).find(k.message), std::string::npos) << e.what();
        }
    }
}

// Here the file itself is at fault, so the message names the path without a line number. The paths
// and the system's own error text assume a Unix-like system.
TEST(ScriptParserTest, AnUnreadableFileIsOneMessage) {
    // A folder ran as an empty script and passed; /dev/zero grew memory until killed.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"/nonexistent/x.script",
         "/nonexistent/x.script: cannot read the script: No such file or directory"},
        {"/", "/: cannot read the script: is a folder"},
        {"/dev/zero", "/dev/zero: cannot read the script: is not a regular file"},
    };
    for (const auto& [path, message] : cases) {
        try {
            app::load_script(path);
            ADD_FAILURE() << path;
        } catch (const app::ScriptError& e) {
            // Compares the whole message, unlike the table of bad lines, so any change of wording
            // in load_script shows up here.
            EXPECT_EQ(std::string(e.what()), message);
        }
    }
}
