/*
 * Ends the levels. An object tagged "race" that reaches the goal fails the level, while the
 * animal's arrival asks for the win directly or first plays an ending chosen by the stored level;
 * level_8 is a second way in, used by the hunt. The flag ending_started_ lets only one ending
 * begin, and the endings check after each wait that the level is still open. Apart from this, one
 * class wins once four pigs are gone and another circles a camera around the player.
 */
#include "game/story/final_trigger.hpp"

#include "engine/animation.hpp"
#include "engine/log.hpp"
#include "engine/physics.hpp"
#include "engine/rendering.hpp"
#include "engine/time.hpp"
#include "game/show.hpp"
#include "game/story/gamemanager_porani.hpp"
#include "game/story/waypoints.hpp"

namespace {

constexpr int kFirstLevel = 0, kParentsLevel = 1, kFirstRace = 3, kPartnerLevel = 4, kCaveLevel = 6,
              kSecondRace = 8;
// Used where the win follows the goal directly; the endings with a cutscene pass 1 instead, as
// they have already waited.
constexpr float kGoalWinDelay = 8;

void set_camera(const eng::Ref<eng::GameObject>& o, bool on) {
    if (!o) return;
    if (auto* camera = o->get_component<eng::Camera>()) camera->set_enabled(on);
}

void hide_first_child(const eng::GameObject& o) {
    if (!o.children().empty()) o.children().front()->set_active(false);
}

void place_like(const eng::Ref<eng::GameObject>& o, const eng::Ref<eng::GameObject>& at) {
    // Both objects are needed; if either is missing, the first one stays where it is.
    if (!o || !at) return;
    o->transform().set_position(at->transform().position());
    o->transform().set_rotation(at->transform().rotation());
}

// Whether an ending may go on: once the win panel (another way of winning came first, as the
// jungle hunt's prey may) or the fail panel is up, the ending stops where it is, so it never plays
// over an end panel. A win it starts after another has begun is ignored by the manager.
bool level_still_open() {
    auto gm = gamemanager_porani::instance;
    // Without a manager this is false, so an ending stops at its first check.
    return gm && !gm->level_closed();
}

void start_win(float delay) {
    if (auto gm = gamemanager_porani::instance) gm->Level_Win(delay);
}

}  // namespace

void final_trigger::start() {
    if (!instance) instance = this;
    player = eng::find_tagged("Animal");
    au = get_component<eng::AudioSource>();
}

void final_trigger::stop_racer(const eng::Ref<eng::GameObject>& racer) {
    if (!racer) return;
    // The followers and the animator are turned off as well as the object, so a racer made active
    // again would still stand still.
    for (auto* follower : racer->get_components<path_follower>()) follower->set_enabled(false);
    if (auto* animator = racer->get_component<eng::Animator>()) animator->set_enabled(false);
    racer->set_active(false);
}

void final_trigger::on_trigger_enter(eng::Collider& other) {
    auto gm = gamemanager_porani::instance;
    const eng::GameObject& who = other.game_object();
    if (who.compare_tag("race") && gm) gm->Level_Failed();
    // Tested before the sound and the particles, so entering again after an ending has begun does
    // not replay them.
    if (!who.compare_tag("Animal") || ending_started_) return;
    if (au) au->play();
    if (gm) show(gm->winParticles, true);
    // Stored levels count from zero, so level 4 runs level5 and level 6 runs level7. A level
    // without a case, such as 2, gets the sound and the particles but no win from here.
    switch (gamemanager_porani::stored_level()) {
        case kFirstLevel:
        case kParentsLevel:
            ending_started_ = true;
            start_win(kGoalWinDelay);
            break;
        case kFirstRace:
            ending_started_ = true;
            stop_racer(racetiger);
            if (gm) gm->time = true;
            start_win(kGoalWinDelay);
            break;
        case kPartnerLevel:
            ending_started_ = true;
            start_routine("level5", level5());
            break;
        case kCaveLevel:
            ending_started_ = true;
            start_routine("level7", level7());
            break;
        case kSecondRace:
            ending_started_ = true;
            stop_racer(tiger1);
            stop_racer(tiger2);
            if (gm) gm->time = true;
            start_win(kGoalWinDelay);
            break;
        default:
            break;
    }
}

void final_trigger::level_8() {
    if (ending_started_ || !level_still_open()) {
        eng::log::info("The level is over; the eating ending does not start.");
        return;
    }
    ending_started_ = true;
    // The goal may be inactive during the hunt, and it has to be active to run the routine. The
    // flag is already set, so an animal standing in the trigger cannot start a second ending.
    game_object().set_active(true);
    start_routine("level8", level8());
}

