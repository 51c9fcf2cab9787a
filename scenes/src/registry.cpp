#include "scenes/scenes.hpp"

namespace scenes {

void build_start(eng::Scene& s);
void build_menu(eng::Scene& s);

// Builders, one file each. A scene that is not built yet is simply absent: loading it by name
// then logs an error and changes nothing.
void register_all(eng::Engine& engine) {
    engine.register_scene(kStartScene, build_start);
    engine.register_scene(kMenuScene, build_menu);
}

}  // namespace scenes
