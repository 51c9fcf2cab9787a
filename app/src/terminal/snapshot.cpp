#include "app/terminal/snapshot.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <sstream>

#include "app/ad_driver.hpp"
#include "engine/animation.hpp"
#include "engine/audio.hpp"
#include "engine/rendering.hpp"
#include "services/mediation.hpp"

namespace app::term {
namespace {

using eng::GameObject;

template <class T>
T* enabled_component(const GameObject& o) {
    for (auto* c : o.get_components<T>())
        if (c->enabled()) return c;
    return nullptr;
}

bool shows(const GameObject& o) {
    return o.active_in_hierarchy() && !o.destroy_pending();
}

bool has_ui(const GameObject& o) {
    return enabled_component<eng::Text>(o) || o.get_component<eng::Button>() ||
           o.get_component<eng::EventTrigger>() || enabled_component<eng::Slider>(o) ||
           enabled_component<eng::Image>(o);
}

bool starts_with(const std::string& s, std::string_view p) {
    return s.rfind(p, 0) == 0;
}
bool ends_with(const std::string& s, std::string_view p) {
    return s.size() >= p.size() && s.compare(s.size() - p.size(), p.size(), p) == 0;
}

std::string caption(const eng::Image& i) {
    if (!i.sprite || i.sprite->name.empty()) return {};
    std::string c = "<" + i.sprite->name;
    if (i.fill_amount < 0.995f)
        c += " " +
             std::to_string(static_cast<int>(std::lround(std::max(0.f, i.fill_amount) * 100))) +
             "%";
    return c + ">";
}

bool dark(const eng::Color& c) {
    return c.a < 0.1f || 0.3f * c.r + 0.6f * c.g + 0.1f * c.b < 0.25f;
}

// A label with no letters in it (a count, a clock, a percentage) says nothing on its own, so it is
// shown after its object's name: "Coin: 0", "Clock: 00:00". The scenes name such labels after what
// they count, with "Text" at the end now and then.
std::string labelled(const GameObject& o, const std::string& text) {
    if (std::any_of(text.begin(), text.end(),
                    [](char c) { return std::isalpha(static_cast<unsigned char>(c)); }))
        return text;
    std::string name = o.name();
    if (ends_with(name, "Text") && name.size() > 4) name.resize(name.size() - 4);
    return name + ": " + text;
}

std::string own_label(const GameObject& o) {
    if (auto* t = enabled_component<eng::Text>(o); t && !t->text.empty()) return t->text;
    if (auto* i = enabled_component<eng::Image>(o)) {
        std::string c = caption(*i);
        if (!c.empty()) return c;
    }
    return o.name();
}

std::string number(float v) {
    std::ostringstream s;
    s << (std::abs(v - std::round(v)) < 1e-4f ? std::round(v) : v);
    return s.str();
}

// What a control carries on it: the texts and image captions of its active children.
void collect_marks(const GameObject& o, std::vector<std::string>& marks) {
    for (auto* c : o.children()) {
        if (!shows(*c)) continue;
        if (auto* t = enabled_component<eng::Text>(*c); t && !t->text.empty())
            marks.push_back(t->text);
        else if (auto* i = enabled_component<eng::Image>(*c)) {
            std::string cap = caption(*i);
            if (!cap.empty()) marks.push_back(cap);
        }
        collect_marks(*c, marks);
    }
}

// The player and the animals live in the world: a meter or a label they carry is drawn with them
// on the map, not as a panel.
bool creature(const GameObject& o) {
    return o.compare_tag("Animal") || o.compare_tag("random") || o.compare_tag("race") ||
           (enabled_component<eng::Animator>(o) && !o.get_component<eng::Camera>());
}

void read_ui(const GameObject& o, Panel& panel) {
    if (!shows(o) || creature(o)) return;
    if (auto* b = o.get_component<eng::Button>()) {
        Item it{Item::Kind::Button, own_label(o)};
        it.clickable = b->accepts_click();
        it.button = b;
        if (auto* i = enabled_component<eng::Image>(o)) it.dim = dark(i->color);
        collect_marks(o, it.marks);
        panel.items.push_back(std::move(it));
        return;
    }
    if (auto* t = o.get_component<eng::EventTrigger>()) {
        Item it{Item::Kind::Hold, own_label(o)};
        it.clickable = t->accepts_pointer();
        it.trigger = t;
        // The scenes name their hold-to-attack control after what it does.
        std::string lower = o.name() + " " + it.label;
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        it.attack = lower.find("attack") != std::string::npos;
        collect_marks(o, it.marks);
        panel.items.push_back(std::move(it));
        return;
    }
    if (auto* s = enabled_component<eng::Slider>(o)) {
        Item it{Item::Kind::Slider, o.name()};
        const float span = s->max_value - s->min_value;
        it.fraction = span > 0 ? std::clamp((s->value() - s->min_value) / span, 0.f, 1.f) : 0.f;
        it.value = number(s->value()) + "/" + number(s->max_value);
        panel.items.push_back(std::move(it));
    } else if (auto* t = enabled_component<eng::Text>(o); t && !t->text.empty()) {
        panel.items.push_back({Item::Kind::Text, labelled(o, t->text)});
    } else if (auto* i = enabled_component<eng::Image>(o)) {
        std::string cap = caption(*i);
        if (!cap.empty()) {
            Item it{Item::Kind::Image, cap};
            it.dim = dark(i->color);
            panel.items.push_back(std::move(it));
        }
    }
    for (auto* c : o.children()) read_ui(*c, panel);
}

bool subtree_has_ui(const GameObject& o) {
    if (!shows(o) || creature(o)) return false;
    if (has_ui(o)) return true;
    return std::any_of(o.children().begin(), o.children().end(),
                       [](const GameObject* c) { return subtree_has_ui(*c); });
}

std::string panel_title(const GameObject& o) {
    std::string t = o.name();
    t.erase(0, t.find_first_not_of('_'));
    return t.empty() ? o.name() : t;
}

// Panels are the children of the scene's roots (a root's own UI is a panel of its own), the way
// the scenes hang their panels under a canvas. An object under a panel belongs to that panel.
void read_panels(const eng::Scene& s, std::vector<Panel>& out) {
    for (auto* root : s.roots()) {
        if (!shows(*root) || !subtree_has_ui(*root)) continue;
        if (has_ui(*root)) {
            Panel p{panel_title(*root)};
            read_ui(*root, p);
            if (!p.items.empty()) out.push_back(std::move(p));
            continue;
        }
        for (auto* child : root->children()) {
            if (!subtree_has_ui(*child)) continue;
            Panel p{panel_title(*child)};
            read_ui(*child, p);
            if (!p.items.empty()) out.push_back(std::move(p));
        }
    }
}

glm::vec2 flat(const eng::Vec3& v) {
    return {v.x, v.z};
}

std::optional<float> health_of(const GameObject& o) {
    if (auto* s = o.get_component_in_children<eng::Slider>()) {
        const float span = s->max_value - s->min_value;
        if (span > 0) return std::clamp((s->value() - s->min_value) / span, 0.f, 1.f);
    }
    return std::nullopt;
}

// A pool or a rock has no size of its own here: its scale says how big it is, and an unscaled one
// gets a size that reads well on the map.
float footprint(const GameObject& o, float fallback) {
    const eng::Vec3 s = o.transform().lossy_scale();
    const float r = 0.5f * std::max(std::abs(s.x), std::abs(s.z));
    return r > 1.0f ? r : fallback;
}

void read_world(eng::Engine& engine, World& w) {
    const GameObject* player = engine.find_with_tag("Animal");
    const eng::Camera* camera = eng::Camera::shown();
    w.shown = player || camera;
    if (!w.shown) return;
    if (player) {
        w.has_player = true;
        w.player = flat(player->transform().position());
        w.player_heading = flat(player->transform().forward());
        w.centre = w.player;
    } else {
        w.centre = flat(camera->transform().position());
    }
    if (camera) w.camera_forward = camera->transform().forward();

    auto visit = [&](const GameObject* root, const GameObject* zones, auto& self,
                     const GameObject& o) -> void {
        if (!shows(o) || &o == player || (has_ui(o) && !creature(o))) return;
        const bool in_zones = zones != nullptr;
        if (!o.get_component<eng::Camera>()) {
            Mark m;
            m.position = flat(o.transform().position());
            m.name = o.name();
            bool mark = true;
            if (o.compare_tag("water")) {
                m.kind = Mark::Kind::Water;
                m.radius = footprint(o, 12);
            } else if (o.compare_tag("Stone")) {
                w.ground = true;
                mark = false;
            } else if (creature(o)) {
                m.kind = Mark::Kind::Animal;
                m.breed = o.compare_tag("race")     ? Mark::Breed::Racer
                          : o.compare_tag("random") ? Mark::Breed::Wanderer
                                                    : Mark::Breed::Animated;
                m.health = health_of(o);
            } else if (starts_with(o.name(), "Rock") && o.children().empty()) {
                m.kind = Mark::Kind::Rock;
                m.radius = footprint(o, 3);
            } else if (o.name() == "Goal") {
                m.kind = Mark::Kind::Goal;
            } else if (starts_with(o.name(), "Checkpoint") && o.children().empty()) {
                m.kind = Mark::Kind::Checkpoint;
            } else if (o.parent() && ends_with(o.parent()->name(), "Path")) {
                m.kind = Mark::Kind::Path;
            } else if (in_zones && o.children().empty() && &o != root) {
                m.kind = Mark::Kind::Zone;
            } else {
                mark = false;
            }
            if (mark) {
                const bool animal = m.kind == Mark::Kind::Animal;
                w.marks.push_back(std::move(m));
                if (animal) return;  // its parts are not drawn apart
            }
        }
        for (auto* c : o.children()) self(root, zones, self, *c);
    };
    auto scan = [&](const eng::Scene* s) {
        if (!s) return;
        for (auto* r : s->roots()) {
            // The scenes hang their offer zones under a root of that name.
            const GameObject* zones = r->name() == "Zones" ? r : nullptr;
            visit(r, zones, visit, *r);
        }
    };
    scan(engine.active_scene());
    scan(&engine.persistent_scene());
}

std::string ad_kind(svc::AdFormat f) {
    switch (f) {
        case svc::AdFormat::Interstitial:
            return "Interstitial ad";
        case svc::AdFormat::Rewarded:
            return "Rewarded video";
        case svc::AdFormat::AppOpen:
            return "App-open ad";
        case svc::AdFormat::Banner:
            return "Banner";
        case svc::AdFormat::MRec:
            return "Medium rectangle";
    }
    return "Ad";
}

}  // namespace

const char* network_name(eng::Reachability r) {
    switch (r) {
        case eng::Reachability::NotReachable:
            return "none";
        case eng::Reachability::ReachableViaCarrier:
            return "carrier";
        case eng::Reachability::ReachableViaLocalNetwork:
            return "local";
    }
    return "?";
}

Snapshot read_snapshot(eng::Engine& engine) {
    Snapshot s;
    if (auto* scene = engine.active_scene()) s.scene = scene->name();
    s.network = engine.device().reachability();
    s.paused = engine.time_scale() == 0;
    if (auto* scene = engine.active_scene()) read_panels(*scene, s.panels);
    read_panels(engine.persistent_scene(), s.panels);
    read_world(engine, s.world);

    for (auto* a : engine.find_objects_of_type<eng::AudioSource>()) {
        if (!a->is_active_and_enabled()) continue;
        for (auto& name : a->sounding())
            if (std::find(s.sounds.begin(), s.sounds.end(), name) == s.sounds.end())
                s.sounds.push_back(name);
    }
    s.sound_paused = eng::Audio::paused();

    if (auto* sdk = engine.module<svc::MediationSdk>()) {
        if (auto shown = sdk->shown_ad())
            s.ad = ShownAd{ad_kind(shown->format), shown->network_name, shown->rewarded()};
    }
    if (!s.ad)
        if (auto* driver = ad_driver(engine); driver && driver->ad_shown())
            s.ad = ShownAd{"Full-screen ad", "", false};
    return s;
}

}  // namespace app::term
