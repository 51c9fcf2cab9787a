#include "app/terminal/snapshot.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <sstream>
#include <utility>

#include "app/ad_driver.hpp"
#include "app/component_kinds.hpp"
#include "engine/animation.hpp"
#include "engine/audio.hpp"
#include "engine/physics.hpp"
#include "engine/rendering.hpp"
#include "game/story/gamemanager_porani.hpp"
#include "game/story/texttyper.hpp"
#include "services/direct_ads.hpp"
#include "services/mediation.hpp"
#include "services/minimap.hpp"

namespace app::term {
namespace {

using eng::GameObject;

// What the screen cares about on one object, found in one pass over its components. The front end
// reads every object of the scene for every frame it draws, and telling a component's kind by
// dynamic casts is what that costs most, so each component class is told once and remembered.
struct Parts {
    eng::Text* text = nullptr;  // the first enabled one, as for the others marked so
    eng::Button* button = nullptr;
    eng::EventTrigger* trigger = nullptr;
    eng::Slider* slider = nullptr;      // enabled
    eng::Image* image = nullptr;        // enabled
    eng::Animator* animator = nullptr;  // enabled
    eng::Camera* camera = nullptr;
    eng::Terrain* terrain = nullptr;    // enabled
    eng::Collider* collider = nullptr;  // enabled, not a terrain's
    eng::Caption* caption = nullptr;
    bool ui() const { return text || button || trigger || slider || image; }
};

enum class Kind : std::uint8_t {
    Other,
    Text,
    Button,
    Trigger,
    Slider,
    Image,
    Animator,
    Camera,
    Terrain,
    Collider,
    TerrainCollider,
    Caption,
};

Kind classify(const eng::Component& c) {
    if (dynamic_cast<const eng::Text*>(&c)) return Kind::Text;
    if (dynamic_cast<const eng::Button*>(&c)) return Kind::Button;
    if (dynamic_cast<const eng::EventTrigger*>(&c)) return Kind::Trigger;
    if (dynamic_cast<const eng::Slider*>(&c)) return Kind::Slider;
    if (dynamic_cast<const eng::Image*>(&c)) return Kind::Image;
    if (dynamic_cast<const eng::Animator*>(&c)) return Kind::Animator;
    if (dynamic_cast<const eng::Camera*>(&c)) return Kind::Camera;
    if (dynamic_cast<const eng::Terrain*>(&c)) return Kind::Terrain;
    if (dynamic_cast<const eng::TerrainCollider*>(&c)) return Kind::TerrainCollider;
    if (dynamic_cast<const eng::Collider*>(&c)) return Kind::Collider;
    if (dynamic_cast<const eng::Caption*>(&c)) return Kind::Caption;
    return Kind::Other;
}

Kind kind_of(const eng::Component& c) {
    return app::kind_of<Kind, classify>(c);
}

template <class T>
void take(T*& slot, eng::Component* c, bool need_enabled) {
    auto* t = static_cast<T*>(c);
    if (!slot && (!need_enabled || t->enabled())) slot = t;
}

Parts parts_of(const GameObject& o) {
    Parts p;
    for (const auto& owned : o.components()) {
        eng::Component* c = owned.get();
        switch (kind_of(*c)) {
            case Kind::Text:
                take(p.text, c, true);
                break;
            case Kind::Button:
                take(p.button, c, false);
                break;
            case Kind::Trigger:
                take(p.trigger, c, false);
                break;
            case Kind::Slider:
                take(p.slider, c, true);
                break;
            case Kind::Image:
                take(p.image, c, true);
                break;
            case Kind::Animator:
                take(p.animator, c, true);
                break;
            case Kind::Camera:
                take(p.camera, c, false);
                break;
            case Kind::Terrain:
                take(p.terrain, c, true);
                break;
            case Kind::Collider:
                take(p.collider, c, true);
                break;
            case Kind::Caption:
                if (!p.caption) p.caption = static_cast<eng::Caption*>(c);
                break;
            case Kind::TerrainCollider:
            case Kind::Other:
                break;
        }
    }
    return p;
}

bool shows(const GameObject& o) {
    return o.active_in_hierarchy() && !o.destroy_pending();
}

// The player and the animals live in the world: a meter or a label they carry is drawn with them
// on the map, not as a panel.
bool creature(const GameObject& o, const Parts& p) {
    return o.compare_tag("Animal") || o.compare_tag("random") || o.compare_tag("race") ||
           (p.animator && !p.camera);
}

bool starts_with(const std::string& s, std::string_view p) {
    return s.rfind(p, 0) == 0;
}
bool ends_with(const std::string& s, std::string_view p) {
    return s.size() >= p.size() && s.compare(s.size() - p.size(), p.size(), p) == 0;
}

// An image in words: what the scene says it shows, else its sprite's name.
std::string caption(const eng::Image& i, const eng::Caption* words) {
    std::string what = words && !words->description.empty() ? words->description
                       : i.sprite                           ? i.sprite->name
                                                            : std::string();
    if (what.empty()) return {};
    std::string c = "<" + what;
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

std::string own_label(const GameObject& o, const Parts& p) {
    if (p.text && !p.text->text.empty()) return p.text->text;
    if (p.image) {
        std::string c = caption(*p.image, p.caption);
        if (!c.empty()) return c;
    }
    return o.name();
}

std::string number(float v) {
    std::ostringstream s;
    s << (std::abs(v - std::round(v)) < 1e-4f ? std::round(v) : v);
    return s.str();
}

// The typewriter typing into this label, when one is: the label grows to its text.
const texttyper* typed_into(const GameObject& o, const eng::Text& t) {
    const auto* typer = o.get_component<texttyper>();
    return typer && typer->missionbottom == &t && !typer->Txt.empty() ? typer : nullptr;
}

// What a control carries on it: the texts and image captions of its active children. A control
// inside it (the intro's "Skip with an ad" in its Skip) is a line of its own, so it is left out.
void collect_marks(const GameObject& o, std::vector<std::string>& marks) {
    for (auto* c : o.children()) {
        if (!shows(*c)) continue;
        const Parts p = parts_of(*c);
        if (p.button || p.trigger) continue;
        if (p.text && !p.text->text.empty())
            marks.push_back(p.text->text);
        else if (p.image) {
            std::string cap = caption(*p.image, p.caption);
            if (!cap.empty()) marks.push_back(cap);
        }
        collect_marks(*c, marks);
    }
}

void read_ui(const GameObject& o, Panel& panel);

// The controls inside a control, each read as its own line after it.
void read_nested_controls(const GameObject& o, Panel& panel) {
    for (auto* c : o.children()) {
        if (!shows(*c)) continue;
        const Parts p = parts_of(*c);
        if (p.button || p.trigger)
            read_ui(*c, panel);
        else
            read_nested_controls(*c, panel);
    }
}

void read_ui(const GameObject& o, Panel& panel) {
    if (!shows(o)) return;
    const Parts p = parts_of(o);
    if (creature(o, p)) return;
    if (p.button) {
        Item it{Item::Kind::Button, own_label(o, p)};
        it.clickable = p.button->accepts_click();
        it.dead = !p.button->has_listeners();
        it.button = p.button;
        if (p.image) it.dim = dark(p.image->color);
        collect_marks(o, it.marks);
        panel.items.push_back(std::move(it));
        read_nested_controls(o, panel);
        return;
    }
    if (p.trigger) {
        Item it{Item::Kind::Hold, own_label(o, p)};
        it.clickable = p.trigger->accepts_pointer();
        it.trigger = p.trigger;
        // The scenes name their hold-to-attack control after what it does.
        std::string lower = o.name() + " " + it.label;
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        it.attack = lower.find("attack") != std::string::npos;
        collect_marks(o, it.marks);
        panel.items.push_back(std::move(it));
        read_nested_controls(o, panel);
        return;
    }
    if (p.slider) {
        // A meter is named after what it counts where the object's name says otherwise.
        Item it{Item::Kind::Slider,
                p.caption && !p.caption->title.empty() ? p.caption->title : o.name()};
        const eng::Slider& s = *p.slider;
        const float span = s.max_value - s.min_value;
        it.fraction = span > 0 ? std::clamp((s.value() - s.min_value) / span, 0.f, 1.f) : 0.f;
        it.value = number(s.value()) + "/" + number(s.max_value);
        for (float v : {s.min_value, s.max_value})
            if (std::string w = number(v) + "/" + number(s.max_value);
                w.size() > it.widest_value.size())
                it.widest_value = w;
        panel.items.push_back(std::move(it));
    } else if (const auto* map = o.get_component<svc::Minimap>(); map && map->enabled()) {
        // The picture of a minimap is what it tracks.
        Item it{Item::Kind::Minimap, "minimap"};
        for (const auto& m : map->markers())
            it.markers.push_back({{m.position.x, m.position.z}, m.icon});
        panel.items.push_back(std::move(it));
        return;  // its own picture is what it draws
    } else if (p.text && (!p.text->text.empty() || typed_into(o, *p.text))) {
        Item it{Item::Kind::Text, labelled(o, p.text->text)};
        it.text = p.text;
        if (const auto* typer = typed_into(o, *p.text)) it.final_label = typer->Txt;
        panel.items.push_back(std::move(it));
    } else if (p.image) {
        std::string cap = caption(*p.image, p.caption);
        if (!cap.empty()) {
            Item it{Item::Kind::Image, cap};
            it.dim = dark(p.image->color);
            panel.items.push_back(std::move(it));
        }
    }
    for (auto* c : o.children()) read_ui(*c, panel);
}

std::string panel_title(const GameObject& o) {
    if (const auto* c = o.get_component<eng::Caption>(); c && !c->title.empty()) return c->title;
    std::string t = o.name();
    t.erase(0, t.find_first_not_of('_'));
    return t.empty() ? o.name() : t;
}

void add_panel(const GameObject& o, std::vector<Panel>& out) {
    Panel p{panel_title(o)};
    p.object = const_cast<GameObject*>(&o);
    read_ui(o, p);
    if (!p.items.empty()) out.push_back(std::move(p));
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
// gets a size that reads well on the map. A collider, when it has one, says better.
void footprint(const GameObject& o, const Parts& p, float fallback, Mark& m) {
    const eng::Vec3 s = o.transform().lossy_scale();
    const float r = 0.5f * std::max(std::abs(s.x), std::abs(s.z));
    m.radius = r > 1.0f ? r : fallback;
    if (p.collider) {
        const eng::Aabb box = p.collider->world_shape().aabb;
        m.has_extent = true;
        m.extent_min = {box.min.x, box.min.z};
        m.extent_max = {box.max.x, box.max.z};
    }
}

// One walk over the scene for both the panels and the world. Panels are the children of the
// scene's roots (a root's own UI is a panel of its own), the way the scenes hang their panels under
// a canvas; everything under a panel belongs to it.
class Reader {
  public:
    Reader(Snapshot& s, const GameObject* player, float reach)
        : s_(s), player_(player), reach_(reach + kMarkSlack) {}

    void scene(const eng::Scene& scene) {
        for (auto* root : scene.roots()) {
            if (!shows(*root)) continue;
            const Parts p = parts_of(*root);
            if (p.ui() && !creature(*root, p)) {
                add_panel(*root, s_.panels);
                continue;
            }
            // The scenes hang their offer zones under a root of that name.
            zones_ = root->name() == "Zones" ? root : nullptr;
            world(*root, p, /*depth=*/0);
        }
    }

  private:
    // Returns whether the subtree holds UI that is not a creature's.
    bool world(const GameObject& o, const Parts& p, int depth) {
        const bool is_creature = creature(o, p);
        if (p.ui() && !is_creature) return true;
        if (&o != player_ && !p.camera) mark(o, p, is_creature);
        if (is_creature) return false;  // what it carries is drawn with it, not apart
        bool ui_below = false;
        for (auto* c : o.children()) {
            if (!shows(*c)) continue;
            const Parts cp = parts_of(*c);
            const bool has = world(*c, cp, depth + 1);
            // A panel is a root's child; one deeper belongs to its parent's panel.
            if (has && depth == 0) add_panel(*c, s_.panels);
            ui_below = ui_below || has;
        }
        return ui_below;
    }

    void mark(const GameObject& o, const Parts& p, bool is_creature) {
        World& w = s_.world;
        // Terrain is looked at however far its corner is: it spans the world.
        if (p.terrain && p.terrain->data && !p.terrain->data->empty()) {
            w.ground = true;
            w.terrain.push_back({p.terrain->data, o.transform().position()});
        }
        const glm::vec2 at = flat(o.transform().position());
        const bool near = glm::distance(at, w.centre) <= reach_;
        Mark m;
        if (o.compare_tag("Stone")) {
            w.ground = true;
            return;
        }
        if (!w.shown || (!near && o.name() != "Goal")) return;
        if (o.compare_tag("water")) {
            m.kind = Mark::Kind::Water;
            footprint(o, p, 12, m);
        } else if (is_creature) {
            m.kind = Mark::Kind::Animal;
            m.breed = o.compare_tag("race")     ? Mark::Breed::Racer
                      : o.compare_tag("random") ? Mark::Breed::Wanderer
                                                : Mark::Breed::Animated;
            m.health = health_of(o);
        } else if (starts_with(o.name(), "Rock") && o.children().empty()) {
            m.kind = Mark::Kind::Rock;
            footprint(o, p, 3, m);
        } else if (o.name() == "Goal") {
            m.kind = Mark::Kind::Goal;
        } else if (starts_with(o.name(), "Checkpoint") && o.children().empty()) {
            m.kind = Mark::Kind::Checkpoint;
        } else if (o.parent() && ends_with(o.parent()->name(), "Path")) {
            m.kind = Mark::Kind::Path;
        } else if (zones_ && &o != zones_ && o.children().empty()) {
            m.kind = Mark::Kind::Zone;
        } else {
            return;
        }
        m.position = at;
        if (m.kind == Mark::Kind::Animal) m.name = o.name();
        w.marks.push_back(std::move(m));
    }

    Snapshot& s_;
    const GameObject* player_;
    float reach_;
    const GameObject* zones_ = nullptr;
};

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

// What a player of the story mode needs and the game's own labels leave unsaid: the time limit
// beside the clock, and why a level failed.
void explain_story(eng::Engine& engine, Snapshot& s) {
    const auto* gm = engine.find_object_of_type<gamemanager_porani>();
    if (!gm) return;
    for (auto& panel : s.panels) {
        for (auto& it : panel.items)
            if (it.text && it.text == gm->timetext && gm->leveltime > 0)
                it.label += " / " + gamemanager_porani::FormatTime(gm->leveltime);
        if (panel.object && panel.object == gm->_failed && (gm->time || gm->health)) {
            Item why{Item::Kind::Text, gm->time ? "Time is up" : "Too much damage"};
            const auto at = panel.items.empty() ? panel.items.end() : panel.items.begin() + 1;
            panel.items.insert(at, std::move(why));
        }
    }
}

}  // namespace

Snapshot read_snapshot(eng::Engine& engine, float map_reach) {
    Snapshot s;
    if (auto* scene = engine.active_scene()) s.scene = scene->name();
    s.network = engine.device().reachability();
    s.paused = engine.time_scale() == 0;

    World& w = s.world;
    const GameObject* player = engine.find_with_tag("Animal");
    const eng::Camera* camera = eng::Camera::shown();
    w.shown = player || camera;
    if (player) {
        w.has_player = true;
        w.player = flat(player->transform().position());
        w.player_heading = flat(player->transform().forward());
        w.centre = w.player;
    } else if (camera) {
        w.centre = flat(camera->transform().position());
    }
    if (camera) {
        w.camera_forward = camera->transform().forward();
        w.has_camera = true;
        w.camera_position = camera->transform().position();
        w.camera_up = camera->transform().up();
        w.field_of_view = camera->field_of_view;
    }
    if (player) w.player_position = player->transform().position();

    Reader reader(s, player, map_reach);
    if (auto* scene = engine.active_scene()) reader.scene(*scene);
    reader.scene(engine.persistent_scene());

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
        if (auto* direct = engine.module<svc::DirectAdsSdk>())
            if (auto shown = direct->shown_ad())
                s.ad = ShownAd{shown->app_open ? "App-open ad" : "Interstitial ad",
                               "the direct network", false};
    if (!s.ad)
        if (auto* driver = ad_driver(engine); driver && driver->ad_shown())
            s.ad = ShownAd{"Full-screen ad", "", false};

    explain_story(engine, s);

    // What a pointer could not reach takes no key either.
    for (auto& panel : s.panels)
        for (auto& it : panel.items) {
            if (!it.clickable) continue;
            const GameObject* o = it.button    ? &it.button->game_object()
                                  : it.trigger ? &it.trigger->game_object()
                                               : nullptr;
            if (const GameObject* by = o ? eng::pointer_blocker(engine, *o) : nullptr) {
                it.clickable = false;
                it.covered_by = by->path();
            }
        }
    return s;
}

}  // namespace app::term
