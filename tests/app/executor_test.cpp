/*
 * Checks the script runner by giving it short scripts as text and comparing exit code, message and
 * frame count. Code 0 means the script held, 1 that a line failed and 3 that the game threw. A
 * failure reads t.script:line: command: reason, so its number shows which line is blamed. Clicks
 * and presses wait for the next frame's input, so scripts run a frame before checking their
 * effect. The engine of the last run stays reachable, which lets tests inspect the game's state
 * afterwards.
 */
#include <gtest/gtest.h>

#include "app/ad_driver.hpp"
#include "app/dump.hpp"
#include "runner_fixture.hpp"

using namespace runner_test;

TEST_F(RunnerTest, AClickReachesOnlyAButtonThatTakesIt) {
    struct Case {
        std::string path;
        int code;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"Canvas/Play", 0, ""},
        {"Canvas/Nope", 1,
         "t.script:1: click Canvas/Nope: there is no object at Canvas/Nope in scene \"start\""},
        {"Canvas/Panel/Inner", 1,
         "t.script:1: click Canvas/Panel/Inner: cannot click: its parent Canvas/Panel is "
         "deactivated"},
        {"Canvas/Label", 1, "t.script:1: click Canvas/Label: Canvas/Label has no Button"},
        {"Canvas/Locked", 1,
         "t.script:1: click Canvas/Locked: the Button on Canvas/Locked is not interactable"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.path);
        auto r = run("click " + k.path + "\nframes 1\n");
        EXPECT_EQ(r.exit_code, k.code);
        EXPECT_EQ(r.message, k.message);
        // The probe starts at 0 in each run, or the later cases would still see the first one's
        // click.
        EXPECT_EQ(probe().total, k.code == 0 ? 1 : 0);
    }
}

TEST_F(RunnerTest, AClickHappensInTheNextFramesInputPhaseAndIsCheckedThere) {
    // Queued, not run at once: the label changes only once a frame ran.
    auto r =
        run("click Canvas/Play\nexpect text Canvas/Label \"none\"\nframes 1\n"
            "expect text Canvas/Label \"1\"\nclick Canvas/Play\n");
    EXPECT_EQ(r.exit_code, 0) << r.message;
    EXPECT_EQ(probe().total, 2);  // the last line's click still reached the game
    // One frame comes from the script, the other is added for the click still queued when the
    // script ends.
    EXPECT_EQ(r.frames, 2u);

    // Gone before the input phase of the next frame: the click line fails, not a later one.
    r = run("call Manager Probe.sabotage\nclick Canvas/Play\nwait 1\n");
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.message,
              "t.script:2: click Canvas/Play: the Button on Canvas/Play no longer took clicks when "
              "the next frame's input came");
    EXPECT_EQ(r.frames, 1u);
}

// Only a refusal made while the line runs names the cover. One made in the next frame's input has
// the general text about clicks no longer taken.
TEST_F(RunnerTest, ACoveredControlRefusesThePointerButNotACall) {
    struct Case {
        std::string script;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"activate Canvas/Cover\nclick Canvas/Play\n",
         "t.script:2: click Canvas/Play: cannot click: Canvas/Play is covered by Canvas/Cover"},
        {"activate Canvas/Cover\npress Canvas/Hold\n",
         "t.script:2: press Canvas/Hold: cannot press: Canvas/Hold is covered by Canvas/Cover"},
        // Covered after the line ran but before the next frame's input: refused there.
        {"click Canvas/Play\nactivate Canvas/Cover\nframes 1\n",
         "t.script:1: click Canvas/Play: the Button on Canvas/Play no longer took clicks when the "
         "next frame's input came"},
        // A pointer lets go where it pressed; a call is no pointer.
        {"press Canvas/Hold\nframes 1\nactivate Canvas/Cover\nrelease Canvas/Hold\nframes 1\n"
         "expect text Canvas/Label \"up\"\ncall Manager Probe.add 2\nexpect text Canvas/Label "
         "\"2\"\n",
         ""},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.script);
        auto r = run(k.script);
        EXPECT_EQ(r.exit_code, k.message.empty() ? 0 : 1);
        EXPECT_EQ(r.message, k.message);
    }
}

