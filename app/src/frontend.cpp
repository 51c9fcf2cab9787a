#include "app/frontend.hpp"

#include <cstdlib>

#include "app/terminal/curses_frontend.hpp"
#include "app/window/window_frontend.hpp"

namespace app {

bool display_available() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"})
        if (const char* v = std::getenv(name); v && *v) return true;
    return false;
}

std::unique_ptr<Frontend> make_frontend(const FrontendChoice& choice) {
    const bool window =
        choice.screen == Screen::Window || (choice.screen == Screen::Auto && display_available());
    if (window) return win::make_window_frontend(choice);
    return term::make_curses_frontend(choice.mode == FrontendMode::Watch);
}

}  // namespace app
