/*
 * Makes an animal watch the player, attack within reach, chase once the player slips away and give
 * up at a distance. Each update measures the distance and runs the tests in Attack_Controller,
 * whose progress is kept in several flags rather than one state. The chase itself moves in the
 * repeated Follow_Player call, and damage runs in a routine with its own gate, so neither is tied
 * to the frame rate of the attack test.
 */
#include "game/openworld/Attacker_general.hpp"

#include "engine/engine.hpp"
#include "engine/math.hpp"
#include "engine/time.hpp"
#include "game/openworld/Gamemanager_open.hpp"
#include "game/show.hpp"

namespace {
constexpr double kFollowPeriod = 0.1;
constexpr double kWindUp = 2;
constexpr double kRest = 3;
}  // namespace

const eng::MethodTable& Attacker_general::methods() const {
    static const auto t = eng::MethodTable::of<Attacker_general>({
        {"DamageApply", &Attacker_general::DamageApply},
        {"Follow_Player", &Attacker_general::Follow_Player},
    });
    return t;
}

void Attacker_general::awake() {
    find_player();
    animator = get_component<eng::Animator>();
    rb = get_component<eng::Rigidbody>();
    fill_health();
}

void Attacker_general::start() {
    au = get_component<eng::AudioSource>();
    take_coin_image();
}

void Attacker_general::update() {
    if (fell_out()) return;
    if (scriptCalled) Attack_Controller();
}

void Attacker_general::Attack_Controller() {
    measure_distance();
    // Watch.
    if (dis < looktowardrange && looktowardbool)
        direction_manager(static_cast<float>(lookToward - lookToward / 2));
    // Attack.
    if (dis <= attackRadius) {
        // This block runs on every update within reach. Clearing check arms giving up, setting
        // moverBool arms the chase, and dinoManage lets the particles start once per approach.
        looktowardbool = false;
        set_flag("attack", true);
        check = false;
        moverBool = true;
        ApplyDamageToPlayer();
        direction_manager(static_cast<float>(lookToward));
        if (dinoManage) {
            DinoParticles();
            dinoManage = false;
        }
    }
    // Follow: only once it has attacked, from beyond a band of one unit around its reach.
    if (dis <= static_cast<float>(followRange) && dis >= attackRadius + 1 && moverBool) {
        // Cleared so that one chase registers the repeating call once. With an attackRadius of 5
        // the attack holds up to 5 and the chase starts from 6; in between, neither test passes
        // and the current behaviour goes on.
        moverBool = false;
        looktowardbool = false;
        set_flag("attack", false);
        set_flag("run", true);
        invoke_repeating("Follow_Player", kFollowPeriod, kFollowPeriod);
        // Without this the first step would count all the time since the previous chase and jump
        // too far.
        last_follow_ = eng::Time::time();
        dinoManage = true;
    }
    // Give up.
    if (dis >= attackRadiusBack && !check) {
        looktowardbool = true;
        set_flag("attack", false);
        set_flag("run", false);
        // Lets a returning player be chased again without a new attack first.
        moverBool = true;
        cancel_invoke("Follow_Player");
    }
}

void Attacker_general::direction_manager(float speed) {
    turn_toward(flat_to_player(), eng::Time::delta() * speed);
}

// Uses the distance from the last update and does not measure it itself. On reaching the player it
// cancels its own repetition; the attack test then arms the next chase.
void Attacker_general::Follow_Player() {
    direction_manager(static_cast<float>(lookToward + 50));
    if (dis <= attackRadius) {
        set_flag("attack", true);
        set_flag("run", false);
        direction_manager(static_cast<float>(lookToward));
        cancel_invoke("Follow_Player");
        return;
    }
    // The game time since the last step, not one frame's delta: the follow keeps its speed at
    // any frame rate.
    const double now = eng::Time::time();
    // With a followSpeed of 5, a step after 0.1 seconds covers 0.5 units and a late one after 0.15
    // covers 0.75.
    const auto elapsed = static_cast<float>(now - last_follow_);
    last_follow_ = now;
    if (auto* p = player.get()) {
        eng::Transform& t = transform();
        t.set_position(eng::move_towards(t.position(), p->transform().position(),
                                         static_cast<float>(followSpeed) * elapsed));
    }
}

// Called on every update within reach; the gate keeps a second wind-up from starting while one is
// under way.
void Attacker_general::ApplyDamageToPlayer() {
    if (playerDamage) start_routine("applydamagetoplayer", applydamagetoplayer());
}

// Hits come 5 seconds apart at the quickest: one lands at 2 seconds, the rest ends at 5, the next
// lands at 7. Range is tested after the wind-up, so a player who has moved away by then is spared.
// The last line must be reached for the attacker to hit again.
eng::Routine Attacker_general::applydamagetoplayer() {
    playerDamage = false;
    co_await eng::wait_seconds(kWindUp);
    // A wind-up that ends after the attacker's death lands nothing.
    if (!dying() && dis < playerDamageRange)
        if (auto* gm = Gamemanager_open::instance.get()) gm->Player_Damage(damageToPlayer);
    co_await eng::wait_seconds(kRest);
    playerDamage = true;
}

void Attacker_general::DinoParticles() {
    if (isDino && !flag("die")) start_routine("dinoparticleswait", dinoparticleswait());
}

eng::Routine Attacker_general::dinoparticleswait() {
    co_await eng::wait_seconds(startWait);
    show(dinoParticles, true);
    co_await eng::wait_seconds(life);
    show(dinoParticles, false);
    // Starts the next round while the player stays in reach. With a startWait of 1 and a life of
    // 2, the particles show from 1 to 3 seconds and again from 4 to 6.
    if (dis <= attackRadius) DinoParticles();
}

void Attacker_general::on_killed() {
    // The huge radius below also satisfies the attack test, so this flag is what keeps that block
    // from starting the particles again.
    dinoManage = false;
    // A follow under way ends at its next step.
    attackRadius = 1000;
}