// Canvas/Play has a Button but no EventTrigger, so press is refused where click would work.
TEST_F(RunnerTest, PressAndReleaseDriveAnEventTrigger) {
    auto r =
        run("press Canvas/Hold\nframes 1\nexpect text Canvas/Label \"down\"\n"
            "release Canvas/Hold\nframes 1\nexpect text Canvas/Label \"up\"\n"
            "press Canvas/Play\n");
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.message, "t.script:7: press Canvas/Play: Canvas/Play has no EventTrigger");
}

TEST_F(RunnerTest, FailedExpectationsSayWhatWasExpectedAndWhatWasFound) {
    struct Case {
        std::string line;
        std::string message;
    };
    // Preferences compare by type as well as value, so 5 does not equal a stored text "5". Log
    // lines compare whole: "Loaded" does not match "Loaded start", though the message offers the
    // near match.
    const std::vector<Case> cases = {
        {"expect scene menu", "expected scene \"menu\", actual \"start\""},
        {"expect active Canvas/Panel",
         "expected active, actual inactive: Canvas/Panel is deactivated"},
        {"expect inactive Canvas/Play", "expected inactive, actual active"},
        {"expect inactive Canvas/Gone", "there is no object at Canvas/Gone in scene \"start\""},
        {"expect text Canvas/Label \"hi\"", "expected \"hi\", actual \"none\""},
        {"expect text Canvas/Play \"hi\"", "Canvas/Play has no Text"},
        {"expect shown \"hello\"",
         "expected an active label reading \"hello\", actual labels \"none\""},
        {"expect pref Coins 5", "expected 5, actual no such key"},
        {"expect pref Name 5", "expected 5, actual \"5\" (text)"},
        {"expect pref Level \"7\"", "expected \"7\" (text), actual 7"},
        {"expect no-pref Level", "expected no such key, actual 7"},
        {"expect log \"Loaded\"",
         "expected a log line reading exactly \"Loaded\", actual only \"Loaded start\""},
        {"expect no-log \"Loaded start\"",
         "expected no log line reading \"Loaded start\", actual 1"},
        {"expect timescale 0", "expected 0, actual 1"},
        {"expect material Player fur", "expected material \"fur\", actual \"coat\""},
        {"expect material Canvas/Play fur", "Canvas/Play has no Renderer"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.line);
        // The log is shared by the cases, so it is emptied and given one line; the no-log case
        // relies on exactly 1 match.
        eng::log::clear();
        eng::log::info("Loaded start");
        auto r = run("set-pref Name \"5\"\nset-pref Level 7\nframes 1\n" + k.line + "\nframes 5\n");
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_EQ(r.message, "t.script:4: " + k.line + ": " + k.message);
        EXPECT_EQ(r.frames, 1u);  // nothing after the failed line ran
    }
    auto r =
        run("set-pref Level 7\nexpect pref Level 7\nexpect no-pref Coins\nframes 1\n"
            "expect shown \"none\"\nexpect scene start\nexpect timescale 1\n"
            "expect material Player coat\nexpect no-log \"Loaded\"\n");
    EXPECT_EQ(r.exit_code, 0) << r.message;
}

TEST_F(RunnerTest, LinesBeforeTheFirstFrameShapeWhatTheStartSceneSees) {
    bool loaded_before = true;
    // The hook notes, at the moment a scene is loaded, whether set-pref has already taken effect.
    // The script's text check stands before frames 1, so the label must be right without a frame.
    setup = [&](eng::Engine& e) {
        e.on_scene_loaded = [&](eng::Scene&) { loaded_before = e.prefs().has_key("Greeting"); };
    };
    auto r =
        run("set-pref Greeting \"hello there\"\nnetwork none\nfocus off\n"
            "expect text Canvas/Label \"hello there\"\nframes 1\n");
    EXPECT_EQ(r.exit_code, 0) << r.message;
    EXPECT_TRUE(loaded_before);
    EXPECT_FALSE(engine->device().online());
    EXPECT_FALSE(engine->device().has_focus());
}

