// The terminal front end without a terminal: the screen composed from a small scene, and keys
// turned into clicks, held movement and attack, ad actions, network changes and quitting.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/ad_driver.hpp"
#include "app/terminal/terminal_ui.hpp"
#include "engine/animation.hpp"
#include "engine/audio.hpp"
#include "engine/input.hpp"
#include "engine/physics.hpp"
#include "engine/rendering.hpp"
#include "game/story/gamemanager_porani.hpp"
#include "scenes/scenes.hpp"
#include "support/engine_fixture.hpp"

namespace app::term {
namespace {

// Records what reached the game: ok and other are raised by button listeners, down and up by the
// hold control, which calls pressed and released by name through the method table.
class Counter : public eng::Behaviour {
  public:
    int ok = 0, other = 0, down = 0, up = 0;
    void pressed() { ++down; }
    void released() { ++up; }
    // The names here must match the strings that load_menu gives to the attack control's trigger.
    const eng::MethodTable& methods() const override {
        static const auto t = eng::MethodTable::of<Counter>({
            {"pressed", &Counter::pressed},
            {"released", &Counter::released},
        });
        return t;
    }
};

// Puts the label and the button on the same object and returns the button, so the caller can add a
// listener or lock it.
eng::Button& button(eng::Scene& s, const char* name, eng::GameObject& parent, const char* label) {
    eng::GameObject& o = s.create(name, &parent);
    o.add_component<eng::Text>().text = label;
    return o.add_component<eng::Button>();
}

// Gives the tests a small game menu, a clock they move by hand and helpers to read the composed
// screen. Keys are passed straight to the TerminalUi, and most take effect in the game only when
// frames() runs the next frame, so a test usually goes screen, key, frame, check.
class TerminalUiTest : public test::EngineTest {
  protected:
    // A dialog with a title, three buttons (one locked), a hidden panel, and a HUD with a meter,
    // a count, a hold-to-attack control and the game's pause button, which opens a pause panel.
    void load_menu() {
        // The pointers saved in the fixture let a test show or hide panels and read the counts
        // after the scene is built.
        load([this](eng::Scene& s) {
            auto& c = s.create("Manager").add_component<Counter>();
            counter = &c;
            auto& music = s.create("Music").add_component<eng::AudioSource>();
            music.clip = eng::make_clip("theme", 30);
            music.play_on_awake = true;

            eng::GameObject& canvas = s.create("Canvas");
            eng::GameObject& dialog = s.create("_dialog", &canvas);
            dialog_ = &dialog;
            s.create("Title", &dialog).add_component<eng::Text>().text = "Pick one \x1b]0;x\a";
            // c is itself a reference, so capturing it by reference reaches the component in the
            // scene and stays valid after this function returns.
            button(s, "OkButton", dialog, "OK").add_listener(c, [&c] { ++c.ok; });
            eng::Button& locked = button(s, "Level2", dialog, "Level 2");
            locked.interactable = false;
            // The lock is a picture on a child of the button; its sprite name is what the button's
            // line shows as <lock>.
            s.create("Lock", &locked.game_object()).add_component<eng::Image>().sprite =
                eng::make_sprite("lock");
            button(s, "OtherButton", dialog, "Other").add_listener(c, [&c] { ++c.other; });
            button(s, "CreditsButton", dialog, "Credits");  // nothing listens

            eng::GameObject& hidden = s.create("_hidden", &canvas);
            s.create("Secret", &hidden).add_component<eng::Text>().text = "Secret";
            button(s, "HiddenButton", hidden, "Hidden");
            hidden.set_active(false);

            eng::GameObject& hud = s.create("HUD", &canvas);
            auto& health = s.create("Health", &hud).add_component<eng::Slider>();
            health.max_value = 100;
            health.set_value(40);
            s.create("CoinText", &hud).add_component<eng::Text>().text = "7";
            // This control has a trigger and no Button, so it is held down and let go rather than
            // clicked.
            eng::GameObject& attack = s.create("AttackButton", &hud);
            attack.add_component<eng::Text>().text = "Attack";
            auto& trigger = attack.add_component<eng::EventTrigger>();
            trigger.pointer_down.push_back({eng::Ref<eng::Behaviour>(&c), "pressed", {}});
            trigger.pointer_up.push_back({eng::Ref<eng::Behaviour>(&c), "released", {}});

            // The pause panel is made before the pause button because that button's listener needs
            // it, and it starts hidden so that only Pause is on offer.
            eng::GameObject& paused = s.create("_paused", &canvas);
            eng::Button& resume = button(s, "ResumeButton", paused, "Resume");
            paused.set_active(false);
            // Both listeners change the time scale and the panel together. The P key has no pause
            // of its own to fall back on in these tests: it works through these two buttons.
            button(s, "PauseButton", hud, "Pause").add_listener(c, [&paused] {
                eng::Engine::current().set_time_scale(0);
                paused.set_active(true);
            });
            resume.add_listener(c, [&paused] {
                eng::Engine::current().set_time_scale(1);
                paused.set_active(false);
            });

            // A dialog over the game: its backdrop takes the pointer for all drawn before it.
            eng::GameObject& failed = s.create("_failed", &canvas);
            auto& caption = failed.add_component<eng::Caption>();
            // The caption gives the box its heading, "Level failed", in place of the object's
            // name.
            caption.title = "Level failed";
            // The panel is created last on the canvas and so is drawn over the dialog and the HUD.
            // That order is what lets its backdrop cover their buttons.
            failed.add_component<eng::Image>().blocks_pointer = true;
            button(s, "RestartButton", failed, "Restart").add_listener(c, [&c] { ++c.other; });
            eng::GameObject& badge = s.create("Badge", &failed);
            badge.add_component<eng::Image>().sprite = eng::make_sprite("badge_fail");
            // A picture with a description is shown by that text, here <a sad cub>, instead of by
            // its sprite name.
            badge.add_component<eng::Caption>().description = "a sad cub";
            failed.set_active(false);
            failed_ = &failed;
        });
        frames(1);
    }

