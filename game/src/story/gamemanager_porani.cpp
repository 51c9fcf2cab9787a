/*
 * Runs one story level from set-up to its win or failure. The number stored under "nowlevel" picks
 * a row of the level table; start shows that level's object, and Objective fills in the panels and
 * holds time at 0 until a button starts play. From then on update counts game time and ends the
 * level on the time limit, on a full health meter or on the rhino's going, while other endings
 * come in through Level_Win and Level_Failed. Whichever of win_started_ and failed_ is set first
 * shuts out the other outcome. The end panels' buttons then store a level number and load a scene,
 * whose start reads it back.
 */
#include "game/story/gamemanager_porani.hpp"

#include <array>
#include <charconv>
#include <cmath>

#include "engine/format.hpp"
#include "engine/log.hpp"
#include "engine/time.hpp"
#include "game/coins.hpp"
#include "game/openworld/Random_Runner_General.hpp"
#include "game/show.hpp"
#include "game/skins.hpp"
#include "game/story/cutscenemanager_gamemanager.hpp"
#include "game/story/rinocontroller.hpp"
#include "game/story/story_prey.hpp"
#include "game/story/texttyper.hpp"

namespace {

// The panel a level opens with decides when its clock starts. Welcome starts time with its own
// button, while the objective is still to be read; Age leads on to the objective with time still
// at 0; Objective opens directly and starts time when confirmed.
enum class Opening { Welcome, Age, Objective };

// One row per story level: what the set-up gives the level before its first panel shows.
struct LevelRow {
    // Limit in game seconds: update fails the level once startTime reaches it, so 420 allows seven
    // minutes of unpaused play.
    float leveltime;
    const char* age;
    Opening opens;
    const char* caption;  // age panel only
    int age_clip;         // index into audioclips, age panel only
    const char* mission;
    // The clips belong to the manager in the scene and the table is a constant, so a row names the
    // member and Objective reads it from its own instance.
    eng::ClipRef gamemanager_porani::*narration;
};

using gm = gamemanager_porani;
// A row's position is the level number kept in the store. Moving or inserting a row changes what a
// stored number means and puts kRhinoLevel and the scene lists levels, points and final_Particles
// out of step. A row too few still compiles: it is filled with null pointers.
const std::array<LevelRow, gm::kLevelCount> kLevels{{
    {420, "4mon", Opening::Welcome, "", -1, "Collect all check points and eat got", &gm::c1},
    {420, "6mon", Opening::Age, "After 2 months", 0,
     "Follow your parents cheetah and go to your cave", &gm::c2},
    {420, "9mon", Opening::Age, "After 3 months", 1, "Kill Sheap to explore your hunting skills",
     &gm::c3},
    {39, "9mon", Opening::Objective, "", -1, "Race with other cheetah", &gm::c4},
    {420, "1.1year", Opening::Age, "After 4 months", 2, "Find your partner and make family",
     &gm::c5},
    {420, "1.7year", Opening::Age, "After 6 months", 3,
     "Save your family from wild animal's attack", &gm::c6},
    {420, "1.7year", Opening::Objective, "", -1, "Lead your family to your cave", &gm::c7},
    {600, "1.7year", Opening::Objective, "", -1, "Hunt wild animals in jungle to feed your herd",
     &gm::c8},
    {27.6f, "2year", Opening::Age, "After 3 months", 1,
     "Beat other cheetah to maintain your territory", &gm::c9},
    {600, "2year", Opening::Objective, "", -1, "Hunt 4 wild pigs to feed your family", &gm::c10},
}};

// Counted from 0, so this is the sixth row. It must follow that row if the table is reordered, as
// both the health icon and the win by the rhino's going depend on it.
constexpr int kRhinoLevel = 5;

// Scene lists are checked before they are indexed: a short list skips the step.
template <class T>
T at(const std::vector<T>& list, int i) {
    // An index of -1, which stands for no clip in the table and for a bad number from
    // stored_level, gives an empty T just as one past the end does.
    return i >= 0 && static_cast<std::size_t>(i) < list.size() ? list[i] : T{};
}

// Only sets the text, so Objective calls it before it shows the panel that holds the typer.
void give_typer(const eng::Ref<eng::GameObject>& o, const char* text) {
    if (!o) return;
    if (auto* typer = o->get_component<texttyper>()) typer->Txt = text;
}

// Writes the shortest text that reads back as the same float: 1.0f gives "1", where std::to_string
// would give "1.000000". The longest such text fits well within 32 characters, and to_chars adds
// no terminator, so the string ends at r.ptr.
std::string number(float v) {
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

template <class T>
void gather(std::vector<eng::Ref<T>>& list) {
    // Gathering can be asked for again by name; without the clear each animal would be listed
    // twice and take two blows from one press.
    list.clear();
    for (const auto& found : eng::find_refs<T>()) list.push_back(found);
}

// Animals destroyed since the lists were gathered read null and are passed over.
template <class T>
void strike(const std::vector<eng::Ref<T>>& list, bool check) {
    for (const auto& animal : list)
        if (animal) animal->checkbool(check);
}

// Switches the camera component alone, so the object and whatever else it carries stay active.
void set_camera(const eng::Ref<eng::GameObject>& o, bool on) {
    if (!o) return;
    if (auto* camera = o->get_component<eng::Camera>()) camera->set_enabled(on);
}

eng::Preferences& prefs() {
    return eng::prefs();
}

}  // namespace

// Reads the store at each call and keeps no copy. The answer therefore changes as soon as Next or
// Home_Win stores another level, even though the finished level is still standing in the scene.
int gamemanager_porani::stored_level() {
    int n = prefs().get_int("nowlevel", 0);
    return n >= 0 && n < kLevelCount ? n : -1;
}

// The view points into string literals of the table, so it stays valid for the whole run; a level
// outside the story gets an empty text.
std::string_view gamemanager_porani::mission_text(int level) {
    return level >= 0 && level < kLevelCount ? kLevels[level].mission : "";
}

void gamemanager_porani::awake() {
    // A manager that wakes while instance is already set leaves it alone, so the prey keep
    // reporting to the earlier one.
    if (!instance) instance = this;
    mediation = eng::find_ref<Ads_Manager>();
    auto& e = eng::Engine::current();
    player = eng::find_tagged("Animal");
    mainCamera = eng::find_tagged("MainCamera");
    // Fetched once here so that Attack_Sounds can put in a new clip before it shows the sound
    // object.
    tiger_source = tiger_sound ? tiger_sound->get_component<eng::AudioSource>() : nullptr;
    e.device().set_cursor_lock(eng::CursorLock::None);
    e.device().set_cursor_visible(true);
}

void gamemanager_porani::start() {
    wear_chosen_skin();
    // No writer stores a level outside the story, so one there means a damaged store: play the
    // first level and store it, so every reader of the scene agrees on what is played.
    if (stored_level() < 0) {
        eng::log::warn("Stored level " + std::to_string(prefs().get_int("nowlevel", 0)) +
                       " is not a story level; playing level 0.");
        prefs().set_int("nowlevel", 0);
    }
    show(at(levels, stored_level()), true);
    Objective();
}

void gamemanager_porani::wear_chosen_skin() {
    if (!playerSkins || allMaterials.empty()) return;
    // The empty list was turned away above because no index chosen_skin could return would be
    // valid for it.
    playerSkins->set_material(allMaterials[chosen_skin(allMaterials.size(), "the story's")]);
}

// Prepares the level behind its opening panels. From here update puts the time scale back to 0
// whenever something raises it, until setup_hold_ is cleared by a button that starts play or
// leaves the scene, or by the end of the level.
void gamemanager_porani::Objective() {
    eng::Time::set_time_scale(0);
    setup_hold_ = true;
    const int n = stored_level();
    if (n >= 0) {
        const LevelRow& row = kLevels[n];
        if (n == 0) eng::log::info("Here" + std::string(20, '.'));
        leveltime = row.leveltime;
        panels_off();
        if (age_text) age_text->text = row.age;
        give_typer(objectiveText, row.mission);
        // The narration is set for every kind of opening, before the objective panel is shown: at
        // once below, or later by the welcome or age panel's button.
        if (_objective)
            if (auto* narration = _objective->get_component<eng::AudioSource>())
                narration->clip = this->*row.narration;
        switch (row.opens) {
            case Opening::Welcome:
                show(_welcomPanel, true);
                break;
            case Opening::Objective:
                show(_objective, true);
                break;
            case Opening::Age:
                if (age_au) age_au->clip = at(audioclips, row.age_clip);
                if (agecutsceneText) give_typer(&agecutsceneText->game_object(), row.caption);
                show(_agePanle, true);
                show(agecutscene_empty, true);
                break;
        }
        if (n == kRhinoLevel) show(health_Icon, true);
    }
    Spwanpoint_Player();
    AnimalForAttacks();
}

void gamemanager_porani::panels_off() {
    show(_offscrenetrigger, false);
    show(_gamePlay, false);
}

void gamemanager_porani::panels_on() {
    show(_offscrenetrigger, true);
    show(_gamePlay, true);
}

// Moves the player to the level's own point. With no player or no point the player stays where the
// scene put it.
void gamemanager_porani::Spwanpoint_Player() {
    auto point = at(points, stored_level());
    if (player && point) {
        player->transform().set_position(point->transform().position());
        player->transform().set_rotation(point->transform().rotation());
    }
    // Time stops even when nobody was moved. A call by name outside the set-up must start time
    // again itself, as setup_hold_ is not touched here.
    eng::Time::set_time_scale(0);
}

void gamemanager_porani::OK_WelcomPanle() {
    play_button_sound();
    show(_welcomPanel, false);
    show(_objective, true);
    // Must be cleared along with the change of scale: left true, the next update would set the
    // scale back to 0.
    setup_hold_ = false;
    eng::Time::set_time_scale(1);
}

// Leaves the time scale and setup_hold_ as they are, so the level stays held until OK_Objective.
void gamemanager_porani::OK_AgeCutScene() {
    play_button_sound();
    show(agecutscene_empty, false);
    show(_agePanle, false);
    show(_objective, true);
}

void gamemanager_porani::OK_Objective() {
    play_button_sound();
    show(_objective, false);
    if (cutscene_script) cutscene_script->CameraManagers();
    setup_hold_ = false;
    eng::Time::set_time_scale(1);
}

// Takes a snapshot: an animal that appears later gets no blow until this runs again. Each list
// bears the name of its element type and hides that type inside the members, so gather works out T
// from its argument.
void gamemanager_porani::AnimalForAttacks() {
    gather(sheep_controller_3);
    gather(sheep_controller_8);
    gather(cattle_controller);
    gather(cattle_controller_2);
    gather(horse_mover);
    gather(pig_controller);
    gather(rinocontroller);
    gather(Random_Runner_General);
}

// Hands the blow to every listed animal and leaves the choice to them. checkbool does nothing on a
// release and tests its own distance on a press, so one press can fell several animals that stand
// close together.
void gamemanager_porani::AttackController(bool check) {
    strike(sheep_controller_3, check);
    strike(sheep_controller_8, check);
    strike(cattle_controller, check);
    strike(cattle_controller_2, check);
    strike(horse_mover, check);
    strike(pig_controller, check);
    strike(rinocontroller, check);
    // The wanderers take the blow on a press and on a release alike, each by its own gate, when
    // their own flag is on (a parent hidden or not).
    for (const auto& wanderer : Random_Runner_General)
        if (wanderer && wanderer->game_object().active_self()) wanderer->DamageApply();
}

void gamemanager_porani::goat_cutscene() {
    start_routine("got", got());
}

// Real time, as the win it comes with starts at the same moment and pauses nothing before it.
eng::Routine gamemanager_porani::got() {
    // sheep_controller_3 starts this together with Level_Win(6). At time scale 1 the scene takes
    // over after 2.5 s and the win panel comes at 6.3 s, which leaves it about 3.8 s on screen.
    co_await eng::wait_real_seconds(2.5);
    set_camera(mainCamera, false);
    show(goatCutscene, true);
    show(player, false);
    panels_off();
    show(minimap, false);
}

// ---------------------------------------------------------------- the run

void gamemanager_porani::update() {
    // A level that has ended, or whose scene is being left, holds nothing.
    if (setup_hold_ && level_ended()) setup_hold_ = false;
    if (setup_hold_ && eng::Time::time_scale() != 0) {
        // The level waits for its opening panels. An ad that closes meanwhile sets the game
        // running (the menu's interstitial outlives the menu and closes over this scene, an
        // app-open ad closes on a return to the game); without this a race's clock ran out behind a
        // panel the player had not yet confirmed.
        eng::Time::set_time_scale(0);
    }
    if (coinText) coinText->text = std::to_string(prefs().get_int("Coins", 0));
    // Despite its name this is the time played so far. It grows by game time, so a pause does not
    // use up the level's limit.
    startTime += eng::Time::delta();
    if (timetext) timetext->text = FormatTime(startTime);

    // The flags time, health and level6 let each ending fire once. The order matters when two fall
    // in one frame: if the limit is reached just as the rhino goes, the failure comes first, and
    // the win started a frame later is refused because failed_ is set.
    if (!win_started_ && startTime >= leveltime && !time) {
        time = true;
        Level_Failed();
    } else if (!win_started_ && player_Health && player_Health->value() >= 100 && !health) {
        health = true;
        Level_Failed();
    } else if (!win_started_ && prefs().get_int("nowlevel", 0) == kRhinoLevel && rino &&
               !rino->active_in_hierarchy() && !level6) {
        // Not once a win has begun: Home on the partner's win panel stores the rhino's level in
        // the frame before the menu loads, while the rhino's own level stands hidden.
        level6 = true;
        start_routine("win", win(1));
    }
}

std::string gamemanager_porani::FormatTime(float timeInSeconds) {
    const int minutes = static_cast<int>(std::floor(timeInSeconds / 60));
    const int seconds = static_cast<int>(std::floor(std::fmod(timeInSeconds, 60.0f)));
    return eng::format_clock(minutes, seconds);
}

void gamemanager_porani::Level_Failed() {
    // update makes this test itself; here it covers calls by name that arrive while a win is still
    // waiting to show its panel.
    if (win_started_) {
        eng::log::info("The level is already won; the failure is ignored.");
        return;
    }
    failed_ = true;
    show(minimap, false);
    show(bg_sound, false);
    eng::Time::set_time_scale(0);
    show(_failed, true);
}

// The panel comes 0.3 s plus the given time after the start, so win(1) shows it after 1.3 s. Both
// waits run on game time and stand still during a pause. The parameter hides the member flag of
// the same name.
eng::Routine gamemanager_porani::win(float time) {
    if (win_started_) {
        eng::log::info("The level is already won; another win is ignored.");
        co_return;
    }
    if (failed_) {
        eng::log::info("The level has failed; the win is ignored.");
        co_return;
    }
    // Set before the first wait, so a second win or a failure that arrives during the waits is
    // refused and the 100 coins are paid once.
    win_started_ = true;
    show(minimap, false);
    show(_gamePlay, false);
    eng::log::info(number(eng::Time::time_scale()));
    show(rotatecameraPlayer, true);
    show(bg_sound, false);

    co_await eng::wait_seconds(0.3);
    show(at(final_Particles, stored_level()), false);

    co_await eng::wait_seconds(time);
    const int coins = add_coins(100);
    if (coinTextWinPanel) coinTextWinPanel->text = std::to_string(coins);
    show(_win, true);
    win_shown_ = true;
    eng::Time::set_time_scale(0);
}

// The way in for the prey and for calls by name. It can be called at any moment, as win itself
// refuses a level that is already decided.
void gamemanager_porani::Level_Win(float time) {
    start_routine("win", win(time));
}

void gamemanager_porani::store_next_level() {
    const int n = prefs().get_int("nowlevel", 0);
    // The last level leads back to the first, so the stored number stays inside the table.
    prefs().set_int("nowlevel", n >= kLevelCount - 1 ? 0 : n + 1);
}

// Time is left at 0 from the win panel: the level that loads is held at 0 by its own Objective
// until its panels are confirmed.
void gamemanager_porani::Next() {
    play_button_sound();
    store_next_level();
    auto& e = eng::Engine::current();
    // The levels share one scene, so loading it again with the new number stored is what brings up
    // the next level.
    eng::load_scene(e.active_scene()->name());
}

// The stored number keeps its value, so the reloaded scene sets up the same level from its opening
// panel.
void gamemanager_porani::Restart() {
    play_button_sound();
    setup_hold_ = false;
    eng::Time::set_time_scale(1);
    prefs().set_int("nowlevel", prefs().get_int("nowlevel", 0));
    auto& e = eng::Engine::current();
    eng::load_scene(e.active_scene()->name());
}

void gamemanager_porani::Home_Failed() {
    go_home(false);
}

void gamemanager_porani::Home_Win() {
    go_home(true);
}

// The menu stands right before the story in the build order.
void gamemanager_porani::go_home(bool next_level) {
    // Nothing waits for the ad or asks whether one was shown; the menu is loaded either way.
    Interstial_AD();
    show(minimap, false);
    play_button_sound();
    // update can still run before the scene changes, and with the hold in place it would stop time
    // again.
    setup_hold_ = false;
    eng::Time::set_time_scale(1);
    // A win moves the story on before the menu loads, while leaving from a failed level keeps the
    // number so the same level can be tried again.
    if (next_level)
        store_next_level();
    else
        prefs().set_int("nowlevel", prefs().get_int("nowlevel", 0));
    auto& e = eng::Engine::current();
    eng::load_scene(e.active_scene()->build_index() - 1);
}

void gamemanager_porani::Pause() {
    show(bg_sound, false);
    show(minimap, false);
    play_button_sound();
    eng::Time::set_time_scale(0);
    show(_pause, true);
}

// Undoes Pause step by step, so anything Pause hides has to be shown again here.
void gamemanager_porani::Resume() {
    show(bg_sound, true);
    show(minimap, true);
    play_button_sound();
    // If the level is still waiting for its opening panels, update sets this back to 0 in its next
    // run.
    eng::Time::set_time_scale(1);
    show(_pause, false);
}

void gamemanager_porani::Button_Sounds_Play() {
    play_button_sound();
}

void gamemanager_porani::Interstial_AD() {
    if (mediation && eng::Engine::current().device().online()) mediation->ShowInterstitial();
}

void gamemanager_porani::play_button_sound() {
    if (button_sounds) button_sounds->play();
}

// Ties names to methods for calls made by string, such as invoke("nointernetof", 2.0). A method
// called that way needs a row with exactly the same spelling. The table is built at the first call
// and shared by all instances.
const eng::MethodTable& gamemanager_porani::methods() const {
    static const auto t = eng::MethodTable::of<gamemanager_porani>({
        {"Objective", &gamemanager_porani::Objective},
        {"panels_off", &gamemanager_porani::panels_off},
        {"panels_on", &gamemanager_porani::panels_on},
        {"Spwanpoint_Player", &gamemanager_porani::Spwanpoint_Player},
        {"OK_WelcomPanle", &gamemanager_porani::OK_WelcomPanle},
        {"OK_AgeCutScene", &gamemanager_porani::OK_AgeCutScene},
        {"OK_Objective", &gamemanager_porani::OK_Objective},
        {"AnimalForAttacks", &gamemanager_porani::AnimalForAttacks},
        {"Level_Failed", &gamemanager_porani::Level_Failed},
        {"Level_Win", &gamemanager_porani::Level_Win},
        {"Next", &gamemanager_porani::Next},
        {"Restart", &gamemanager_porani::Restart},
        {"Home_Failed", &gamemanager_porani::Home_Failed},
        {"Home_Win", &gamemanager_porani::Home_Win},
        {"Pause", &gamemanager_porani::Pause},
        {"Resume", &gamemanager_porani::Resume},
        {"Button_Sounds_Play", &gamemanager_porani::Button_Sounds_Play},
        {"Interstial_AD", &gamemanager_porani::Interstial_AD},
        {"AttackController", &gamemanager_porani::attack_binding},
        {"goat_cutscene", &gamemanager_porani::goat_cutscene},
        {"OpenWorldPanel", &gamemanager_porani::OpenWorldPanel},
        {"crossopenWorld", &gamemanager_porani::crossopenWorld},
        {"mode_openword_rewarder", &gamemanager_porani::mode_openword_rewarder},
        {"mode_openword", &gamemanager_porani::mode_openword},
        {"CoinsPanelOn", &gamemanager_porani::CoinsPanelOn},
        {"crossCoinsPanel", &gamemanager_porani::crossCoinsPanel},
        {"pilecoinsRewarded", &gamemanager_porani::pilecoinsRewarded},
        {"pilecoins", &gamemanager_porani::pilecoins},
        {"EnableCoinCollider", &gamemanager_porani::EnableCoinCollider},
        {"ShowRewardedCoins", &gamemanager_porani::ShowRewardedCoins},
        {"coins_100", &gamemanager_porani::coins_100},
        {"nointernetof", &gamemanager_porani::nointernetof},
        {"CheckPointsParticlesON", &gamemanager_porani::CheckPointsParticlesON},
        {"checkpointparticlesoff", &gamemanager_porani::checkpointparticlesoff},
        {"Attack_Sounds", &gamemanager_porani::Attack_Sounds},
        {"Tiger_Textures", &gamemanager_porani::Tiger_Textures},
        {"modepanel_off", &gamemanager_porani::modepanel_off},
    });
    return t;
}