// At 64 frames per second wait 0.5 takes 32 frames, wait 0 takes none, and wait 0.01, which is
// 0.64 of a frame, is rounded up to one. With frames 3 that makes 36; the clock lines add none.
TEST_F(RunnerTest, WaitStepsTheFixedClockAndClockMovesTheWallClock) {
    auto r = run("wait 0.5\nframes 3\nwait 0\nwait 0.01\nclock +1h\nclock -30\n");
    EXPECT_EQ(r.exit_code, 0) << r.message;
    EXPECT_EQ(r.frames, 32u + 3u + 0u + 1u);
    EXPECT_DOUBLE_EQ(engine->unscaled_time(), 36 * kStep);
    auto start = std::chrono::system_clock::time_point(std::chrono::hours(24 * 365 * 50));
    // The clock lines alone move the wall clock: 3600 - 30 = 3570 s, with nothing added for the 36
    // frames.
    EXPECT_EQ(engine->wall_clock().utc_now() - start, std::chrono::seconds(3600 - 30));
}

// The spelling decides an argument's type: 5 is a number, "x" a text and @Canvas/Play the object
// at that path. The expect lines show that hide and scale received theirs.
TEST_F(RunnerTest, CallReachesListedMethodsWithCheckedArguments) {
    auto r =
        run("call Manager Probe.add 5\ncall Manager Probe.say \"x\"\n"
            "call Manager Probe.scale 0.5\ncall Manager Probe.hide @Canvas/Play\n"
            "expect inactive Canvas/Play\nexpect timescale 0.5\n");
    EXPECT_EQ(r.exit_code, 0) << r.message;
    EXPECT_EQ(probe().total, 5);

    struct Case {
        std::string line;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"call Manager Probe.fly",
         "Probe lists no method fly (it lists: add, say, scale, hide, "
         "roll, arm, quit, sabotage)"},
        {"call Manager Ghost.add 1", "Manager has no component Ghost (it has: Probe)"},
        {"call Manager Probe.add \"1\"", "Probe.add takes a whole number"},
        {"call Manager Probe.add", "Probe.add takes a whole number"},
        {"call Manager Probe.roll 1", "Probe.roll takes no argument"},
        {"call Manager Probe.say 3", "Probe.say takes a \"quoted text\""},
        {"call Manager Probe.hide @Canvas/None", "there is no object at Canvas/None"},
        {"call Nowhere Probe.add 1", "there is no object at Nowhere"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.line);
        r = run(k.line + "\n");
        EXPECT_EQ(r.exit_code, 1);
        // Searched for rather than compared whole, as a message may go on after the part listed,
        // for example with the scene's name.
        EXPECT_NE(r.message.find("t.script:1: " + k.line + ": " + k.message), std::string::npos)
            << r.message;
    }
}

TEST_F(RunnerTest, SameScriptAndSeedReplayTheSameRun) {
    const std::string script =
        "wait 0.25\nclick Canvas/Play\nload 0\nframes 1\ncall Manager Probe.roll\n"
        "move 0.5 -1 run\ngoto 1,1 2\nwait 0.1\n";
    auto first = run(script, 42);
    ASSERT_EQ(first.exit_code, 0) << first.message;
    // Taken now, because the next run changes what engine holds.
    const std::string state = app::dump(*engine);
    auto again = run(script, 42);
    EXPECT_EQ(again.frames, first.frames);
    EXPECT_EQ(app::dump(*engine), state);
    run(script, 43);
    EXPECT_NE(app::dump(*engine), state);  // the seed does reach the game
}

