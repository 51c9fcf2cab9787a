/*
 * Switches a level between its intro and play. CameraManagers turns the main camera off and the
 * level's intro camera on, and holds the animals of some levels still; Skip_Button reverses this,
 * shows the play objects and restarts the clock of the two races. Both read the stored level when
 * called, so it must not change between them, or the wrong camera and animals would be released.
 */
#include "game/story/cutscenemanager_gamemanager.hpp"

#include <array>
#include <string>

#include "engine/animation.hpp"
#include "engine/log.hpp"
#include "engine/rendering.hpp"
#include "game/show.hpp"
#include "game/story/gamemanager_porani.hpp"
#include "game/story/waypoints.hpp"

namespace {

using cm = cutscenemanager_gamemanager;
// Indexed by the stored level, which counts from zero, so level 3 uses camera4. When kLevelCount
// grows, a camera must be added here too, as a missing entry would be a null member pointer.
const std::array<eng::Ref<eng::GameObject> cm::*, gamemanager_porani::kLevelCount> kIntroCameras{
    &cm::camera1, &cm::camera2, &cm::camera3, &cm::camera4, &cm::camera5,
    &cm::camera6, &cm::camera7, &cm::camera8, &cm::camera9, &cm::camera_10,
};

constexpr int kParentsLevel = 1;
constexpr int kFirstRace = 3;
constexpr int kSecondRace = 8;
constexpr float kFirstRaceLimit = 28;
constexpr float kSecondRaceLimit = 15.6f;

// Switches the camera component and not its object, so the object stays active and can be switched
// back later.
void set_camera(const eng::Ref<eng::GameObject>& o, bool on) {
    if (!o) return;
    if (auto* camera = o->get_component<eng::Camera>()) camera->set_enabled(on);
}

void set_animator(const eng::Ref<eng::GameObject>& o, bool on) {
    if (!o) return;
    if (auto* animator = o->get_component<eng::Animator>()) animator->set_enabled(on);
}

// Holds an animal still during the intro, or lets it go: its path follower and its animator.
void hold_still(const eng::Ref<eng::GameObject>& animal, bool still) {
    if (!animal) return;
    // An animal may carry several path followers, and one left on would keep moving it.
    for (auto* follower : animal->get_components<path_follower>()) follower->set_enabled(!still);
    set_animator(animal, !still);
}

// Sets the elapsed time to 0 together with the limit, 28 for the first race and 15.6 for the
// second, so time spent in the intro does not count.
void restart_clock(float limit) {
    if (auto manager = gamemanager_porani::instance) {
        manager->startTime = 0;
        manager->leveltime = limit;
    }
}

}  // namespace

void cutscenemanager_gamemanager::awake() {
    mainCamera = eng::find_tagged("MainCamera");
}

void cutscenemanager_gamemanager::start() {
    if (!instance) instance = this;
}

eng::Ref<eng::GameObject> cutscenemanager_gamemanager::intro_camera(int level) const {
    // An empty reference comes back for a level out of range, and set_camera and set_animator both
    // ignore it.
    if (level < 0 || level >= static_cast<int>(kIntroCameras.size())) return {};
    return this->*kIntroCameras[level];
}

void cutscenemanager_gamemanager::CameraManagers() {
    set_camera(mainCamera, false);
    show(bg_sound, true);
    show(skip_button, true);
    const int level = gamemanager_porani::stored_level();
    if (level < 0) return;
    set_camera(intro_camera(level), true);
    switch (level) {
        case kParentsLevel:
            show(onscreneTrigger, true);
            hold_still(fathertiger, true);
            hold_still(mothertiger, true);
            break;
        case kFirstRace:
            show(image321, true);
            hold_still(racetiger, true);
            break;
        case kSecondRace:
            show(image321, true);
            hold_still(tiger_1, true);
            hold_still(tiger_2, true);
            break;
        default:
            break;
    }
}

void cutscenemanager_gamemanager::Skip_Button() {
    eng::log::info("Skip Button is Called" + std::string(30, '.'));
    // Done before the level is looked at, so the main view and the play objects return even when
    // the stored level is negative.
    set_camera(mainCamera, true);
    show(gamePlay, true);
    show(onscreneTrigger, true);
    show(minimap, true);
    const int level = gamemanager_porani::stored_level();
    if (level >= 0) {
        set_camera(intro_camera(level), false);
        // The intro camera's animator is stopped too, and CameraManagers does not turn it on
        // again.
        set_animator(intro_camera(level), false);
        switch (level) {
            case kParentsLevel:
                hold_still(fathertiger, false);
                hold_still(mothertiger, false);
                break;
            case kFirstRace:
                show(image321, false);
                hold_still(racetiger, false);
                restart_clock(kFirstRaceLimit);
                break;
            case kSecondRace:
                show(image321, false);
                hold_still(tiger_1, false);
                hold_still(tiger_2, false);
                restart_clock(kSecondRaceLimit);
                break;
            default:
                break;
        }
    }
    show(skip_button, false);
}

const eng::MethodTable& cutscenemanager_gamemanager::methods() const {
    static const auto t = eng::MethodTable::of<cutscenemanager_gamemanager>({
        {"CameraManagers", &cutscenemanager_gamemanager::CameraManagers},
        {"Skip_Button", &cutscenemanager_gamemanager::Skip_Button},
    });
    return t;
}
