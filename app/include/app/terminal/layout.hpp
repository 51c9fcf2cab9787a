#pragma once
// Where the panels go, which key clicks which button, and which letter marks which animal: the
// decisions of the terminal front end that need no terminal.
#include <map>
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
std::vector<Rect> layout_boxes(const std::vector<glm::ivec2>& sizes, Rect area, bool from_right);

// The keys buttons are given, in order: digits first, then letters the game's own controls leave
// free (WASD, F, N, P and Q are taken, and so are their capitals).
std::string_view hot_key_chars();

// One key per clickable button, in order (0 for a button that takes no clicks, or for every button
// past the last key; Tab and Enter still reach those).
std::vector<char> assign_hot_keys(const std::vector<bool>& clickable);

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
