#include "scenes/scenes.hpp"

namespace scenes {

// Builders, one file each. A scene that is not built yet is simply absent: loading it by name
// then logs an error and changes nothing.
void register_all(eng::Engine& engine) {
    (void)engine;
}

}  // namespace scenes
