/*
 * Tests derive from the fixture, call play() with a level, and then drive the two managers through
 * the pointers that build() has filled. build() works in stages: first the objects, then the
 * managers, then the managers' fields, and last the test's own cast hook. The raw pointers own
 * nothing. They are null until a scene has been built, and refer to the scene built last, so they
 * should be read afresh after another play().
 */
#pragma once
// A small story scene: the ten level roots and spawn points, the panels, the HUD, the intro
// cameras and the animals they hold still, wired to the level manager and the cutscene manager the
// way the real scene wires them. Registered third, after a start and a menu stand-in, so the
// story's "home" (its build index minus one) lands in the menu.
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "engine/animation.hpp"
#include "engine/audio.hpp"
#include "engine/engine.hpp"
#include "engine/rendering.hpp"
#include "engine/ui.hpp"
#include "game/story/cutscenemanager_gamemanager.hpp"
#include "game/story/gamemanager_porani.hpp"
#include "game/story/image_counter_controller.hpp"
#include "game/story/texttyper.hpp"
#include "support/engine_fixture.hpp"

namespace story_test {

using eng::GameObject;
using eng::Scene;

inline constexpr const char* kMenu = "mainmenu_cheetah";
inline constexpr const char* kStory = "Gameplay_cheetahfamily";

class StoryTest : public test::EngineTest {
  public:
    gamemanager_porani* gm = nullptr;
    cutscenemanager_gamemanager* cm = nullptr;
    GameObject *player = nullptr, *mainCamera = nullptr;
    GameObject *welcome = nullptr, *agePanel = nullptr, *ageCutscene = nullptr,
               *objective = nullptr, *objectiveText = nullptr, *winPanel = nullptr,
               *failPanel = nullptr, *pausePanel = nullptr, *gamePlay = nullptr,
               *offscreen = nullptr, *skip = nullptr, *countdown = nullptr, *minimap = nullptr,
               *bgSound = nullptr, *orbit = nullptr, *healthIcon = nullptr, *rhino = nullptr;
    GameObject *father = nullptr, *mother = nullptr, *racer = nullptr, *rival1 = nullptr,
               *rival2 = nullptr;
    // All four arrays are indexed from 0 to 9 by level, but the names don't all count alike:
    // levels[0] is "Level0" and spawns[0] is "Spawn0", while cameras[0] is "Camera1".
    std::array<GameObject*, 10> levels{}, spawns{}, finale{}, cameras{};
    eng::Text *coins = nullptr, *clock = nullptr, *ageLabel = nullptr, *ageCaption = nullptr,
              *winCoins = nullptr;
    eng::Slider* damage = nullptr;
    eng::Camera* mainView = nullptr;
    std::array<eng::Camera*, 10> introViews{};
    eng::Renderer* skin = nullptr;
    // The materials, clips and sprites kept here are the same references the managers and the
    // countdown receive, so a test can compare by identity instead of by name.
    std::vector<eng::MaterialRef> skins;
    eng::AudioSource *narration = nullptr, *ageNarration = nullptr, *click = nullptr;
    std::array<eng::ClipRef, 10> missions{};
    std::vector<eng::ClipRef> ageClips;
    std::vector<eng::SpriteRef> countdownPictures;
    std::vector<eng::ClipRef> countdownSounds;

    // Adds a test's own animals and objects to the scene, after the rest is built and wired.
    std::function<void(Scene&)> cast;

    // Loads the story scene at the stored level and runs its first frame (the set-up).
    void play(int level) {
        // The level reaches the scene only through this preference, so it has to be written before
        // the load.
        engine.prefs().set_int("nowlevel", level);
        play_stored();
    }
    // Leaves "nowlevel" as it finds it, so a test can start from a missing value or from one
    // stored by an earlier step.
    void play_stored() {
        // Order matters: the story is registered right after kMenu, so its index minus one is the
        // menu's. The has_scene check lets one test play several times without registering these
        // two again.
        for (const char* name : {"start_cheetah", kMenu})
            if (!engine.has_scene(name)) engine.register_scene(name, [](Scene&) {});
        load([this](Scene& s) { build(s); }, kStory);
        frames(1);
    }

    // Confirms whatever opening panel the level shows, up to the start of the intro.
    void confirm_panels() {
        // Each panel is checked only when its turn comes, so one opened by the confirmation before
        // it is confirmed too. The objective is confirmed without a check, whatever the level.
        if (welcome->active_self()) gm->OK_WelcomPanle();
        if (agePanel->active_self()) gm->OK_AgeCutScene();
        gm->OK_Objective();
    }

    // The default of -100 lies far outside the ten level indexes 0 to 9, so a test can tell
    // "nothing stored" from level 0.
    int stored_level() { return engine.prefs().get_int("nowlevel", -100); }

