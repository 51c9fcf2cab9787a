/*
 * Drives the program through app::run_main, and through the functions beneath it where a test
 * needs hold of the engine, then checks exit codes, exact messages and the files left behind.
 * Every test gets a fresh fixture with its own temporary folder and two string streams that stand
 * in for standard output and error. Within one test the data folder outlives a single run, so a
 * later run can see preferences an earlier one saved, and the order of runs matters. The
 * random-play tests use the fixture scene and a manual clock, so their results depend on the seed
 * and not on real time.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "app/app.hpp"
#include "app/dump.hpp"
#include "app/monkey.hpp"
#include "engine/log.hpp"
#include "runner_fixture.hpp"
#include "support/temp_dir.hpp"

namespace {

class RunMainTest : public test_support::QuietLogTest {
  protected:
    // Empties both streams first, so the checks after a call see the text of that run alone. Tests
    // that call app functions directly must clear err themselves.
    int run(std::vector<std::string> args) {
        out.str("");
        err.str("");
        return app::run_main(args, out, err);
    }
    // The unnamed stream closes at the end of its statement, so the text is on disk before the
    // path is returned. The parent folder must already exist, because an ofstream creates none.
    std::string file(const std::string& name, const std::string& text) {
        auto p = dir / name;
        std::ofstream(p) << text;
        return p.string();
    }
    // Only names the folder and does not create it; the first test relies on that to show that a
    // rejected run leaves nothing there.
    std::string data() const { return (dir / "data").string(); }
    test_support::TempDir dir;
    std::ostringstream out, err;
};

}  // namespace

TEST_F(RunMainTest, ExitCodesAndTheirOneMessage) {
    EXPECT_EQ(run({"--help"}), 0);
    EXPECT_NE(out.str().find("--monkey S"), std::string::npos);  // CI looks for it
    EXPECT_EQ(run({"--version"}), 0);
    EXPECT_EQ(out.str(), "cheetah " CHEETAH_VERSION "\n");

    EXPECT_EQ(run({"--bogus"}), 2);
    EXPECT_EQ(err.str(), "cheetah: unknown option '--bogus' (see --help)\n");

    // The misspelt command sits on the second line, which is where the ":2:" in the expected
    // message comes from.
    std::string bad = file("bad.script", "frames 1\nwiat 2\n");
    EXPECT_EQ(run({"--headless", "--data-dir", data(), "--script", bad}), 2);
    EXPECT_EQ(err.str(), bad + ":2: unknown command 'wiat'\n");
    EXPECT_FALSE(std::filesystem::exists(data()));  // nothing started, nothing written

    // The script that goes with these settings is a good one, so exit code 2 can only come from
    // the settings file.
    std::string settings = file("s.json", "{\"network\": 3}");
    std::string ok = file("ok.script", "set-pref Coins 5\nframes 2\nexpect pref Coins 5\n");
    EXPECT_EQ(run({"--headless", "--data-dir", data(), "--settings", settings, "--script", ok}), 2);
    EXPECT_EQ(err.str(),
              settings + ": \"network\": expected \"none\", \"carrier\" or \"local\", got 3\n");

    EXPECT_EQ(run({"--headless", "--data-dir", data(), "--script", ok}), 0) << err.str();
    std::ifstream prefs(dir / "data" / "prefs.json");
    std::stringstream saved;
    saved << prefs.rdbuf();
    EXPECT_NE(saved.str().find("\"Coins\": 5"), std::string::npos) << saved.str();

    // This script never sets Coins. The actual value of 5 was saved by the run before it, so this
    // also shows that preferences carry over between runs.
    std::string failing = file("fail.script", "frames 1\nexpect pref Coins 6\n");
    EXPECT_EQ(run({"--headless", "--data-dir", data(), "--script", failing}), 1);
    EXPECT_NE(err.str().find(failing + ":2: expect pref Coins 6: expected 6, actual 5\n"),
              std::string::npos)
        << err.str();

    // With no script, the time limit ends the run, and reaching it counts as success.
    EXPECT_EQ(run({"--headless", "--data-dir", data(), "--max-seconds", "0.5"}), 0) << err.str();
    EXPECT_EQ(run({"--headless", "--data-dir", data(), "--monkey", "1", "--seed", "3"}), 0)
        << err.str();
}

TEST_F(RunMainTest, AHeadlessEngineIsSetUpToReplay) {
    app::Options o;
    o.headless = true;
    o.fps = 64;
    std::filesystem::create_directories(dir / "data");
    app::RunContext context{dir / "data", true, 9, false};
    auto engine = app::build_engine(o, context, nullptr, "");
    EXPECT_EQ(engine->prefs().file(), dir / "data" / "prefs.json");
    EXPECT_EQ(engine->wall_clock().utc_now(), app::headless_wall_clock_start());
    EXPECT_EQ(engine->device().link_mode(), eng::LinkMode::RecordOnly);
    // A second generator with the same seed, 9, must give the same first number. The comparison
    // comes before the game starts, because a scene that draws a number would shift the sequence.
    eng::Random same(9);
    EXPECT_EQ(engine->random().next_u64(), same.next_u64());
    app::start_game(*engine);  // the game's own scenes, the start scene first
    EXPECT_TRUE(eng::log::contains("Loaded scene start_cheetah"));
    // In RecordOnly mode the link is expected to show up as a log line, which the last check looks
    // for.
    engine->device().open_url("https://example.com/rate");
    engine->step();
    EXPECT_DOUBLE_EQ(engine->unscaled_time(), 1.0 / 64);
    EXPECT_TRUE(eng::log::contains("Opened link: https://example.com/rate"));
}

namespace {

// Claims that an ad is showing at all times and accepts whatever is done to it, so the monkey has
// an ad to act on in any frame. The counter proves that it did.
struct AlwaysAnAd : app::AdDriver {
    int acted = 0;
    bool ad_shown() const override { return true; }
    bool act(app::AdAction, std::string&) override {
        ++acted;
        return true;
    }
};

// Plays `frames` frames of random input on the test scene; returns the final state.
std::string monkey_play(std::uint64_t seed, int frames, int* ads_acted = nullptr) {
    eng::Engine engine(std::make_unique<eng::ManualFrameClock>(1.0 / 64));
    auto owned = std::make_unique<AlwaysAnAd>();
    // Ownership moves to the engine on the next line, so this plain pointer is kept to read the
    // counter later. It is valid only while the engine lives.
    AlwaysAnAd* ads = owned.get();
    app::set_ad_driver(engine, std::move(owned));
    engine.register_scene("start", runner_test::build_test_scene);
    app::start_game(engine);
    engine.find_path("Canvas/Quit")->set_active(false);  // keep it playing all frames
    // The monkey must never click a button that refuses clicks.
    auto* locked = engine.find_path("Canvas/Locked")->get_component<eng::Button>();
    // Drops the scene's own "add 100" handler, leaving the failing listener as the only thing a
    // click could reach.
    locked->on_click.clear();
    locked->add_listener(*locked, [] { ADD_FAILURE() << "clicked a locked button"; });
    app::Monkey monkey(seed, false);
    for (int i = 0; i < frames && !engine.device().quit_requested(); ++i) {
        // The input goes in before the step, so the frame that follows is the one that handles it.
        monkey.act(engine);
        engine.step();
    }
    if (ads_acted) *ads_acted = ads->acted;
    auto& in = eng::PlayerInput::of(engine);
    // Joins the dump with the stick position, focus, network state and action count into one
    // string, so two runs that differ in any of these compare as different.
    return app::dump(engine) + std::to_string(in.move.x) + std::to_string(in.move.y) +
           std::to_string(engine.device().has_focus()) +
           std::to_string(static_cast<int>(engine.device().reachability())) +
           std::to_string(monkey.actions());
}

}  // namespace

TEST_F(RunMainTest, TheMonkeyPlaysTheSameForTheSameSeed) {
    int ads_acted = 0;
    std::string a = monkey_play(5, 600, &ads_acted);
    // Without this check the test could pass with a monkey that never touches an ad.
    EXPECT_GT(ads_acted, 0);
    EXPECT_EQ(monkey_play(5, 600), a);
    // Guards against a monkey that ignores its seed, which would still pass the check for equal
    // runs.
    EXPECT_NE(monkey_play(6, 600), a);
}

TEST_F(RunMainTest, TheMonkeyStartsAQuitGameAgainAndReportsABrokenOne) {
    int built = 0;
    bool armed = false;
    // Counts each engine it hands out. The scene callback reads armed when the scene is built, so
    // setting it later affects the games started after that.
    auto make = [&] {
        ++built;
        auto e = std::make_unique<eng::Engine>(std::make_unique<eng::ManualFrameClock>(1.0 / 64));
        e->register_scene("start", [&](eng::Scene& s) {
            runner_test::build_test_scene(s);
            // Only the quit button is there to click, so every game ends soon.
            for (auto* name : {"Play", "Locked", "Hold"})
                s.find(std::string("Canvas/") + name)->set_active(false);
            s.find("Manager")->get_component<runner_test::Probe>()->bomb = armed;
        });
        return e;
    };
    EXPECT_EQ(app::run_monkey(make, 10, 64, 1, false, err), 0);
    EXPECT_GT(built, 3);
    // One line at the end counts the inputs, the play time and the games started.
    const std::string summary = err.str();
    EXPECT_EQ(std::count(summary.begin(), summary.end(), '\n'), 1) << summary;
    EXPECT_EQ(summary.rfind("cheetah: random play with seed 1: ", 0), 0u) << summary;
    EXPECT_NE(summary.find(" inputs over 10.0 s of play in " + std::to_string(built) + " games\n"),
              std::string::npos)
        << summary;
    EXPECT_EQ(summary.find(": 0 inputs"), std::string::npos) << summary;
    err.str("");
    EXPECT_TRUE(eng::log::contains("The game quit; the monkey starts it again"));

    armed = true;
    // The armed Probe throws in its first update. That ends the run with code 3 instead of
    // starting another game, hence one input, 0.0 s and "1 game".
    EXPECT_EQ(app::run_monkey(make, 10, 64, 1, false, err), 3);
    EXPECT_EQ(err.str(),
              "cheetah: random play with seed 1: internal check failed at frame 1: an exception "
              "escaped the frame: boom\n"
              "cheetah: random play with seed 1: 1 inputs over 0.0 s of play in 1 game\n");
}

TEST_F(RunMainTest, ASaveThatStillFailsAtExitIsOneLineAndNotSuccess) {
    app::Options o;
    o.headless = true;
    std::filesystem::create_directories(dir / "data");
    app::RunContext context{dir / "data", true, 0, false};
    auto engine = app::build_engine(o, context, nullptr, "");
    engine->prefs().set_int("Coins", 1200);
    // A file where the data folder was makes every write fail, as a full or vanished disk would.
    std::filesystem::remove_all(dir / "data");
    std::ofstream(dir / "data") << "in the way";
    EXPECT_EQ(app::save_at_exit(*engine, app::kExitOk, err), app::kExitNotSaved);
    // Compares only the start of the message, up to the bracket, since the reason that follows
    // depends on the system.
    EXPECT_EQ(err.str().rfind("cheetah: the preferences were not saved to " +
                                  (dir / "data" / "prefs.json").string() + " (",
                              0),
              0u)
        << err.str();
    const std::string said = err.str();
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1);
    // A run that failed already keeps its own code.
    EXPECT_EQ(app::save_at_exit(*engine, app::kExitExpectationFailed, err),
              app::kExitExpectationFailed);
    // With the obstacle gone the same engine saves successfully, so an earlier failure does not
    // stick.
    std::filesystem::remove(dir / "data");
    EXPECT_EQ(app::save_at_exit(*engine, app::kExitOk, err), app::kExitOk);
}

TEST_F(RunMainTest, WithoutSavingTheDataFolderIsLeftAsItWas) {
    std::filesystem::create_directories(dir / "data");
    const std::string damaged = "{\"Coins\": 300, \"odd\": 1.5}";
    // Needs the folder created above. The exact text matters, as it is compared character for
    // character at the end.
    file("data/prefs.json", damaged);
    std::string script = file("s.script", "set-pref Coins 5\nframes 2\nexpect pref Coins 5\n");
    EXPECT_EQ(run({"--headless", "--no-save", "--data-dir", data(), "--script", script}), 0)
        << err.str();
    EXPECT_NE(err.str().find("this run does not save, so it is left as it is."), std::string::npos)
        << err.str();
    std::ifstream in(dir / "data" / "prefs.json");
    std::stringstream kept;
    kept << in.rdbuf();
    EXPECT_EQ(kept.str(), damaged);
    // Also rules out extra files beside the original, such as a backup or a temporary one.
    for (auto& e : std::filesystem::directory_iterator(dir / "data"))
        EXPECT_EQ(e.path().filename(), "prefs.json");
}

TEST_F(RunMainTest, AVerboseScriptRunEndsWithThePlayItCovered) {
    std::string script = file("s.script", "frames 3\nwait 1\n");
    EXPECT_EQ(
        run({"--headless", "--verbose", "--fps", "50", "--data-dir", data(), "--script", script}),
        0)
        << err.str();
    // Three frames plus one second at 50 frames a second make 53 frames, and 53 / 50 is 1.06 s.
    const std::string said = err.str();
    EXPECT_NE(said.find("cheetah: the script played 53 frames, 1.06 s\n"), std::string::npos)
        << said;
    // Without --verbose the run says nothing of it.
    EXPECT_EQ(run({"--headless", "--data-dir", data(), "--script", script}), 0);
    EXPECT_EQ(err.str(), "");
}
