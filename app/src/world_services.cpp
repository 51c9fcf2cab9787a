// The world layer in the executable: physics and navigation join every engine before its first
// scene, and navigation meshes of large scenes build on all the machine's cores.
#include "app/hooks.hpp"
#include "engine/navigation.hpp"
#include "engine/physics.hpp"

namespace app {

void register_world_services() {
    engine_installers().push_back([](eng::Engine& engine, const RunContext&) {
        eng::PhysicsWorld::of(engine);
        eng::Navigation::of(engine).settings.threads = 0;
    });
}

}  // namespace app