    // Only the object's own flag is switched off. Children created under it later keep their own
    // flag on, and appear as soon as this parent is shown.
    static GameObject* hidden(Scene& s, const std::string& name, GameObject* parent) {
        auto& o = s.create(name, parent);
        o.set_active(false);
        return &o;
    }

  private:
    eng::Text* label(Scene& s, const std::string& name, GameObject* parent) {
        return &s.create(name, parent).add_component<eng::Text>();
    }

    void build(Scene& s) {
        // The vectors are filled by push_back, so a second load in the same test would otherwise
        // leave eight age clips instead of four. The arrays need no clearing because they are
        // overwritten by index.
        ageClips.clear();
        countdownPictures.clear();
        countdownSounds.clear();
        skins.clear();
        player = &s.create("Player");
        player->set_tag("Animal");
        skin = &s.create("Body", player).add_component<eng::Renderer>();
        for (int i = 0; i < 6; ++i) skins.push_back(eng::make_material("skin" + std::to_string(i)));
        // The body starts with skin0, so a test can see a change to any of the other five.
        skin->set_shared_material(skins[0]);
        mainCamera = &s.create("MainCamera");
        mainCamera->set_tag("MainCamera");
        mainView = &mainCamera->add_component<eng::Camera>();

        auto& levelRoot = s.create("Levels");
        auto& spawnRoot = s.create("SpawnPoints");
        for (int i = 0; i < 10; ++i) {
            levels[i] = hidden(s, "Level" + std::to_string(i), &levelRoot);
            finale[i] = &s.create("FinalParticles", levels[i]);
            spawns[i] = &s.create("Spawn" + std::to_string(i), &spawnRoot);
            // Every spawn point gets its own place and heading, so a player put at the wrong one
            // is noticed. Level 3, for example, gives (24, 0.5, -12) with a yaw of 67.5 degrees.
            spawns[i]->transform().set_position({8.0f * i, 0.5f, -4.0f * i});
            spawns[i]->transform().set_euler_angles({0, 22.5f * i, 0});
            cameras[i] = &s.create("Camera" + std::to_string(i + 1), levels[i]);
            introViews[i] = &cameras[i]->add_component<eng::Camera>();
            // Once enabled, a view of depth 1 draws over cameras of lower depth. It starts
            // disabled, so showing the level root alone does not bring it up.
            introViews[i]->depth = 1;
            introViews[i]->set_enabled(false);
            cameras[i]->add_component<eng::Animator>();
            missions[i] = eng::make_clip("mission" + std::to_string(i + 1), 4);
        }
        // The animals hang under the root of their own level and so are active only along with it:
        // the parents in Level1, the racer in Level3, the rhino in Level5 and the rivals in
        // Level8.
        father = &s.create("Father", levels[1]);
        mother = &s.create("Mother", levels[1]);
        racer = &s.create("RaceTiger", levels[3]);
        rhino = &s.create("Rhino", levels[5]);
        rival1 = &s.create("Rival1", levels[8]);
        rival2 = &s.create("Rival2", levels[8]);
        // These five are the animals handed to the cutscene manager. The rhino goes to the game
        // manager instead and gets no Animator.
        for (auto* animal : {father, mother, racer, rival1, rival2})
            animal->add_component<eng::Animator>();
        for (int i = 0; i < 4; ++i)
            ageClips.push_back(eng::make_clip("age" + std::to_string(i), 3));

        auto& canvas = s.create("Canvas");
        welcome = hidden(s, "WelcomePanel", &canvas);
        agePanel = hidden(s, "AgePanel", &canvas);
        ageCaption = label(s, "Caption", agePanel);
        auto& captionTyper = ageCaption->game_object().add_component<texttyper>();
        captionTyper.missionbottom = ageCaption;
        ageNarration = &agePanel->add_component<eng::AudioSource>();
        ageCutscene = hidden(s, "AgeCutscene", nullptr);
        objective = hidden(s, "ObjectivePanel", &canvas);
        narration = &objective->add_component<eng::AudioSource>();
        narration->play_on_awake = true;
        objectiveText = &s.create("Mission", objective);
        auto& missionTyper = objectiveText->add_component<texttyper>();
        missionTyper.missionbottom = &objectiveText->add_component<eng::Text>();
        winPanel = hidden(s, "WinPanel", &canvas);
        winCoins = label(s, "Coins", winPanel);
        failPanel = hidden(s, "FailPanel", &canvas);
        pausePanel = hidden(s, "PausePanel", &canvas);
        gamePlay = &s.create("GamePlay", &canvas);
        coins = label(s, "Coins", gamePlay);
        clock = label(s, "Clock", gamePlay);
        ageLabel = label(s, "Age", gamePlay);
        damage = &s.create("Damage", gamePlay).add_component<eng::Slider>();
        damage->max_value = 100;
        healthIcon = hidden(s, "HealthIcon", gamePlay);
        offscreen = &s.create("OffscreenTrigger", &canvas);
        skip = hidden(s, "SkipButton", &canvas);
        countdown = hidden(s, "Countdown", &canvas);
        countdown->add_component<eng::Image>();
        countdown->add_component<eng::AudioSource>();
        auto& counter = countdown->add_component<image_counter_controller>();
        for (int i = 0; i < 4; ++i) {
            // Pictures count down while sounds count up, and the two pair by index: "count3" goes
            // with "beep0", and "count0" with "beep3".
            countdownPictures.push_back(eng::make_sprite("count" + std::to_string(3 - i)));
            countdownSounds.push_back(eng::make_clip("beep" + std::to_string(i), 0.5f));
        }
        counter.images = countdownPictures;
        counter.sounds = countdownSounds;
        minimap = &s.create("Minimap", &canvas);
        bgSound = &s.create("BgSound");
        orbit = hidden(s, "RotateCameraPlayer", nullptr);
        click = &s.create("ButtonSounds").add_component<eng::AudioSource>();
        click->clip = eng::make_clip("click", 0.25f);

        // The managers come last because their fields point at everything above. Those fields are
        // still unset while add_component runs, and are filled before the scene's first frame.
        auto& managers = s.create("Managers");
        gm = &s.create("GameManager", &managers).add_component<gamemanager_porani>();
        cm = &s.create("CutsceneManager", &managers).add_component<cutscenemanager_gamemanager>();

        gm->coinText = coins;
        gm->coinTextWinPanel = winCoins;
        gm->cutscene_script = cm;
        gm->age_text = ageLabel;
        gm->agecutsceneText = ageCaption;
        gm->timetext = clock;
        gm->minimap = minimap;
        gm->player_Health = damage;
        gm->health_Icon = healthIcon;
        gm->rino = rhino;
        gm->objectiveText = objectiveText;
        gm->agecutscene_empty = ageCutscene;
        // The three lists run in parallel: entry i of each belongs to level i, so they must be
        // filled in the same order.
        for (int i = 0; i < 10; ++i) {
            gm->final_Particles.push_back(finale[i]);
            gm->points.push_back(spawns[i]);
            gm->levels.push_back(levels[i]);
        }
        gm->_objective = objective;
        gm->_win = winPanel;
        gm->_failed = failPanel;
        gm->_pause = pausePanel;
        gm->_welcomPanel = welcome;
        gm->_gamePlay = gamePlay;
        gm->_agePanle = agePanel;
        gm->_offscrenetrigger = offscreen;
        gm->button_sounds = click;
        gm->bg_sound = bgSound;
        // Pointers to members let a loop fill the separately named clip fields. The order of the
        // list is the mapping: entry 0 is c1 and takes missions[0], named "mission1", and entry 9
        // is c10.
        eng::ClipRef gamemanager_porani::*clipFields[] = {
            &gamemanager_porani::c1, &gamemanager_porani::c2, &gamemanager_porani::c3,
            &gamemanager_porani::c4, &gamemanager_porani::c5, &gamemanager_porani::c6,
            &gamemanager_porani::c7, &gamemanager_porani::c8, &gamemanager_porani::c9,
            &gamemanager_porani::c10};
        for (int i = 0; i < 10; ++i) gm->*clipFields[i] = missions[i];
        gm->rotatecameraPlayer = orbit;
        gm->age_au = ageNarration;
        gm->allMaterials = skins;
        gm->playerSkins = skin;
        gm->audioclips = ageClips;

        // These are the very objects the game manager holds, so whatever one manager shows or
        // hides changes for the other too. The trigger is _offscrenetrigger there and
        // onscreneTrigger here.
        cm->bg_sound = bgSound;
        cm->minimap = minimap;
        cm->gamePlay = gamePlay;
        cm->onscreneTrigger = offscreen;
        cm->skip_button = skip;
        // As with the clips, position decides: cameras[0], named "Camera1", goes to camera1, and
        // cameras[9] to camera_10.
        eng::Ref<GameObject> cutscenemanager_gamemanager::*cameraFields[] = {
            &cutscenemanager_gamemanager::camera1, &cutscenemanager_gamemanager::camera2,
            &cutscenemanager_gamemanager::camera3, &cutscenemanager_gamemanager::camera4,
            &cutscenemanager_gamemanager::camera5, &cutscenemanager_gamemanager::camera6,
            &cutscenemanager_gamemanager::camera7, &cutscenemanager_gamemanager::camera8,
            &cutscenemanager_gamemanager::camera9, &cutscenemanager_gamemanager::camera_10};
        for (int i = 0; i < 10; ++i) cm->*cameraFields[i] = cameras[i];
        cm->fathertiger = father;
        cm->mothertiger = mother;
        cm->racetiger = racer;
        cm->tiger_1 = rival1;
        cm->tiger_2 = rival2;
        cm->image321 = countdown;
        // Calling an empty std::function throws, hence the check. A test has to set cast before
        // play(); inside it, all the pointers above can be used.
        if (cast) cast(s);
    }
};

}  // namespace story_test