TEST_F(RunnerTest, GotoSteersThePlayerWithItsInputAndFailsOnTimeOut) {
    auto r = run("goto Cave\nframes 1\n");
    EXPECT_EQ(r.exit_code, 0) << r.message;
    eng::Vec3 at = engine->find_path("Player")->transform().position();
    EXPECT_NEAR(at.x, 3, 1e-4);
    EXPECT_NEAR(at.z, 4, 1e-4);
    // The walk is 1.25 s x 64 = 80 frames; goto uses one more, and the script's own frames 1
    // brings the count to 82.
    EXPECT_EQ(r.frames, 82u);  // 5 units at 4 per second, and one more frame

    // 40 units would take 10 s, so the limit of 1 s runs out. The target has to be cleared then,
    // or it would go on steering the player.
    r = run("goto 40,0 1\n");
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.message, "t.script:1: goto 40,0 1: the player did not reach (40, 0) within 1 s");
    EXPECT_FALSE(eng::PlayerInput::of(*engine).goto_target);
}

// The input is read back after a frame has passed, which shows that the frame did not drop it.
TEST_F(RunnerTest, MoveAndJumpHoldThePlayersInput) {
    auto r = run("move -0.5 1 run\njump\nframes 1\n");
    EXPECT_EQ(r.exit_code, 0) << r.message;
    auto& in = eng::PlayerInput::of(*engine);
    EXPECT_EQ(in.move, glm::vec2(-0.5f, 1.0f));
    EXPECT_TRUE(in.run);
    EXPECT_TRUE(in.jump_pressed);
}

TEST_F(RunnerTest, ActivateDeactivateAndLoadActAsTheGameWould) {
    auto r =
        run("activate Canvas/Panel\nexpect active Canvas/Panel/Inner\n"
            "deactivate Canvas\nexpect inactive Canvas/Play\nload start\n"
            "expect inactive Canvas/Play\nframes 1\nexpect active Canvas/Play\n"
            "load Gameplay\n");
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.message, "t.script:9: load Gameplay: no scene \"Gameplay\" in the build list");
    r = run("load 4\n");
    EXPECT_EQ(r.message, "t.script:1: load 4: the build list has 1 scenes, so there is no index 4");
}

// A quit during a wait is a normal end and drops the rest of it: 1 frame instead of 64. A line
// after that can no longer be carried out, so it fails.
TEST_F(RunnerTest, AQuitEndsTheRunAndLinesAfterItFail) {
    auto r = run("click Canvas/Quit\nwait 1\n");
    EXPECT_EQ(r.exit_code, 0) << r.message;
    EXPECT_EQ(r.frames, 1u);
    r = run("click Canvas/Quit\nwait 1\nexpect scene start\n");
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.message,
              "t.script:3: expect scene start: the game quit at frame 1, before this line");
}

// 1.5 s are 96 frames: 64 for the first wait and 32 of the second, which is the line blamed.
TEST_F(RunnerTest, MaxSecondsCutsAScriptShortAsAFailure) {
    auto r = run("wait 1\nwait 1\n", 1, 1.5);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.message, "t.script:2: wait 1: the run reached --max-seconds (1.5 s) here");
    EXPECT_EQ(r.frames, 96u);
}

TEST_F(RunnerTest, AnExceptionOutOfTheGameIsAnInternalCheckFailure) {
    auto r = run("call Manager Probe.arm\nframes 5\n");
    EXPECT_EQ(r.exit_code, 3);
    EXPECT_EQ(r.message,
              "t.script:2: frames 5: internal check failed at frame 1: an exception escaped the "
              "frame: boom");
}

