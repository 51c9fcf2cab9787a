#include "scenes/scenes.hpp"

namespace scenes {

void build_start(eng::Scene& s);
void build_menu(eng::Scene& s);
void build_story(eng::Scene& s);
void build_openworld(eng::Scene& s);

// Builders, one file each. A scene that is not built yet is simply absent: loading it by name
// then logs an error and changes nothing. Build indices follow the order of registration:
// 0 start, 1 menu, 2 story, 3 open world.
void register_all(eng::Engine& engine) {
    engine.register_scene(kStartScene, build_start);
    engine.register_scene(kMenuScene, build_menu);
    engine.register_scene(kStoryScene, build_story);
    engine.register_scene(kOpenWorldScene, build_openworld);
}

}  // namespace scenes
