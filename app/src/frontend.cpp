#include "app/frontend.hpp"

#include "app/terminal/curses_frontend.hpp"

namespace app {

std::unique_ptr<Frontend> make_frontend(FrontendMode mode) {
    return term::make_curses_frontend(mode == FrontendMode::Watch);
}

}  // namespace app
