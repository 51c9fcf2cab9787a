#include "engine/ui.hpp"

#include <algorithm>
#include <cmath>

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

}  // namespace eng