// The endings wait in real time, so a pause does not hold them; the win that follows waits in
// game time.
eng::Routine final_trigger::level5() {
    // Counted from the start, the fade shows at 2.5 s, lifts at 4.31 s, shows again at 7.31 s and
    // gives way to the cave scene at 8.31 s; the win is asked for at 16.81 s.
    co_await eng::wait_real_seconds(2.5);
    if (!level_still_open()) co_return;
    show(fadePanel, true);
    co_await eng::wait_real_seconds(1.8);
    if (!level_still_open()) co_return;
    // The moves and the camera change happen while the fade panel is up, so the jump is not seen.
    place_like(tiger, tigerPosition);
    place_like(heart, heartPosition);
    if (heart)
        if (auto* animator = heart->get_component<eng::Animator>()) animator->set_enabled(true);
    hide_first_child(game_object());
    set_camera(mainCamera, false);
    set_camera(camera_Size, true);
    // Lets the game go on to a later frame with the new camera before the fade lifts.
    co_await eng::wait_real_seconds(0.01);
    if (!level_still_open()) co_return;
    show(controlls, false);
    show(pointer, false);
    show(miniMap, false);
    show(fadePanel, false);
    if (tiger) hide_first_child(*tiger);
    co_await eng::wait_real_seconds(3);
    if (!level_still_open()) co_return;
    show(fadePanel, true);
    co_await eng::wait_real_seconds(1);
    if (!level_still_open()) co_return;
    show(fadePanel, false);
    show(familycaveCut, true);
    co_await eng::wait_real_seconds(8.5);
    if (!level_still_open()) co_return;
    start_win(1);
}

eng::Routine final_trigger::level7() {
    // The fade shows at 1.5 s, the cave scene starts at 2.8 s and the win is asked for at 5.3 s.
    co_await eng::wait_real_seconds(1.5);
    if (!level_still_open()) co_return;
    show(fadePanel, true);
    show(controlls, false);
    show(pointer, false);
    show(miniMap, false);
    co_await eng::wait_real_seconds(1.3);
    if (!level_still_open()) co_return;
    set_camera(mainCamera, false);
    set_camera(caveCamera, true);
    show(player, false);
    show(fadePanel, false);
    hide_first_child(game_object());
    show(cavecutscene, true);
    co_await eng::wait_real_seconds(2.5);
    if (!level_still_open()) co_return;
    start_win(1);
}

eng::Routine final_trigger::level8() {
    // The fade shows at 0.8 s, the eating scene starts at 2.8 s and the win is asked for at 5.8 s.
    co_await eng::wait_real_seconds(0.8);
    if (!level_still_open()) co_return;
    show(fadePanel, true);
    show(controlls, false);
    show(pointer, false);
    show(miniMap, false);
    co_await eng::wait_real_seconds(2);
    if (!level_still_open()) co_return;
    show(fadePanel, false);
    set_camera(mainCamera, false);
    set_camera(camera_eat_8, true);
    show(player, false);
    show(eat_cut_8, true);
    co_await eng::wait_real_seconds(3);
    if (!level_still_open()) co_return;
    start_win(1);
}

const eng::MethodTable& final_trigger::methods() const {
    static const auto t = eng::MethodTable::of<final_trigger>({
        {"level_8", &final_trigger::level_8},
    });
    return t;
}

void level10winer::update() {
    if (win) return;
    for (const auto* pig : {&pig1, &pig2, &pig3, &pig4})
        if (*pig && (*pig)->active_in_hierarchy()) return;
    // Set before the manager is looked up, so the win is tried once and not repeated on later
    // updates.
    win = true;
    if (auto gm = gamemanager_porani::instance) gm->Level_Win(1);
}

void camerarotationPlayer::on_enable() {
    if (rotateCamera) {
        // The orbit in update turns only this object, so the camera has to be its child to be
        // carried along.
        rotateCamera->set_parent(&game_object());
        rotateCamera->set_active(true);
    }
    set_camera(cmBrain, false);
}

// Scaled time: the orbit stops when the win panel pauses the game.
void camerarotationPlayer::update() {
    // Turning about the world's up axis around a standing player keeps the distance and the
    // height, and the step time makes the speed independent of the frame rate.
    if (player)
        transform().rotate_around(player->transform().position(), {0, 1, 0},
                                  rotationSpeed * eng::Time::delta());
}
