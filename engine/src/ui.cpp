#include "engine/ui.hpp"

#include <algorithm>
#include <cmath>

#include "engine/engine.hpp"

namespace eng {

bool Binding::fire() const {
    Behaviour* b = target.get();
    if (!b) return false;
    return b->call_method(method, arg);
}

void Slider::set_value(float v) {
    float lo = std::min(min_value, max_value), hi = std::max(min_value, max_value);
    if (std::isnan(v)) v = lo;
    v = std::clamp(v, lo, hi);
    if (whole_numbers) v = std::round(v);
    value_ = v;
}

void Button::add_listener(Behaviour& owner, std::function<void()> fn) {
    listeners_.push_back({Ref<Behaviour>(owner), std::move(fn)});
}

bool Button::has_listeners() const {
    return std::any_of(on_click.begin(), on_click.end(),
                       [](const Binding& b) { return static_cast<bool>(b.target); }) ||
           std::any_of(listeners_.begin(), listeners_.end(),
                       [](const Listener& l) { return l.owner && static_cast<bool>(l.fn); });
}

bool Button::accepts_click() const {
    return interactable && is_active_and_enabled();
}

bool Button::click() {
    if (!accepts_click()) return false;
    Ref<Button> self(this);
    // Copies: a handler may change the lists (or load a scene that ends this button).
    auto bindings = on_click;
    auto listeners = listeners_;
    for (const auto& b : bindings) b.fire();
    for (const auto& l : listeners)
        if (l.owner && l.fn) l.fn();
    return true;
}

bool EventTrigger::press() {
    if (!accepts_pointer()) return false;
    auto entries = pointer_down;
    for (const auto& b : entries) b.fire();
    return true;
}

bool EventTrigger::release() {
    if (!accepts_pointer()) return false;
    auto entries = pointer_up;
    for (const auto& b : entries) b.fire();
    return true;
}

namespace {

bool blocks(const GameObject& o) {
    for (const auto& c : o.components())
        if (auto* i = dynamic_cast<const Image*>(c.get()); i && i->enabled() && i->blocks_pointer)
            return true;
    return false;
}

// Walks the draw order; once `target` and its subtree are behind, the first active blocking image
// is the answer. Everything after the subtree in this order is neither the target's ancestor nor
// its descendant.
struct BlockerSearch {
    const GameObject& target;
    bool past = false;
    const GameObject* found = nullptr;

    void walk(const GameObject& o) {
        if (found || !o.active_in_hierarchy()) return;
        if (&o == &target) {
            past = true;
            return;  // its own children are part of it
        }
        if (past && blocks(o)) {
            found = &o;
            return;
        }
        for (const auto* c : o.children()) walk(*c);
    }
    void walk(const Scene& s) {
        for (const auto* r : s.roots()) walk(*r);
    }
};

}  // namespace

const GameObject* pointer_blocker(Engine& engine, const GameObject& target) {
    if (!target.active_in_hierarchy()) return nullptr;
    BlockerSearch search{target};
    // Objects kept across scenes are drawn after the whole active scene: one of them is covered
    // only by the kept ones after it.
    if (auto* scene = engine.active_scene(); scene && &target.scene() == scene) search.walk(*scene);
    if (!search.found) search.walk(engine.persistent_scene());
    return search.found;
}

}  // namespace eng
