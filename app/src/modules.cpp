#include "app/hooks.hpp"

namespace app {

void register_ads_services();
void register_world_services();

void register_modules() {
    static bool done = false;
    if (done) return;
    done = true;
    // Each service adds one line here, in the order it must be installed, e.g.
    //   register_ads_services();   // app/src/ads_services.cpp: installer, settings, ad driver
    register_ads_services();
    register_world_services();  // app/src/world_services.cpp: physics and navigation
}

}  // namespace app
