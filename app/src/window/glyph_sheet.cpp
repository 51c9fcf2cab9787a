/*
 * Emits one textured quad per character from a glyph grid, inside the caller's glBegin(GL_QUADS)
 * with its texture and colour already set.
 */
#include "app/window/glyph_sheet.hpp"

#include <SDL_opengl.h>

namespace app::win {

void glyph_quad(char c, float x, float y, float w, float h) {
    // The grid's first and last cells, and characters outside it, emit no vertices.
    if (c <= kFirstGlyph || c >= kFirstGlyph + kGlyphColumns * kGlyphRows - 1) return;
    const int g = c - kFirstGlyph;
    const float tw = 1.0f / kGlyphColumns, th = 1.0f / kGlyphRows;
    const float u = static_cast<float>(g % kGlyphColumns) * tw;
    const float v = static_cast<float>(g / kGlyphColumns) * th;
    glTexCoord2f(u, v);
    glVertex2f(x, y);
    glTexCoord2f(u + tw, v);
    glVertex2f(x + w, y);
    glTexCoord2f(u + tw, v + th);
    glVertex2f(x + w, y + h);
    glTexCoord2f(u, v + th);
    glVertex2f(x, y + h);
}

void glyph_text(std::string_view text, float x, float y, float cell_w, float cell_h) {
    for (char c : text) {
        glyph_quad(c, x, y, cell_w, cell_h);
        // Advances even when no quad was emitted, so skipped characters still take a cell.
        x += cell_w;
    }
}

}  // namespace app::win
