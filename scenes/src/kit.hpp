#pragma once
// Small helpers the scene builders share to lay out UI: labelled buttons, labels, images and
// panels.
#include <array>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/animation.hpp"
#include "engine/audio.hpp"
#include "engine/engine.hpp"
#include "engine/physics.hpp"
#include "engine/rendering.hpp"
#include "engine/ui.hpp"
#include "game/shell/GameStats.hpp"
#include "game/shell/fpsDisplay.hpp"
#include "game/shell/frameRates.hpp"
#include "scenes/scenes.hpp"
#include "services/animal_controller.hpp"
#include "services/minimap.hpp"

namespace scenes::kit {

inline eng::Text& label(eng::Scene& s, std::string name, eng::GameObject& parent,
                        std::string text) {
    auto& t = s.create(std::move(name), &parent).add_component<eng::Text>();
    t.text = std::move(text);
    return t;
}

inline eng::Image& image(eng::Scene& s, std::string name, eng::GameObject& parent,
                         const char* sprite) {
    auto& i = s.create(std::move(name), &parent).add_component<eng::Image>();
    i.sprite = eng::make_sprite(sprite);
    return i;
}

// A button whose own label reads `text`; wire it with `wire`, or leave it for later behaviour.
inline eng::Button& button(eng::Scene& s, std::string name, eng::GameObject& parent,
                           std::string text) {
    eng::GameObject& o = s.create(std::move(name), &parent);
    o.add_component<eng::Text>().text = std::move(text);
    return o.add_component<eng::Button>();
}

inline eng::Button& wire(eng::Button& b, eng::Behaviour& target, std::string method,
                         eng::Arg arg = {}) {
    b.on_click.push_back({eng::Ref<eng::Behaviour>(&target), std::move(method), std::move(arg)});
    return b;
}

// A button that also switches objects off, as a notice's close button does: the scene's own
// wiring, like a binding, tied to the button so it is never called once the button is gone.
inline eng::Button& hides(eng::Button& b, std::initializer_list<eng::GameObject*> objects) {
    std::vector<eng::Ref<eng::GameObject>> refs;
    for (auto* o : objects) refs.emplace_back(*o);
    b.add_listener(b, [refs] {
        for (const auto& r : refs)
            if (r) r->set_active(false);
    });
    return b;
}

// A button that also switches an object on, as the button that opens a dialog does.
inline eng::Button& shows(eng::Button& b, eng::GameObject& object) {
    b.add_listener(b, [r = eng::Ref<eng::GameObject>(object)] {
        if (r) r->set_active(true);
    });
    return b;
}

// A panel object; hidden panels are switched off before the scene goes live.
inline eng::GameObject& panel(eng::Scene& s, std::string name, eng::GameObject& parent,
                              bool shown) {
    eng::GameObject& o = s.create(std::move(name), &parent);
    if (!shown) o.set_active(false);
    return o;
}

// How a panel or an image reads on a screen without pictures, by its path under the canvas: the
// heading shown for a panel, the words shown for an image, and whether the panel is a dialog over
// the game with a backdrop that takes the pointer for everything drawn under it.
struct Look {
    std::string_view path;
    std::string_view title = {};
    std::string_view description = {};
    bool backdrop = false;
};

inline void dress(eng::GameObject& canvas, std::initializer_list<Look> looks) {
    for (const Look& l : looks) {
        eng::Transform* t = canvas.transform().find(l.path);
        if (!t) throw std::logic_error("no " + std::string(l.path) + " under " + canvas.name());
        eng::GameObject& o = t->game_object();
        if (!l.title.empty() || !l.description.empty()) {
            auto& c = o.add_component<eng::Caption>();
            c.title = l.title;
            c.description = l.description;
        }
        if (l.backdrop) {
            auto* image = o.get_component<eng::Image>();
            if (!image) image = &o.add_component<eng::Image>();
            image->blocks_pointer = true;
        }
    }
}

// An object of its own holding one sound, so a manager can start and stop it by showing the object.
inline eng::AudioSource& sound(eng::Scene& s, std::string name, eng::GameObject* parent,
                               const std::string& clip, float length) {
    auto& a = s.create(std::move(name), parent).add_component<eng::AudioSource>();
    a.clip = eng::make_clip(clip, length);
    return a;
}

// The diagnostic overlays, hidden under the canvas at scenes::kOverlaysPath: the smoothed frame
// time, the frame rate and what the front end drew of the last frame. The terminal's overlays key
// shows them.
inline eng::GameObject& diagnostic_overlays(eng::Scene& s, eng::GameObject& canvas) {
    eng::GameObject& o = panel(s, "Overlays", canvas, false);
    o.add_component<GameStats>();
    o.add_component<fpsDisplay>();
    eng::Text& rate = label(s, "FrameRate", o, "");
    rate.game_object().add_component<frameRates>().fpsText = rate;
    return o;
}

// Each kind of animal's coat, by the first letters of its name ("Gazelle3"): the texture that
// names its pattern and the colour the material tints it. The story's cheetahs wear the first
// skin's coat untinted.
struct Coat {
    std::string_view animal;
    const char* texture;
    glm::vec4 color;
};

inline constexpr Coat kCoats[] = {
    {"Gazelle", "gazelle", {0.82f, 0.6f, 0.36f, 1}},  {"Deer", "deer", {0.6f, 0.4f, 0.24f, 1}},
    {"Warthog", "warthog", {0.45f, 0.37f, 0.33f, 1}}, {"Hyena", "hyena", {0.72f, 0.64f, 0.46f, 1}},
    {"Raptor", "raptor", {0.36f, 0.52f, 0.3f, 1}},    {"Zebra", "zebra", {0.95f, 0.95f, 0.95f, 1}},
    {"Buffalo", "buffalo", {0.28f, 0.22f, 0.2f, 1}},  {"Cattle", "cattle", {0.9f, 0.88f, 0.84f, 1}},
    {"Goat", "goat", {0.85f, 0.82f, 0.76f, 1}},       {"Sheep", "sheep", {0.92f, 0.9f, 0.86f, 1}},
    {"Pig", "pig", {0.9f, 0.66f, 0.62f, 1}},          {"Horse", "horse", {0.55f, 0.36f, 0.22f, 1}},
    {"WildHorse", "horse", {0.42f, 0.3f, 0.2f, 1}},   {"Rhino", "rhino", {0.55f, 0.55f, 0.56f, 1}},
    {"Father", "cheetah_golden", {1, 1, 1, 1}},       {"Mother", "cheetah_golden", {1, 1, 1, 1}},
    {"Partner", "cheetah_golden", {1, 1, 1, 1}},      {"Member", "cheetah_golden", {1, 1, 1, 1}},
    {"Cub", "cheetah_golden", {1, 1, 1, 1}},          {"RaceTiger", "cheetah_golden", {1, 1, 1, 1}},
    {"Rival", "cheetah_golden", {1, 1, 1, 1}},
};

// Puts the coat of its kind on an animal, when the table has one.
inline void coat(eng::GameObject& animal) {
    for (const Coat& c : kCoats)
        if (animal.name().starts_with(c.animal)) {
            animal.add_component<eng::Renderer>().set_shared_material(
                eng::make_material(c.texture, eng::make_texture(c.texture), c.color));
            return;
        }
}

// The looks of the game's effects by kind: what an effect object shows while the game has it on.
enum class Fx { Blood, Dust, Fire, Glow, Spikes, Splash, Sparkle };

struct FxLook {
    Fx kind;
    glm::vec4 color;
    float size, radius;
    int count;
    float rise;
};

inline constexpr FxLook kFxLooks[] = {
    {Fx::Blood, {0.8f, 0.02f, 0.02f, 1}, 0.4f, 1.0f, 16, 0.8f},
    {Fx::Dust, {0.72f, 0.62f, 0.45f, 0.8f}, 0.5f, 1.2f, 12, 0.4f},
    {Fx::Fire, {1.0f, 0.45f, 0.05f, 1}, 0.45f, 1.0f, 16, 1.2f},
    {Fx::Glow, {1.0f, 0.85f, 0.3f, 0.7f}, 0.7f, 1.4f, 8, 0.3f},
    {Fx::Spikes, {0.85f, 0.85f, 0.9f, 1}, 0.3f, 1.5f, 12, 0},
    {Fx::Splash, {0.6f, 0.8f, 1.0f, 0.85f}, 0.3f, 1.0f, 14, 0.8f},
    {Fx::Sparkle, {1.0f, 0.9f, 0.2f, 1}, 0.3f, 1.2f, 10, 0.6f},
};

inline eng::ParticleSystem& particles(eng::GameObject& o, Fx kind) {
    auto& p = o.add_component<eng::ParticleSystem>();
    for (const FxLook& l : kFxLooks)
        if (l.kind == kind) {
            p.color = l.color;
            p.size = l.size;
            p.radius = l.radius;
            p.count = l.count;
            p.rise = l.rise;
        }
    return p;
}

// An effect object under `parent`, hidden until the game shows it.
inline eng::GameObject& effect(eng::Scene& s, std::string name, eng::GameObject* parent, Fx kind) {
    eng::GameObject& o = s.create(std::move(name), parent);
    particles(o, kind);
    o.set_active(false);
    return o;
}

struct PlayerRig {
    eng::GameObject& player;
    eng::Renderer& body;
};

// The player's cheetah at `position`: tagged "Animal", an upright body with its capsule along its
// facing, moved by the character controller and marked on the minimap, its "Body" child wearing
// `skin`; and the main camera, which follows it.
inline PlayerRig cheetah_player(eng::Scene& s, const eng::MaterialRef& skin, eng::Vec3 position) {
    eng::GameObject& player = s.create("Player");
    player.set_tag("Animal");
    player.transform().set_position(position);
    auto& rb = player.add_component<eng::Rigidbody>();
    rb.set_mass(60);
    rb.set_constraints(eng::kFreezeRotation);
    auto& capsule = player.add_component<eng::CapsuleCollider>();
    capsule.set_radius(0.5f);
    capsule.set_direction(2);  // a cheetah lies along its facing
    player.add_component<eng::Animator>();
    // The controller keeps the animator's "State" and "Mode".
    player.add_component<svc::AnimalController>();
    player.add_component<svc::MinimapMarker>().icon = "player";
    auto& body = s.create("Body", &player).add_component<eng::Renderer>();
    body.set_shared_material(skin);

    eng::GameObject& camera = s.create("MainCamera");
    camera.set_tag("MainCamera");
    camera.add_component<eng::Camera>();
    camera.add_component<svc::FollowCamera>().target = &player;
    return {player, body};
}

// The six character skins in the menu's order (the index stored in "Player"). Every scene that
// dresses a cheetah takes its list from here, so the lists keep one order and one texture per skin.
inline std::vector<eng::MaterialRef> skin_materials() {
    static const std::array<eng::TextureRef, 6> textures = {
        eng::make_texture("cheetah_golden"), eng::make_texture("cheetah_snow"),
        eng::make_texture("cheetah_king"),   eng::make_texture("cheetah_dusk"),
        eng::make_texture("cheetah_ember"),  eng::make_texture("cheetah_shadow"),
    };
    std::vector<eng::MaterialRef> out;
    for (const auto& t : textures) out.push_back(eng::make_material(t->name, t));
    return out;
}

}  // namespace scenes::kit
