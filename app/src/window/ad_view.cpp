#include "app/window/ad_view.hpp"

#include <SDL_opengl.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "app/window/glyph_sheet.hpp"

namespace app::win {
namespace {

struct Colour {
    float r, g, b;
};

constexpr Colour kAmber{0.96f, 0.76f, 0.18f};  // an ad view's face
constexpr Colour kAmberEdge{0.55f, 0.38f, 0.05f};
constexpr Colour kInk{0.12f, 0.08f, 0.03f};
constexpr Colour kAdScreen{0.22f, 0.08f, 0.3f};  // a full-screen ad
constexpr Colour kAdText{0.97f, 0.93f, 1.0f};
// The full-screen ad's controls, by what they do: close, watch to the end, fail.
constexpr Colour kCloseFace{0.92f, 0.92f, 0.92f};
constexpr Colour kWatchFace{0.3f, 0.72f, 0.36f};
constexpr Colour kFailFace{0.4f, 0.36f, 0.44f};

// Vertices handed to OpenGL by this file, for the render statistics.
std::int64_t vertices = 0;

void rect(const PixelRect& r, Colour c) {
    vertices += 4;
    glColor3f(c.r, c.g, c.b);
    const float x0 = float(r.x), y0 = float(r.y), x1 = float(r.right()), y1 = float(r.bottom());
    glVertex2f(x0, y0);
    glVertex2f(x1, y0);
    glVertex2f(x1, y1);
    glVertex2f(x0, y1);
}

// A face with an edge two pixels wide.
void framed(const PixelRect& r, Colour face, Colour edge) {
    rect(r, edge);
    if (r.w > 4 && r.h > 4) rect({r.x + 2, r.y + 2, r.w - 4, r.h - 4}, face);
}

// Text centred on the row `y`, cut to what fits `r`.
void centred(const std::string& text, const PixelRect& r, int y, Colour c, int cell_w, int cell_h) {
    const int fits = std::max(0, r.w / cell_w - 1);
    const std::string shown = text.substr(0, static_cast<std::size_t>(fits));
    if (shown.empty() || y < r.y || y + cell_h > r.bottom()) return;
    const int x = r.x + (r.w - static_cast<int>(shown.size()) * cell_w) / 2;
    glColor3f(c.r, c.g, c.b);
    vertices += 4 * static_cast<std::int64_t>(shown.size());
    glyph_text(shown, float(x), float(y), float(cell_w), float(cell_h));
}

Colour face_of(AdAction a) {
    switch (a) {
        case AdAction::Close:
            return kCloseFace;
        case AdAction::Complete:
            return kWatchFace;
        case AdAction::Fail:
            break;
    }
    return kFailFace;
}

// Faces first, then their text, in one pass of each.
template <class Faces, class Texts>
void layer(Faces faces, Texts texts, unsigned glyphs, DrawCounts& n) {
    vertices = 0;
    glDisable(GL_BLEND);
    glBegin(GL_QUADS);
    faces();
    glEnd();
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, glyphs);
    glBegin(GL_QUADS);
    texts();
    glEnd();
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    // The faces and the letters: two runs, each its own state.
    n.batches += 2;
    n.draw_calls += 2;
    n.set_pass_calls += 2;
    n.vertices += vertices;
}

}  // namespace

void draw_ads(const AdScreen& ads, unsigned glyphs, int cell_w, int cell_h, DrawCounts& n) {
    if (!ads.views.empty())
        layer(
            [&] {
                for (const AdBox& b : ads.views) framed(b.rect, kAmber, kAmberEdge);
            },
            [&] {
                for (const AdBox& b : ads.views) {
                    const int n = static_cast<int>(b.lines.size());
                    int y = b.rect.y + (b.rect.h - n * cell_h) / 2;
                    // A view too low for every line shows its first, as a banner shows its
                    // headline.
                    if (y < b.rect.y) y = b.rect.y + (b.rect.h - cell_h) / 2;
                    for (const std::string& line : b.lines) {
                        centred(line, b.rect, y, kInk, cell_w, cell_h);
                        y += cell_h;
                    }
                }
            },
            glyphs, n);
    if (!ads.full) return;
    // The full-screen ad covers everything, the views too.
    const FullScreenAdBox& f = *ads.full;
    layer(
        [&] {
            rect(f.rect, kAdScreen);
            for (const AdControl& c : f.controls) framed(c.rect, face_of(c.action), kInk);
        },
        [&] {
            const int mid = f.rect.y + f.rect.h * 2 / 5;
            centred(f.kind, f.rect, mid - cell_h, kAdText, cell_w, cell_h);
            if (!f.network.empty())
                centred("from " + f.network, f.rect, mid + cell_h / 2, kAdText, cell_w, cell_h);
            for (const AdControl& c : f.controls)
                centred(c.label, c.rect, c.rect.y + (c.rect.h - cell_h) / 2,
                        c.action == AdAction::Fail ? kAdText : kInk, cell_w, cell_h);
        },
        glyphs, n);
}

}  // namespace app::win
