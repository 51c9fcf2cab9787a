/*
 * Makes a renderer's own material on first request, and picks the enabled camera with the greatest
 * depth.
 */
#include "engine/rendering.hpp"

#include "engine/engine.hpp"

namespace eng {

MaterialRef Renderer::material() {
    if (!own_) {
        own_ = shared_ ? std::make_shared<Material>(*shared_) : std::make_shared<Material>();
        own_->name += " (Instance)";
    }
    return own_;
}

Camera* Camera::shown() {
    Camera* best = nullptr;
    // Equal depths keep the first one found.
    for (auto* c : find_objects_of_type<Camera>())
        if (c->enabled() && (!best || c->depth > best->depth)) best = c;
    return best;
}

}  // namespace eng
