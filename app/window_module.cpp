// The window front end as a module: the executable loads this only when it opens a window, so a
// headless, script or terminal run never maps SDL, OpenGL or espeak.
#include "app/window_module.hpp"
#include "app/window/window_frontend.hpp"

extern "C" app::Frontend* cheetah_make_window_frontend(const app::FrontendChoice* choice) {
    return app::win::make_window_frontend(*choice).release();
}
