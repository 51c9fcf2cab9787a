/*
 * Gives the story's animals a shared kill test and lets constant rows set how each kind differs. A
 * blow from the manager reaches checkbool, which measures the distance, sets the die flag and
 * starts the routine that hides or destroys the animal. Runners follow their waypoints while the
 * player is near, and cattle turn on the player instead. The jungle prey and the pigs use
 * on_disable to notice that an animal has gone and ask the manager for the win; the goat asks from
 * its update.
 */
#include "game/story/story_prey.hpp"

#include <string>

#include "engine/log.hpp"
#include "engine/math.hpp"
#include "engine/time.hpp"
#include "game/show.hpp"
#include "game/story/gamemanager_porani.hpp"
#include "services/minimap.hpp"

namespace {

// Any finite distance is below infinity, so a horse needs no closer approach: it runs whenever the
// player is within 20.
constexpr float kNoStartTest = std::numeric_limits<float>::infinity();

// kill radius, death wait, destroy wait, removes marker, refuses early hits
const PreyKind kCattle{8, 2, 0, true, true};
const PreyKind kCattle2{8, 3, 0, false, true};
const PreyKind kHorse{6, 3, 0, true, false};
// The one kind with a destroy wait: it is removed from the scene 3 + 5 = 8 s after the blow, where
// the others are only hidden.
const PreyKind kRandomHorse{2.75f, 3, 5, false, false};
const PreyKind kPig{5.5f, 2, 0, true, false};
const PreyKind kGoat{5, 2, 0, false, true};
const PreyKind kSheep{5, 3.5f, 0, true, true};

// stand beyond, start within, speed, latches
const RunnerKind kHorseRun{20, kNoStartTest, 9, false};
const RunnerKind kSheepRun{25, 25, 5, false};
// The latch keeps a goat going once started. With the player at 30 a running goat runs on until
// the distance passes 50, but a standing one waits until it drops below 20.
const RunnerKind kGoatRun{50, 20, 10, true};

// face within, calm beyond
const CattleKind kCattleFacing{4.5f, 6};
// Between the two distances the attack flag keeps its last value, so an animal with the player at
// about 8 does not flicker between attack and calm.
const CattleKind kCattle2Facing{8, 15};

constexpr float kEarlyHitWindow = 3;

// An empty reference counts as gone, so a partner that was never assigned does not hold back the
// win.
bool active(const eng::Ref<eng::GameObject>& o) {
    return o && o->active_in_hierarchy();
}

void remove_marker(const eng::GameObject& o) {
    if (auto* marker = o.get_component<svc::MinimapMarker>()) marker->remove_marker();
}

// Empty until the manager's awake has set instance.
eng::Ref<eng::GameObject> manager_orbit() {
    auto gm = gamemanager_porani::instance;
    return gm ? gm->rotatecameraPlayer : nullptr;
}

// The jungle hunt: when one of its three prey goes, the level is won if the other two are gone
// as well.
void jungle_hunt_gone(const char* log_word, bool level8, const eng::Ref<eng::GameObject>& partner_a,
                      const eng::Ref<eng::GameObject>& partner_b,
                      const eng::Ref<eng::GameObject>& player,
                      const eng::Ref<eng::GameObject>& rotatecameraPlayer) {
    eng::log::info(log_word);
    // Each prey passes the other two as partners, so only the last to go gets past this test.
    if (!level8 || active(partner_a) || active(partner_b)) return;
    if (active(player)) show(rotatecameraPlayer, true);
    if (auto gm = gamemanager_porani::instance) gm->Level_Win(3);
}

// The cattle's turn on a near player, told once for both kinds.
void face_player(eng::Transform& self, eng::Animator* animator, const eng::GameObject& player,
                 const CattleKind& kind, bool may_face) {
    const float d = eng::distance(player.transform().position(), self.position());
    if (d < kind.face_within && may_face) {
        self.look_at(player.transform().position());
        if (animator) animator->set_bool("attack", true);
    }
    if (d > kind.calm_beyond && animator) animator->set_bool("attack", false);
}

}  // namespace

// ---------------------------------------------------------------- the kill test

void story_prey::find_player() {
    player = eng::find_tagged("Animal");
    au = get_component<eng::AudioSource>();
}

// The player must be set: callers test it first, as it is used here without a check.
float story_prey::player_distance() const {
    return eng::distance(player->transform().position(), transform().position());
}

void story_prey::checkbool(bool check) {
    if (!check || !player || !game_object().alive()) return;
    // As the field is never written, this refuses hits only in the game's first 3 s.
    if (kind_.refuses_early_hits && eng::Time::time() - lastDamageTime < kEarlyHitWindow) return;
    if (player_distance() >= kind_.kill_radius) return;
    // Without an animator there is no die flag, blood or on_struck, but after_strike and the death
    // routine still follow.
    if (auto* animator = get_component<eng::Animator>()) {
        animator->set_bool("die", true);
        show(blood, true);
        if (kind_.removes_marker) remove_marker(game_object());
        on_struck();
    }
    after_strike();
    // The remains of an animal already gone take the blow and start nothing.
    if (game_object().active_in_hierarchy()) start_routine("destroy", destroy());
}