namespace {

// Holds a single ad: the first act is noted in done and ends the ad, and later ones are refused
// with a reason.
struct FakeAds : app::AdDriver {
    bool shown = true;
    std::vector<app::AdAction> done;
    bool ad_shown() const override { return shown; }
    bool act(app::AdAction a, std::string& why) override {
        if (!shown) {
            why = "no ad is on screen";
            return false;
        }
        done.push_back(a);
        shown = false;
        return true;
    }
};

}  // namespace

TEST_F(RunnerTest, AdLinesNeedAnAdServiceAndAShownAd) {
    auto r = run("ad close\n");
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.message, "t.script:1: ad close: no ad service is installed in this build");

    // Borrowed: the engine owns the driver, so the pointer is good only while that run's engine
    // lives.
    FakeAds* ads = nullptr;
    setup = [&](eng::Engine& e) {
        auto d = std::make_unique<FakeAds>();
        ads = d.get();
        app::set_ad_driver(e, std::move(d));
    };
    r = run("ad complete\nad fail\n");
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.message, "t.script:2: ad fail: cannot fail the ad: no ad is on screen");
    EXPECT_EQ(ads->done, std::vector<app::AdAction>{app::AdAction::Complete});
}

// Switching Panel off leaves Inner's own flag on, hence "on, parent off". The newline and spaces
// in the searched texts pin the nesting, with two more spaces for the deeper level.
TEST_F(RunnerTest, DumpShowsPathsFlagsAndComponents) {
    auto r =
        run("set-pref Greeting \"a \\\"b\\\"\"\nactivate Canvas/Panel\ndeactivate Canvas/Panel\n"
            "dump\n");
    EXPECT_EQ(r.exit_code, 0) << r.message;
    const std::string d = out.str();
    EXPECT_NE(d.find("scene \"start\" (build index 0)\n"), std::string::npos) << d;
    EXPECT_NE(d.find("\n  Canvas/Label  [on]  Text \"a \\\"b\\\"\"\n"), std::string::npos) << d;
    EXPECT_NE(d.find("\n  Canvas/Panel  [off]\n    Canvas/Panel/Inner  [on, parent off]  Button\n"),
              std::string::npos)
        << d;
    EXPECT_NE(d.find("Canvas/Locked  [on]  Button (not interactable)"), std::string::npos) << d;
}

TEST_F(RunnerTest, StoredControlBytesReachNoOutputRaw) {
    // A stored text that would retitle the terminal, shown on a label, dumped and quoted back.
    const std::string title = "\x1B]2;TITLE\x07";
    auto r = run("set-pref Greeting \"" + title +
                 "\"\nframes 1\ndump\nexpect text Canvas/Label \"x\"\n");
    EXPECT_EQ(r.exit_code, 1);
    // Both ways out are checked, the dump and the failure message. The two searches after the loop
    // make sure that the text was escaped and not just dropped.
    for (const std::string& shown : {out.str(), r.message}) {
        EXPECT_EQ(shown.find('\x1B'), std::string::npos) << shown;
        EXPECT_EQ(shown.find('\x07'), std::string::npos) << shown;
    }
    EXPECT_NE(out.str().find("Text \"\\x1B]2;TITLE\\x07\""), std::string::npos) << out.str();
    EXPECT_NE(r.message.find("actual \"\\x1B]2;TITLE\\x07\""), std::string::npos) << r.message;
}

// The path and the echoed command are each cut to 80 characters before the dots. "Canvas/" has 7,
// so 73 x fit; with "click " in front, 6 more, only 67 do.
TEST_F(RunnerTest, LongScriptWordsAreCutInMessages) {
    const std::string path = "Canvas/" + std::string(300, 'x');
    auto r = run("click " + path + "\n");
    EXPECT_EQ(r.exit_code, 1);
    const std::string cut = "Canvas/" + std::string(73, 'x') + "...";
    EXPECT_NE(r.message.find(":1: click " + std::string("Canvas/") + std::string(67, 'x') +
                             "...: there is no object at " + cut + " "),
              std::string::npos)
        << r.message;
    EXPECT_LT(r.message.size(), 300u);
}
