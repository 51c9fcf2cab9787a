#pragma once
// The terminal front end on ncurses: reads keys without waiting, shows the composed screen at most
// 30 times a second and only the cells that changed, follows resizes, and gives the terminal back
// as it found it on exit, on Ctrl-C and on a crash signal. Error lines the game writes while the
// screen is up are held back and printed once it is gone.
#include <memory>

#include "app/frontend.hpp"

namespace app::term {

std::unique_ptr<Frontend> make_curses_frontend(bool watch_only);

}  // namespace app::term
