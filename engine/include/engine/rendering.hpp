#pragma once
// Rendering state only: what would be drawn. Materials are shared assets; a renderer hands out its
// own copy of its material on the first write, as a mature engine does, so one animal's tint never
// leaks into another's. Textures are compared by identity ("the same skin").
#include <memory>
#include <string>

#include <glm/glm.hpp>

#include "engine/component.hpp"

namespace eng {

struct Texture {
    std::string name;
};
using TextureRef = std::shared_ptr<const Texture>;
inline TextureRef make_texture(std::string name) {
    return std::make_shared<Texture>(Texture{std::move(name)});
}

struct Material {
    std::string name;
    TextureRef main_texture;
    glm::vec4 color{1, 1, 1, 1};
    // Copies every property of `other` (its name stays), as the coat toggle needs.
    void copy_properties_from(const Material& other) {
        main_texture = other.main_texture;
        color = other.color;
    }
};
using MaterialRef = std::shared_ptr<Material>;
inline MaterialRef make_material(std::string name, TextureRef texture = nullptr,
                                 glm::vec4 color = {1, 1, 1, 1}) {
    return std::make_shared<Material>(Material{std::move(name), std::move(texture), color});
}

class Renderer : public Behaviour {
  public:
    MaterialRef shared_material() const { return shared_; }
    // Puts another shared material on; the renderer's own copy, if any, is dropped.
    void set_shared_material(MaterialRef m) {
        shared_ = std::move(m);
        own_.reset();
    }
    // The renderer's own material: a copy of the shared one, made on first use.
    MaterialRef material();
    void set_material(MaterialRef m) { set_shared_material(std::move(m)); }
    // The material shown now (own copy if there is one, else the shared one).
    const Material* shown_material() const { return own_ ? own_.get() : shared_.get(); }

  private:
    MaterialRef shared_;
    MaterialRef own_;
};

// A particle effect as rendering state: while it is enabled on an active object the front end
// shows `count` sprites of `color`, each `size` units across, within `radius` of the object,
// drifting `rise` units a second (negative: falling). Like a mature engine's particle system it
// plays whenever its object is shown, so the game switches an effect by showing its object.
class ParticleSystem : public Behaviour {
  public:
    glm::vec4 color{1, 1, 1, 1};
    float size = 0.25f;
    float radius = 0.5f;
    int count = 12;
    float rise = 0;
};

// The enabled camera of highest depth on an active object is the one shown.
class Camera : public Behaviour {
  public:
    float depth = 0;
    float field_of_view = 60;
    static Camera* shown();
};

}  // namespace eng
