#pragma once
// Where the panels go, which key clicks which button, and which letter marks which animal: the
// decisions of the terminal front end that need no terminal.
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "app/terminal/grid.hpp"

namespace app::term {

// Places boxes of the given sizes (columns x rows) in columns: each column is filled from the top,
// a box that does not fit under the last one starts the next column, and the columns run from the
// area's left edge rightwards, or from its right edge leftwards when a map takes the rest of the
// screen. A box larger than the area is cut to it. Once the columns run out, the remaining boxes
// start again from the first column and cover what is there: panels later in the scene draw over
// earlier ones, as they do on a real screen, so nothing on show is ever left out.
// Boxes keep clear of the `keep_clear` rects (the ads on show) by moving down below them, as long
// as that takes no more columns than placing them without; otherwise the ads cover them.
std::vector<Rect> layout_boxes(const std::vector<glm::ivec2>& sizes, Rect area, bool from_right,
                               const std::vector<Rect>& keep_clear = {});

// The keys buttons are given, in order: digits first, then letters the game's own controls leave
// free (WASD, F, N, P and Q are taken, and so are their capitals).
std::string_view hot_key_chars();

// The keys of the buttons on screen. A key a player has seen must not move under their finger, so
// a button keeps its key for as long as it stays on screen, clickable or not (a panel that covers
// it for a while does not take its key away). A button that wants a key and has none takes the
// first letter of its label that is free, else the first free key of hot_key_chars(); once keys
// run out it has none (Tab and Enter still reach it). Buttons come newest panel first, so the
// panel that just opened gets the first pick.
class HotKeyBook {
  public:
    struct Button {
        const void* id;  // the button, for as long as it lives
        std::string_view label;
        bool wants_key;  // it takes clicks now
    };
    // One key per button (0 for none). Buttons missing from `on_screen` lose their keys.
    std::vector<char> deal(const std::vector<Button>& on_screen);
    void forget() { keys_.clear(); }

  private:
    std::map<const void*, char> keys_;
};

// Letters for animals on the map: one per name, so copies of one animal share it, and distinct
// between names as long as letters last. A name gets the first of its own letters that is free,
// else the first free letter of the alphabet, else '?'. Kept until forget(), so an animal keeps
// its letter while others come and go.
class LetterBook {
  public:
    char letter_for(const std::string& name);
    void forget() { letters_.clear(); }

  private:
    std::map<std::string, char> letters_;
};

}  // namespace app::term