    // Composing does more than return text: it also deals the hot keys and settles which buttons
    // can be pressed. Tests therefore call this before sending keys, even when they drop the
    // result.
    std::string screen(TerminalUi& ui, int w = 80, int h = 24) {
        return ui.compose(engine, w, h, now).str();
    }
    // The style of the first cell of the first occurrence of `text` on the screen.
    Style style_of(const TerminalUi& ui, const std::string& text) {
        // Reads the grid of the last composed screen, so screen() has to come first.
        const Grid& g = ui.grid();
        for (int y = 0; y < g.height(); ++y)
            if (auto x = g.row(y).find(text); x != std::string::npos)
                return g.at(static_cast<int>(x), y).style;
        // Records a failure but lets the test go on with a default style, which has none of the
        // marks the callers look for.
        ADD_FAILURE() << text << " not on screen";
        return {};
    }

    Counter* counter = nullptr;
    eng::GameObject* dialog_ = nullptr;
    eng::GameObject* failed_ = nullptr;
    double now = 100;
};

// Checks the whole layout at the smallest allowed size. OK takes O, so Other goes on to T; Pause
// cannot have P or A, which are game keys, and gets U.
TEST_F(TerminalUiTest, PanelsAreFramedBoxesWithTheirTextsButtonsAndMeters) {
    load_menu();
    TerminalUi ui;
    const std::string s = screen(ui);
    for (const char* shown : {
             " Cheetah Family | test | network local",
             "+ dialog -",
             "| Pick one ?]0;x?",     // what would retitle the terminal is shown, not sent
             "| [o] OK",              // keys from the labels
             "| [ ] Level 2 <lock>",  // locked: no key
             "| [t] Other",
             "| [-] Credits",  // a click would do nothing
             "+ HUD -",
             "| Health [####......] 40/100",
             "| Coin: 7",
             "| [F] Attack (hold)",
             "| [u] Pause",
             " Sound: theme",
             " [key] or Tab/Enter: buttons  P pause  N net  Q quit",
         })
        EXPECT_NE(s.find(shown), std::string::npos) << shown << "\n" << s;
    EXPECT_EQ(s.find("Secret"), std::string::npos) << "an inactive panel is not shown";
    EXPECT_EQ(s.find("Hidden"), std::string::npos);
    EXPECT_TRUE(style_of(ui, "[ ] Level 2").dim);
    EXPECT_TRUE(style_of(ui, "[-] Credits").dim);

    // One column under the minimum of 80 is enough to replace the game with the notice.
    EXPECT_NE(screen(ui, 79, 24).find("Make it at least 80x24."), std::string::npos);
    EXPECT_NE(screen(ui, 132, 50).find("[o] OK"), std::string::npos);
}

// A button inside a button (the intro's "Skip with an ad" inside its Skip) is a line of its own
// that its key clicks, not a caption of the outer one.
TEST_F(TerminalUiTest, AButtonInsideAButtonIsItsOwnLineAndKey) {
    load([this](eng::Scene& s) {
        auto& c = s.create("Manager").add_component<Counter>();
        counter = &c;
        eng::GameObject& canvas = s.create("Canvas");
        eng::GameObject& intro = s.create("Intro", &canvas);
        eng::Button& skip = button(s, "SkipButton", intro, "Skip");
        skip.add_listener(c, [&c] { ++c.ok; });
        // The holder puts an object between the two buttons, so the inner one is found even when
        // it is not a direct child.
        eng::GameObject& holder = s.create("Holder", &skip.game_object());
        button(s, "AdSkipButton", holder, "Skip with an ad").add_listener(c, [&c] { ++c.other; });
    });
    frames(1);
    TerminalUi ui;
    const std::string s = screen(ui);
    // The match begins at the closing bracket, so the character before it is the key on offer. The
    // test reads it from the screen and does not depend on which letter was dealt.
    const auto at = s.find("] Skip with an ad");
    ASSERT_NE(at, std::string::npos) << s;
    EXPECT_EQ(s.find("Skip Skip with an ad"), std::string::npos) << s;
    ui.key(engine, static_cast<unsigned char>(s[at - 1]), now);
    frames(1);
    // Only the inner listener may run: a click that also reached the outer button would raise ok.
    EXPECT_EQ(counter->other, 1);
    EXPECT_EQ(counter->ok, 0);
}

TEST_F(TerminalUiTest, HotKeysTabAndEnterClickWhatTheScreenShowed) {
    load_menu();
    TerminalUi ui;
    // Without a composed screen no button has a key yet, so this call is needed even though its
    // text is not used.
    screen(ui);
    ui.key(engine, 't', now);
    frames(1);
    EXPECT_EQ(counter->other, 1);
    EXPECT_EQ(counter->ok, 0);

    ui.key(engine, key::kTab, now);
    screen(ui);
    EXPECT_TRUE(style_of(ui, "[o] OK").reverse) << "Tab lights the first button";
    // Tab moves on from OK and Back-Tab returns to it, so Enter clicks OK and not its neighbour.
    ui.key(engine, key::kTab, now);
    ui.key(engine, key::kBackTab, now);
    ui.key(engine, key::kEnter, now);
    frames(1);
    EXPECT_EQ(counter->ok, 1);

    // A button that went away since the screen showed it takes no key; the next screen deals the
    // keys out again.
    dialog_->set_active(false);
    // The book still has O for the OK button from the last screen, but its dialog is now inactive,
    // so the count must stay at 1.
    ui.key(engine, 'o', now);
    frames(1);
    EXPECT_EQ(counter->ok, 1);
    EXPECT_NE(screen(ui).find("[u] Pause"), std::string::npos) << "a key stays with its button";
}

TEST_F(TerminalUiTest, PausesAndResumesThroughTheGamesOwnButtons) {
    load_menu();
    TerminalUi ui;
    screen(ui);
    // P presses whichever of Pause and Resume can be clicked. The time scale changes only once the
    // frame has run the button's listener.
    ui.key(engine, 'p', now);
    frames(1);
    EXPECT_EQ(engine.time_scale(), 0);
    EXPECT_NE(screen(ui).find("| PAUSED"), std::string::npos);
    ui.key(engine, 'P', now);
    frames(1);
    EXPECT_EQ(engine.time_scale(), 1);
    EXPECT_EQ(screen(ui).find("PAUSED"), std::string::npos);
}

TEST_F(TerminalUiTest, AttackHoldsWhileTheKeyRepeatsAndLetsGoAfter) {
    load_menu();
    TerminalUi ui;
    screen(ui);
    auto& in = eng::PlayerInput::of(engine);
    // A terminal reports key presses but no releases, so the hold is kept by time: each press or
    // repeat renews it for kAttackHold seconds and tick() ends it.
    ui.key(engine, 'f', now);
    ui.tick(engine, now);
    frames(1);
    EXPECT_TRUE(in.attack_held);
    EXPECT_EQ(counter->down, 1);
    ui.key(engine, 'f', now + 0.25);  // the terminal's key repeat
    // The time counts from the repeat at 0.25, not from the first press. Just under kAttackHold
    // later the attack is still on, and at exactly kAttackHold it ends with one release.
    ui.tick(engine, now + 0.25 + TerminalUi::kAttackHold - 0.01);
    frames(1);
    EXPECT_TRUE(in.attack_held);
    EXPECT_EQ(counter->down, 1) << "a repeat keeps the hold, it is no second press";
    EXPECT_EQ(counter->up, 0);
    ui.tick(engine, now + 0.25 + TerminalUi::kAttackHold);
    frames(1);
    EXPECT_FALSE(in.attack_held);
    EXPECT_EQ(counter->up, 1);
}

TEST_F(TerminalUiTest, QuitAsksFirstAndTheNetworkKeyCycles) {
    load_menu();
    TerminalUi ui;
    // key() returns true while the game should go on and false once quitting is confirmed, so the
    // first Q only opens the question.
    EXPECT_TRUE(ui.key(engine, 'q', now));
    EXPECT_NE(screen(ui).find("Quit the game?"), std::string::npos);
    EXPECT_TRUE(ui.key(engine, 'o', now)) << "any other key keeps playing";
    frames(1);
    EXPECT_EQ(counter->ok, 0) << "the key that answered the question does nothing else";
    EXPECT_EQ(screen(ui).find("Quit the game?"), std::string::npos);
    ui.key(engine, 'Q', now);
    EXPECT_FALSE(ui.key(engine, 'y', now));

    // The device starts on the local network, so the third press brings it back to where it began.
    const eng::Reachability cycle[] = {eng::Reachability::ReachableViaCarrier,
                                       eng::Reachability::NotReachable,
                                       eng::Reachability::ReachableViaLocalNetwork};
    for (auto want : cycle) {
        ui.key(engine, 'n', now);
        EXPECT_EQ(engine.device().reachability(), want);
    }
}

TEST_F(TerminalUiTest, WatchingAScriptKeysOnlyQuit) {
    load_menu();
    // The script plays the game here, so the screen still lists the controls but shows empty
    // brackets in place of keys.
    TerminalUi ui(/*watch_only=*/true);
    const std::string s = screen(ui);
    EXPECT_NE(s.find("Watching a script"), std::string::npos);
    EXPECT_NE(s.find("( ) Attack (hold)"), std::string::npos);
    EXPECT_NE(s.find("[ ] OK"), std::string::npos) << "no key is offered";
    // One key of each kind is tried: button, pause, attack, network and focus. The tick after them
    // would start an attack if F had been taken.
    for (int k : std::initializer_list<int>{'o', 'p', 'f', 'n', key::kTab, key::kEnter})
        ui.key(engine, k, now);
    ui.tick(engine, now);
    frames(1);
    EXPECT_EQ(counter->ok + counter->other + counter->down, 0);
    EXPECT_EQ(engine.time_scale(), 1);
    EXPECT_EQ(engine.device().reachability(), eng::Reachability::ReachableViaLocalNetwork);
    ui.key(engine, 'q', now);
    EXPECT_FALSE(ui.key(engine, 'y', now));
}

// Covers both places where a covered button is refused: when the key arrives, by what the last
// screen showed, and again when the frame handles the press.
TEST_F(TerminalUiTest, ADialogsBackdropCoversWhatIsUnderItFromKeysAndP) {
    load_menu();
    TerminalUi ui;
    screen(ui);
    failed_->set_active(true);
    const std::string s = screen(ui);
    for (const char* shown :
         {"+ Level failed -", "| [r] Restart", "| <a sad cub>", "| [ ] Pause", "| [ ] OK"})
        EXPECT_NE(s.find(shown), std::string::npos) << shown << "\n" << s;
    // P, P would pause and resume under the panel; keys of covered buttons do nothing.
    for (int k : {'p', 'p', 'u', 'o'}) {
        // Each key gets its own frame and a new screen, so an effect of one key would be visible
        // to the next.
        ui.key(engine, k, now);
        frames(1);
        screen(ui);
    }
    EXPECT_EQ(engine.time_scale(), 1);
    EXPECT_EQ(counter->ok, 0);
    ui.key(engine, 'r', now);
    frames(1);
    EXPECT_EQ(counter->other, 1) << "the dialog's own button is on top";

    // Covered only between the screen and the frame's input: the press is refused there.
    failed_->set_active(false);
    // Composing again with the panel hidden gives OK its key back, so this press is accepted. The
    // panel returns before the frame runs, and the count stays at 0.
    screen(ui);
    ui.key(engine, 'o', now);
    failed_->set_active(true);
    frames(1);
    EXPECT_EQ(counter->ok, 0);
}

TEST_F(TerminalUiTest, KeysTypedInOneBurstLandOnTheScreenEachWasTypedAt) {
    load_menu();
    TerminalUi ui;
    screen(ui);
    // Pause, then the Resume its panel shows, then Pause again, read in one go.
    for (int k : {'u', 'r', 'u'}) ui.queue_key(k);
    EXPECT_TRUE(ui.handle_queued(engine, now));
    frames(1);
    EXPECT_EQ(engine.time_scale(), 0);
    // No screen was composed since U was handled, so R stays in the queue and the game stays
    // paused.
    EXPECT_TRUE(ui.handle_queued(engine, now)) << "nothing more before the next screen";
    frames(1);
    EXPECT_EQ(engine.time_scale(), 0);
    EXPECT_NE(screen(ui).find("[r] Resume"), std::string::npos);
    ui.handle_queued(engine, now);
    frames(1);
    EXPECT_EQ(engine.time_scale(), 1);
    screen(ui);
    ui.handle_queued(engine, now);
    frames(1);
    EXPECT_EQ(engine.time_scale(), 0) << "the third key on the third screen";
}

TEST_F(TerminalUiTest, AnErrorTakesTheStatusLineWhileItShows) {
    load_menu();
    TerminalUi ui;
    ui.note_error("Cannot open the link: \"xdg-open\" is not installed (https://example.com/a).",
                  now);
    // At 80 columns the first 80 characters are the status row. The message is longer than the
    // space left, so only its beginning is looked for.
    const std::string top = screen(ui).substr(0, 80);
    EXPECT_EQ(top.rfind(" Cheetah Family |", 0), 0u) << top;
    EXPECT_NE(top.find("! Cannot open the link: \"xdg-open\" is not installed (https:"),
              std::string::npos)
        << top;
    // Only the test's clock moves; composing at the later time is what drops the message.
    now += 10;
    EXPECT_EQ(screen(ui).substr(0, 80).find("!"), std::string::npos) << "gone after a while";
    EXPECT_NE(screen(ui).find(" Cheetah Family | test | network local"), std::string::npos);
}

TEST_F(TerminalUiTest, TheQuitBoxAndTheTooSmallNoticeHoldTheGame) {
    load_menu();
    TerminalUi ui;
    screen(ui);
    EXPECT_FALSE(ui.holds_game());
    ui.key(engine, 'q', now);
    EXPECT_TRUE(ui.holds_game());
    // N is the network key, but while the question is open it counts as an answer: the box closes
    // and the network stays as it was.
    ui.key(engine, 'n', now);
    EXPECT_FALSE(ui.holds_game());
    EXPECT_EQ(engine.device().reachability(), eng::Reachability::ReachableViaLocalNetwork)
        << "the answer does nothing else";

    // The hold depends on the size of the last composed screen, so it begins with this call and
    // ends with the next one that is large enough.
    screen(ui, 70, 20);
    EXPECT_TRUE(ui.holds_game());
    ui.key(engine, 'o', now);
    frames(1);
    EXPECT_EQ(counter->ok, 0) << "no button is on show to take a key";
    ui.key(engine, 'q', now);
    EXPECT_NE(screen(ui, 70, 20).find("Quit the game?"), std::string::npos);
    // Closing the question lifts only its own hold; the screen is still too small, so the game
    // keeps waiting.
    ui.key(engine, 'x', now);
    EXPECT_TRUE(ui.holds_game());
    screen(ui);
    EXPECT_FALSE(ui.holds_game());
}

// The story's own screen: titles from the scene, the clock against its limit, and a failure that
// says why.
TEST_F(TerminalUiTest, TheStoryShowsItsClocksLimitAndWhyALevelFailed) {
    // The scenes have to be registered before one can be loaded by its name.
    scenes::register_all(engine);
    engine.load_scene_now(scenes::kStoryScene);
    frames(2);
    auto* gm = engine.find_object_of_type<gamemanager_porani>();
    ASSERT_NE(gm, nullptr);
    gm->_gamePlay->set_active(true);
    // startTime holds the seconds played, whatever its name suggests: with a limit of 420 seconds,
    // one more shows as 07:01 against 07:00. The frame that follows lets the game notice and fail
    // the level.
    gm->startTime = gm->leveltime + 1;
    frames(1);
    TerminalUi ui;
    const std::string s = screen(ui);
    for (const char* shown :
         {"+ Level -", "| Clock: 07:01 / 07:00", "+ Level failed -", "| Time is up", "| [ ] Pause"})
        EXPECT_NE(s.find(shown), std::string::npos) << shown << "\n" << s;
}

// Reports an ad on screen the whole time and writes down each action. Since closing does not make
// the ad go away, one test can try all the keys in a row.
class FakeAdDriver : public AdDriver {
  public:
    explicit FakeAdDriver(std::vector<AdAction>& acts) : acts_(acts) {}
    bool ad_shown() const override { return true; }
    bool act(AdAction a, std::string&) override {
        acts_.push_back(a);
        return true;
    }

