// Every hunted animal is the same rig (animator, navigation agent, upright body, capsule along its
// facing, death sound, health bar, blood, minimap marker) with its kind's component and editor
// values on it. The values keep the hunt fair: prey flee slower than a running cheetah (11 units a
// second) and stay within a hit's reach of one that keeps up; attackers follow faster than a walk
// but slower than a run, and die in a few hits while landing one blow every 5 s.
#include "animals.hpp"

#include "kit.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include "engine/animation.hpp"
#include "engine/audio.hpp"
#include "engine/navigation.hpp"
#include "engine/physics.hpp"
#include "engine/ui.hpp"
#include "game/openworld/Attacker_general.hpp"
#include "game/openworld/Horse_controller_general.hpp"
#include "game/openworld/Random_Runner_General.hpp"
#include "game/openworld/Runner_general.hpp"
#include "services/minimap.hpp"

namespace scenes {
namespace {

enum class Kind { Prey, Wanderer, Attacker, Dino, HorseRunner, HorseAttacker };

// One herd: its kind and name, how many, its centre and the radius they stand within.
struct Herd {
    Kind kind;
    const char* name;
    int count;
    float x, z, spread;
};

// The shipped population. The player starts at (250, 250); the nearest herd grazes 30 units off,
// beyond every flee radius, and the attackers keep to the far side of the plain.
constexpr Herd kHerds[] = {
    {Kind::Prey, "Gazelle", 6, 278, 262, 8},       {Kind::Prey, "Gazelle", 6, 120, 300, 12},
    {Kind::Prey, "Deer", 5, 330, 200, 10},         {Kind::Wanderer, "Warthog", 6, 220, 340, 25},
    {Kind::Attacker, "Hyena", 3, 300, 340, 12},    {Kind::Dino, "Raptor", 2, 420, 300, 8},
    {Kind::HorseRunner, "Zebra", 4, 170, 150, 15}, {Kind::HorseAttacker, "Buffalo", 2, 350, 400, 8},
};

struct Rig {
    eng::GameObject& o;
    eng::Slider& health;
    eng::GameObject& blood;
    eng::NavMeshAgent* agent;
};

Rig rig(eng::Scene& s, eng::GameObject& parent, const std::string& name, eng::Vec3 at, bool target,
        bool with_agent, float speed, const char* death_clip) {
    eng::GameObject& o = s.create(name, &parent);
    if (target) o.set_tag("random");
    o.transform().set_position(at);
    o.add_component<eng::Animator>();
    eng::NavMeshAgent* agent = nullptr;
    if (with_agent) {
        agent = &o.add_component<eng::NavMeshAgent>();
        agent->speed = speed;
    }
    auto& rb = o.add_component<eng::Rigidbody>();
    rb.set_mass(40);
    // The animals turn themselves (facing, ground tilt); the body only carries them.
    rb.set_constraints(eng::kFreezeRotation);
    auto& capsule = o.add_component<eng::CapsuleCollider>();
    capsule.set_radius(0.5f);
    capsule.set_direction(2);
    o.add_component<eng::AudioSource>().clip = eng::make_clip(death_clip, 1.5f);
    o.add_component<svc::MinimapMarker>().icon = target ? "prey" : "animal";
    kit::coat(o);
    auto& bar = s.create("Health", &o).add_component<eng::Slider>();
    bar.min_value = 0;
    bar.max_value = 100;
    bar.interactable = false;
    eng::GameObject& blood = kit::effect(s, "Blood", &o, kit::Fx::Blood);
    return {o, bar, blood, agent};
}

void stand(eng::Scene& s, eng::GameObject& parent, Kind kind, const std::string& name, eng::Vec3 at,
           bool story) {
    switch (kind) {
        case Kind::Prey: {
            Rig r = rig(s, parent, name, at, true, true, 7, "prey_death");
            auto& p = r.o.add_component<Runner_general>();
            p.runawayDistance = 25;
            p.Radius = 10;
            p.radiusBack = 20;
            p.array_offset = 1;
            p.damage = 40;
            p.damageRange = 4;
            p.killReward = 50;
            p.looktowardrange = 25;
            p.lookToward = 5;
            p.health = r.health;
            p.bloodParticles = r.blood;
            break;
        }
        case Kind::Wanderer: {
            Rig r = rig(s, parent, name, at, !story, true, 2, "warthog_death");
            // In the story scene its level's ground is there only while that level is shown: a
            // body moved by its agent alone, as the story's own animals are, does not fall
            // through the others.
            if (story) r.o.get_component<eng::Rigidbody>()->set_is_kinematic(true);
            auto& w = r.o.add_component<Random_Runner_General>();
            w.familyScene = story;
            w.walkSpeed = 2;
            w.runSpeed = 5;
            w.runawayDistance = 20;
            w.lookingSpeed = 5;
            w.animalRange = 8;
            w.animalRangeBack = 15;
            w.damage = 50;
            w.damageRange = 4;
            w.killReward = 30;
            w.health = r.health;
            w.bloodParticles = r.blood;
            break;
        }
        case Kind::Attacker:
        case Kind::Dino: {
            const bool dino = kind == Kind::Dino;
            Rig r = rig(s, parent, name, at, true, true, 4, dino ? "raptor_death" : "hyena_death");
            auto& a = r.o.add_component<Attacker_general>();
            a.damageToPlayer = dino ? 15 : 10;
            a.playerDamageRange = dino ? 5 : 4;
            a.attackRadius = dino ? 4 : 3;
            a.attackRadiusBack = 30;
            a.followRange = 20;
            a.followSpeed = dino ? 8 : 7;
            a.lookToward = 6;
            a.looktowardrange = 25;
            a.damage = dino ? 25 : 34;
            a.damageRangeenemy = 5;
            a.killReward = dino ? 200 : 100;
            a.health = r.health;
            a.bloodParticles = r.blood;
            if (dino) {
                a.isDino = true;
                a.startWait = 0.5f;
                a.life = 1;
                eng::GameObject& roar = kit::effect(s, "DinoEffect", &r.o, kit::Fx::Dust);
                a.dinoParticles = roar;
            }
            break;
        }
        case Kind::HorseRunner:
        case Kind::HorseAttacker: {
            const bool runs = kind == Kind::HorseRunner;
            Rig r = rig(s, parent, name, at, false, runs, 8, "horse_death");
            auto& h = r.o.add_component<Horse_controller_general>();
            h.runner = runs;
            h.attacker = !runs;
            h.damage = 25;
            h.damageRange = 4;
            h.Radius = runs ? 10 : 8;
            h.radiusBack = runs ? 20 : 14;
            h.lookSpeed = 4;
            h.terrain = s.find("Terrain");
            h.health = r.health;
            break;
        }
    }
}

int herd_total() {
    int n = 0;
    for (const Herd& h : kHerds) n += h.count;
    return n;
}

}  // namespace

int openworld_population() {
    return herd_total();
}

int populate_openworld(eng::Scene& s, eng::GameObject& parent, float (*ground_height)(float, float),
                       int total) {
    const int shipped = herd_total();
    const double scale = total > 0 ? static_cast<double>(total) / shipped : 1.0;
    // A larger crowd spreads wider, so the herds keep their density.
    const float widen = static_cast<float>(std::sqrt(scale));
    int stood = 0;
    double carry = 0;
    std::map<std::string, int> numbers;  // herds of one name count on from each other
    for (const Herd& h : kHerds) {
        carry += h.count * scale;
        const int count = static_cast<int>(std::lround(carry)) - stood;
        const float spread = std::min(h.spread * widen, 200.0f);
        for (int i = 0; i < count; ++i) {
            // Sunflower spiral: evenly spread within the herd's circle, the same every load.
            const float r = spread * std::sqrt((static_cast<float>(i) + 0.5f) / count);
            const float a = 2.39996323f * static_cast<float>(i);
            const float x = std::clamp(h.x + r * std::cos(a), 10.0f, 490.0f);
            const float z = std::clamp(h.z + r * std::sin(a), 10.0f, 490.0f);
            std::string name = h.name + std::to_string(numbers[h.name]++);
            stand(s, parent, h.kind, name, {x, ground_height(x, z) + 0.5f, z}, false);
        }
        stood += count;
    }
    return stood;
}

void story_wanderers(eng::Scene& s, eng::GameObject& parent,
                     std::initializer_list<eng::Vec3> spots) {
    int n = 0;
    for (eng::Vec3 at : spots)
        stand(s, parent, Kind::Wanderer, "Warthog" + std::to_string(n++), at, true);
}

}  // namespace scenes
