#pragma once
// The window's font as one texture: the printable ASCII characters, white on clear, 16 a row from
// the blank, each a character cell of the monospaced grid. Text in the window is drawn from it a
// textured quad per character.
#include <string_view>

namespace app::win {

inline constexpr int kGlyphColumns = 16;
inline constexpr int kGlyphRows = 6;
inline constexpr int kFirstGlyph = 32;  // the blank; the sheet ends at '~'

// Inside glBegin(GL_QUADS) with the sheet bound and texturing on: one quad for the character `c`
// with its top-left corner at (x, y), `w` x `h` pixels. Nothing for the blank or a character the
// sheet does not hold.
void glyph_quad(char c, float x, float y, float w, float h);

// The same for each character of `text`, one cell after the other from (x, y).
void glyph_text(std::string_view text, float x, float y, float cell_w, float cell_h);

}  // namespace app::win