  private:
    // The list belongs to the test and is only referred to here, so it must still exist whenever
    // act() is called.
    std::vector<AdAction>& acts_;
};

TEST_F(TerminalUiTest, AFullScreenAdCoversTheGameAndTakesItsKeys) {
    load_menu();
    std::vector<AdAction> acts;
    set_ad_driver(engine, std::make_unique<FakeAdDriver>(acts));
    TerminalUi ui;
    const std::string s = screen(ui);
    EXPECT_NE(s.find("+ AD -"), std::string::npos) << s;
    EXPECT_NE(s.find("Full-screen ad"), std::string::npos);
    EXPECT_NE(s.find("C / Esc   close it"), std::string::npos);
    EXPECT_NE(s.find("Enter     watch it to the end"), std::string::npos);
    for (int y = 1; y < 21; ++y)
        EXPECT_EQ(ui.grid().row(y).substr(0, 2), "  ") << "nothing of the game shows through\n"
                                                       << s;
    // Of these seven keys only four belong to the ad: Enter completes it, C and Esc both close it,
    // and X makes it fail. O, P and Tab must leave no trace in the list.
    for (int k :
         std::initializer_list<int>{'o', 'p', key::kTab, key::kEnter, 'c', key::kEscape, 'x'})
        ui.key(engine, k, now);
    frames(1);
    EXPECT_EQ(counter->ok + counter->other, 0) << "buttons under the ad take no keys";
    EXPECT_EQ(engine.time_scale(), 1);
    EXPECT_EQ(acts, (std::vector<AdAction>{AdAction::Complete, AdAction::Close, AdAction::Close,
                                           AdAction::Fail}));
}

// The world seen from above with the camera's heading up: here the camera and the player face +x.
class TerminalMapTest : public test::EngineTest {
  protected:
    // Lays out a scene whose places on the map can be worked out by hand. The player at the origin
    // is the middle cell (40, 11); a column is 2 units and a row 4, up is +x and right is -z.
    void SetUp() override {
        load([](eng::Scene& s) {
            // Ground only on the -z side (right of the player, as the view is turned), rising
            // with x.
            eng::GameObject& terrain = s.create("Terrain");
            terrain.set_tag("Stone");
            // With points 4 apart, 21 by 26 of them span 80 by 100 units, so the ground reaches
            // from x = -40 to 40 and from z = -100 to 0. Its height rises from 0 to 8 along x.
            terrain.transform().set_position({-40, 0, -100});
            terrain.add_component<eng::Terrain>().data = std::make_shared<eng::HeightField>(
                eng::HeightField::from_function(21, 26, 4, [](float x, float) { return x / 10; }));
            eng::GameObject& rock = s.create("Rock0");
            rock.transform().set_position({-20, 0, 10});
            rock.add_component<eng::BoxCollider>().set_size({4, 4, 4});
            eng::GameObject& player = s.create("Player");
            player.set_tag("Animal");
            player.transform().look_at({1, 0, 0});
            eng::GameObject& cam = s.create("MainCamera");
            // The camera looks down at the player from behind, and only the level part of its
            // direction, +x, turns the map.
            cam.transform().set_position({-10, 10, 0});
            cam.transform().look_at({0, 0, 0});
            cam.add_component<eng::Camera>();
            eng::GameObject& goat = s.create("Goat");
            goat.add_component<eng::Animator>();
            goat.transform().set_position({8, 0, 0});
            auto& meter = s.create("Meter", &goat).add_component<eng::Slider>();
            meter.max_value = 10;
            // 2 of 10 is low enough to put the warning mark beside the goat.
            meter.set_value(2);
            eng::GameObject& racer = s.create("Racer");
            racer.set_tag("race");
            racer.transform().set_position({-8, 0, 0});
            eng::GameObject& pool = s.create("Pool");
            pool.set_tag("water");
            pool.transform().set_position({0, 0, -20});
            pool.add_component<eng::BoxCollider>().set_size({10, 1, 10});
            // At 400 units the goal would be 100 rows up, far outside the map, so it can only be
            // shown by a marker at the edge.
            s.create("Goal").transform().set_position({400, 0, 0});
        });
        frames(1);
    }
    double now = 50;
};

TEST_F(TerminalMapTest, DrawsThePlayerAnimalsWaterAndTheGoalFromTheCamerasSide) {
    TerminalUi ui;
    const Grid& g = ui.compose(engine, 80, 24, now);
    auto cell = [&](int x, int y) { return g.at(x, y).ch; };
    EXPECT_EQ(cell(40, 11), '^') << "the player in the middle, heading where the camera looks\n"
                                 << g.str();
    EXPECT_EQ(cell(40, 9), 'G') << "8 ahead is two rows up";
    EXPECT_EQ(cell(41, 9), '!') << "its meter reads low";
    EXPECT_EQ(cell(40, 13), 'R') << "8 behind is two rows down";
    EXPECT_EQ(g.at(40, 9).style.fg, Color::Red);
    EXPECT_EQ(g.at(40, 13).style.fg, Color::Magenta) << "racers have a colour of their own";
    EXPECT_EQ(cell(50, 11), '~') << "-z is to the right when facing +x";
    // The pool's centre is 20 units to the right, at column 50, and it reaches 5 units, or 2.5
    // columns, to each side. That covers columns 48 to 52 and leaves 47 and 53 clear.
    EXPECT_EQ(cell(48, 11), '~') << "the pool covers what its volume covers";
    EXPECT_EQ(cell(52, 11), '~');
    EXPECT_NE(cell(47, 11), '~');
    EXPECT_NE(cell(53, 11), '~');
    // The rock at x = -20, z = 10 is five rows down and five columns left, at (35, 16). Its 4
    // units of width reach one column to each side.
    for (int c = 34; c <= 36; ++c) EXPECT_EQ(cell(c, 16), '#') << c;
    EXPECT_NE(cell(33, 16), '#');
    // Ground dots lie over the terrain only, brighter up the slope.
    int left = 0, right = 0;
    // Column 40 is z = 0, the edge of the terrain, so dots may appear only from there to the
    // right.
    for (int r = 2; r < 20; ++r)
        for (int c = 0; c < 80; ++c)
            if (cell(c, r) == '.') ++(c < 40 ? left : right);
    EXPECT_EQ(left, 0);
    EXPECT_GT(right, 20);
    // Looks from column 54 on, clear of the pool, for the first dot in a row. Row 3 is x = 32,
    // where the ground is 7.2 high, and row 19 is x = -32, where it is 0.8.
    auto dot_colour = [&](int r) {
        for (int c = 54; c < 80; ++c)
            if (cell(c, r) == '.') return g.at(c, r).style.fg;
        return Color::Default;
    };
    EXPECT_EQ(dot_colour(3), Color::White) << g.str();
    EXPECT_EQ(dot_colour(19), Color::Green);
    EXPECT_EQ(cell(40, 1), '*') << "the far goal is pointed at from the edge";
    EXPECT_TRUE(g.at(40, 1).style.reverse);
    EXPECT_NE(g.str().find("WASD/arrows move"), std::string::npos);
    EXPECT_EQ(g.str().find("Meter"), std::string::npos) << "what an animal carries is no panel";
}

TEST_F(TerminalMapTest, MovementKeysWalkTheWayTheScreenShowsAndStopAfterLettingGo) {
    TerminalUi ui;
    ui.compose(engine, 80, 24, now);
    auto& in = eng::PlayerInput::of(engine);
    // The move is in world terms, x along world x and y along world z, so the expected values
    // depend on how the map is turned.
    auto expect_move = [&](glm::vec2 want, bool run, const char* what) {
        EXPECT_NEAR(in.move.x, want.x, 1e-5) << what;
        EXPECT_NEAR(in.move.y, want.y, 1e-5) << what;
        EXPECT_EQ(in.run, run) << what;
    };
    ui.key(engine, key::kUp, now);
    ui.tick(engine, now);
    expect_move({1, 0}, false, "up walks where the camera looks");
    ui.key(engine, 'd', now + 0.1);
    ui.tick(engine, now + 0.1);
    // Up is still held 0.1 seconds after its press, so it joins with D. Each part is scaled to
    // about 0.707, which keeps the diagonal no faster than a straight walk.
    const float d = std::sqrt(0.5f);
    expect_move({d, -d}, false, "up and right together");
    ui.key(engine, 'S', now + 0.2);
    ui.tick(engine, now + 0.2);
    expect_move({-d, -d}, true, "a shifted press the other way turns round and runs");
    ui.tick(engine, now + 0.2 + TerminalUi::kMoveHold);
    expect_move({0, 0}, false, "let go");

    // A jump is one press and not a hold, so it is set at once, without waiting for tick().
    ui.key(engine, ' ', now + 1);
    EXPECT_TRUE(in.jump_pressed);
}

// A following camera swings round as the player turns: a held key must not swing with it.
TEST_F(TerminalMapTest, AHeldMoveKeepsItsScreenDirectionAndTheMapTurnsOnlyAfter) {
    TerminalUi ui;
    auto& in = eng::PlayerInput::of(engine);
    auto& cam = engine.find_path("MainCamera")->transform();
    ui.compose(engine, 80, 24, now);
    ui.key(engine, 's', now);
    ui.tick(engine, now);
    EXPECT_NEAR(in.move.x, -1, 1e-5) << "down walks away from where the camera looks (+x)";
    const std::string before = ui.compose(engine, 80, 24, now).str();
    // The camera swings to look along -x as the player turns back; the key is still held.
    cam.set_position({10, 10, 0});
    // The camera now looks along -x, half a turn from before, far past the margin that would
    // otherwise turn the map.
    cam.look_at({0, 0, 0});
    for (double t = 0.1; t < 3; t += 0.1) {
        // Pressing again every 0.1 seconds acts as the terminal's key repeat and keeps the hold
        // alive for the whole loop.
        ui.key(engine, 's', now + t);
        ui.tick(engine, now + t);
        ui.compose(engine, 80, 24, now + t);
        ASSERT_NEAR(in.move.x, -1, 1e-5) << t;
        EXPECT_EQ(ui.grid().at(40, 11).ch, '^') << "the map stands still while the key is held";
    }
    // The last repeat was about a second ago. The tick ends the hold first, and only then may the
    // screen composed after it turn the map.
    ui.tick(engine, now + 4);
    ui.compose(engine, 80, 24, now + 4);
    EXPECT_EQ(ui.grid().at(40, 11).ch, 'v') << "let go, the map turns to the camera";
    ui.key(engine, 's', now + 4);
    ui.tick(engine, now + 4);
    // Down on the turned map is +x, so the same key now gives the opposite direction.
    EXPECT_NEAR(in.move.x, 1, 1e-5) << "a new press reads the turned map";
}

}  // namespace
}  // namespace app::term