eng::Routine story_prey::destroy() {
    if (au) au->play();
    co_await eng::wait_seconds(kind_.death_wait);
    if (kind_.destroy_wait > 0) {
        co_await eng::wait_seconds(kind_.destroy_wait);
        eng::destroy(game_object());
    } else {
        // Hiding is what sets off on_disable, so the death wait also delays the moment the hunt
        // counts this animal.
        game_object().set_active(false);
    }
}

// ---------------------------------------------------------------- runners

void story_runner::start() {
    path_walk::place(transform(), waypoints.get(), currentwaypoint);
}

// The animator's die flag is the record of death here, so a runner without an animator does not
// count as dying.
bool story_runner::dying() const {
    auto* animator = get_component<eng::Animator>();
    return animator && animator->get_bool("die");
}

void story_runner::update() {
    if (!player) return;
    if (before_walk()) return;
    const float d = player_distance();
    // The order of the tests matters: waypoints->end is read only after stranded has answered
    // false.
    const bool stands =
        path_walk::stranded(game_object(), waypoints.get(), currentwaypoint, logged_stranded_) ||
        waypoints->end || d > run_.stand_beyond || dying();
    if (stands) {
        moveSpeed = 0;
        path_walk::set_run(game_object(), false);
        // Dropping the latch means a goat that has stopped needs the player within 20 again before
        // it runs.
        set_latch(false);
        return;
    }
    if (!(player_distance() < run_.start_within || (run_.latches && latched()))) return;
    moveSpeed = run_.speed;
    set_latch(true);
    path_walk::set_run(game_object(), true);
    path_walk::step(transform(), *waypoints, currentwaypoint, moveSpeed);
}

// ---------------------------------------------------------------- the kinds

cattle_controller::cattle_controller() : story_prey(kCattle) {}

void cattle_controller::start() {
    find_player();
    animator = get_component<eng::Animator>();
    rotatecameraPlayer = manager_orbit();
}

void cattle_controller::update() {
    if (player) face_player(transform(), animator.get(), *player, kCattleFacing, true);
}

void cattle_controller::on_disable() {
    jungle_hunt_gone("disable", level8, horse8, sheep8, player, rotatecameraPlayer);
}

cattle_controller_2::cattle_controller_2() : story_prey(kCattle2) {}

void cattle_controller_2::start() {
    find_player();
    animator = get_component<eng::Animator>();
}

void cattle_controller_2::update() {
    // Once die is set this kind no longer turns or starts an attack; the first kind passes true
    // and goes on turning until it is hidden.
    if (player) face_player(transform(), animator.get(), *player, kCattle2Facing, !die);
}

horse_mover::horse_mover() : story_runner(kHorse, kHorseRun) {}

// Done in awake so that the runner's own start stays in use and places the horse on its path.
void horse_mover::awake() {
    find_player();
    rotatecameraPlayer = manager_orbit();
}

void horse_mover::on_disable() {
    jungle_hunt_gone("diable", level8, sheep8, cattle8, player, rotatecameraPlayer);
}

horse_mover_random::horse_mover_random() : story_runner(kRandomHorse, kHorseRun) {}

pig_controller::pig_controller() : story_prey(kPig) {}

void pig_controller::on_disable() {
    ++count;
    eng::log::info(std::to_string(count));
    // Tests for exactly four, so a pig that goes later does not ask for the win again.
    if (count == 4) invoke("Win", 1.5);
}

void pig_controller::Win() {
    if (auto gm = gamemanager_porani::instance) gm->Level_Win(1);
    cancel_invoke("Win");
}

const eng::MethodTable& pig_controller::methods() const {
    static const auto t = eng::MethodTable::of<pig_controller>({{"Win", &pig_controller::Win}});
    return t;
}

sheep_controller_3::sheep_controller_3() : story_runner(kGoat, kGoatRun) {}

void sheep_controller_3::start() {
    find_player();
    // This start replaces the runner's, so it has to call it for the goat to be placed on its
    // path.
    story_runner::start();
}

// Returning true skips the walk for that frame. The win flag is cleared before the manager is
// called, so the cutscene and the win are asked for once.
bool sheep_controller_3::before_walk() {
    if (!win) return false;
    singleTime = false;
    win = false;
    if (auto gm = gamemanager_porani::instance) {
        gm->goat_cutscene();
        gm->Level_Win(6);
    }
    return true;
}

sheep_controller_8::sheep_controller_8() : story_runner(kSheep, kSheepRun) {}

void sheep_controller_8::start() {
    find_player();
    rotatecameraPlayer = manager_orbit();
    story_runner::start();
}

// Runs 3.5 s after a fatal blow, the sheep's death wait. If the sheep is the last of the three,
// Level_Win(3) adds 3.3 s, so the panel comes about 6.8 s after the blow.
void sheep_controller_8::on_disable() {
    jungle_hunt_gone("disable", level8, horse8, cattle8, player, rotatecameraPlayer);
}
