#include "app/window/window_frontend.hpp"

#include <SDL.h>
#include <SDL_opengl.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/terminal/ad_views.hpp"
#include "app/terminal/snapshot.hpp"
#include "app/window/ad_layout.hpp"
#include "app/window/ad_view.hpp"
#include "app/window/glyph_sheet.hpp"
#include "app/window/png.hpp"
#include "app/window/sound_output.hpp"
#include "app/window/world_view.hpp"
#include "engine/render_stats.hpp"

#ifndef CHEETAH_FONT
#define CHEETAH_FONT "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"
#endif

namespace app::win {
namespace {

using term::Color;
using term::Grid;
using term::Rect;
using term::Snapshot;

double steady_now() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

constexpr Rgb kBackdrop{0.08f, 0.09f, 0.12f};  // behind a screen with no world (the menus)

Rgb text_color(Color c) {
    switch (c) {
        case Color::Red:
            return {0.95f, 0.35f, 0.3f};
        case Color::Green:
            return {0.4f, 0.9f, 0.4f};
        case Color::Yellow:
            return {0.95f, 0.85f, 0.3f};
        case Color::Blue:
            return {0.45f, 0.6f, 1.0f};
        case Color::Magenta:
            return {0.9f, 0.45f, 0.9f};
        case Color::Cyan:
            return {0.4f, 0.9f, 0.95f};
        case Color::White:
        case Color::Default:
            break;
    }
    return {0.92f, 0.92f, 0.92f};
}

}  // namespace

struct WindowFrontend::Impl {
    explicit Impl(const FrontendChoice& c) : choice(c), ui(c.mode == FrontendMode::Watch) {
        ui.leave_ads_out(true);  // drawn as the window's own views, over the grid
    }

    FrontendChoice choice;
    term::TerminalUi ui;
    SDL_Window* window = nullptr;
    SDL_GLContext gl = nullptr;
    TTF_Font* font = nullptr;
    bool sdl = false, ttf = false;
    GLuint atlas = 0;
    int cell_w = 10, cell_h = 20;
    WorldView world;
    std::unique_ptr<SoundOutput> sound;
    AdScreen ads;  // the ads the last frame showed, which take the pointer first

    void open() {
        // SDL would otherwise fall back to a driver that shows nothing (offscreen, a console's
        // framebuffer) and the game would play unseen. A driver named in SDL_VIDEODRIVER is the
        // user's choice and is taken as it is.
        const char* driver = std::getenv("SDL_VIDEODRIVER");
        if (!display_available() && !(driver && *driver))
            throw FrontendError(
                "cannot open a window: no display (DISPLAY and WAYLAND_DISPLAY are not set; use "
                "--terminal or --headless)");
        if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
            throw FrontendError(std::string("cannot open a window: ") + SDL_GetError());
        sdl = true;
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        window = SDL_CreateWindow("Cheetah", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                  choice.width, choice.height,
                                  SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_SHOWN);
        if (!window) throw FrontendError(std::string("cannot open a window: ") + SDL_GetError());
        gl = SDL_GL_CreateContext(window);
        if (!gl) throw FrontendError(std::string("no OpenGL for the window: ") + SDL_GetError());
        SDL_GL_SetSwapInterval(1);  // vsync where the driver has it; a failure only costs tearing
        if (TTF_Init() != 0)
            throw FrontendError(std::string("cannot draw text: ") + TTF_GetError());
        ttf = true;
        // The largest size up to 16 points at which the terminal's smallest screen (80x24 cells)
        // fits the window, so a small window gets a small font rather than a notice to grow.
        for (int points = 16; points >= 6; --points) {
            if (font) TTF_CloseFont(font);
            font = TTF_OpenFont(CHEETAH_FONT, points);
            if (!font)
                throw FrontendError(std::string("cannot open the font " CHEETAH_FONT
                                                " (install fonts-dejavu-core): ") +
                                    TTF_GetError());
            int advance = 0;
            TTF_GlyphMetrics(font, 'M', nullptr, nullptr, nullptr, nullptr, &advance);
            if (advance * term::TerminalUi::kMinWidth <= choice.width &&
                TTF_FontLineSkip(font) * term::TerminalUi::kMinHeight <= choice.height)
                break;
        }
        build_atlas();
        SDL_SetWindowMinimumSize(window, cell_w * term::TerminalUi::kMinWidth,
                                 cell_h * term::TerminalUi::kMinHeight);
        SDL_StartTextInput();
        sound = std::make_unique<SoundOutput>();  // no audio device: silent, with one warning
    }

    void shut() {
        sound.reset();
        if (atlas) glDeleteTextures(1, &atlas);
        atlas = 0;
        if (font) TTF_CloseFont(font);
        font = nullptr;
        if (ttf) TTF_Quit();
        ttf = false;
        if (gl) SDL_GL_DeleteContext(gl);
        gl = nullptr;
        if (window) SDL_DestroyWindow(window);
        window = nullptr;
        if (sdl) SDL_Quit();
        sdl = false;
    }

    // The printable ASCII characters, 16 a row, white on clear: the grid holds nothing else.
    void build_atlas() {
        cell_h = TTF_FontLineSkip(font);
        int advance = 0;
        TTF_GlyphMetrics(font, 'M', nullptr, nullptr, nullptr, nullptr, &advance);
        cell_w = std::max(1, advance);
        SDL_Surface* sheet = SDL_CreateRGBSurfaceWithFormat(
            0, cell_w * kGlyphColumns, cell_h * kGlyphRows, 32, SDL_PIXELFORMAT_RGBA32);
        if (!sheet) throw FrontendError(std::string("cannot draw text: ") + SDL_GetError());
        SDL_FillRect(sheet, nullptr, SDL_MapRGBA(sheet->format, 255, 255, 255, 0));
        for (int c = kFirstGlyph; c < kFirstGlyph + kGlyphColumns * kGlyphRows - 1; ++c) {
            SDL_Surface* g =
                TTF_RenderGlyph_Blended(font, static_cast<Uint16>(c), {255, 255, 255, 255});
            if (!g) continue;
            SDL_SetSurfaceBlendMode(g, SDL_BLENDMODE_NONE);
            SDL_Rect to{(c - kFirstGlyph) % kGlyphColumns * cell_w,
                        (c - kFirstGlyph) / kGlyphColumns * cell_h, g->w, g->h};
            SDL_BlitSurface(g, nullptr, sheet, &to);
            SDL_FreeSurface(g);
        }
        glGenTextures(1, &atlas);
        glBindTexture(GL_TEXTURE_2D, atlas);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, sheet->pitch / 4);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, sheet->w, sheet->h, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     sheet->pixels);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        SDL_FreeSurface(sheet);
    }

    static int translate(const SDL_Keysym& k) {
        const bool shift = (k.mod & KMOD_SHIFT) != 0;
        switch (k.sym) {
            case SDLK_UP:
                return shift ? term::key::kShiftUp : term::key::kUp;
            case SDLK_DOWN:
                return shift ? term::key::kShiftDown : term::key::kDown;
            case SDLK_LEFT:
                return shift ? term::key::kShiftLeft : term::key::kLeft;
            case SDLK_RIGHT:
                return shift ? term::key::kShiftRight : term::key::kRight;
            case SDLK_TAB:
                return shift ? term::key::kBackTab : term::key::kTab;
            case SDLK_RETURN:
            case SDLK_KP_ENTER:
                return term::key::kEnter;
            case SDLK_ESCAPE:
                return term::key::kEscape;
            default:
                return -1;  // printable keys come as text, with Shift and the layout applied
        }
    }

    bool poll(eng::Engine& engine) {
        const double now = steady_now();
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            switch (e.type) {
                case SDL_QUIT:
                    // Closing the window asks first, as Q does.
                    ui.queue_key('q');
                    break;
                case SDL_KEYDOWN:
                    if (const int k = translate(e.key.keysym); k >= 0) ui.queue_key(k);
                    break;
                case SDL_TEXTINPUT:
                    for (const char* p = e.text.text; *p; ++p)
                        if (*p >= 0x20 && *p < 0x7f) ui.queue_key(*p);
                    break;
                case SDL_MOUSEBUTTONDOWN:
                    if (e.button.button == SDL_BUTTON_LEFT) {
                        const glm::ivec2 p = pixel_at(e.button.x, e.button.y);
                        // An ad on show is on top: it takes the press, and its controls act on it.
                        if (const AdScreen::Hit hit = ads.hit(p.x, p.y); hit.taken) {
                            if (hit.action) ui.act_on_shown_ad(engine, *hit.action);
                        } else {
                            ui.pointer_down(engine, p.x / cell_w, p.y / cell_h);
                        }
                    }
                    break;
                case SDL_MOUSEBUTTONUP:
                    if (e.button.button == SDL_BUTTON_LEFT) ui.pointer_up(engine);
                    break;
                default:
                    break;
            }
        }
        if (!ui.handle_queued(engine, now)) return false;
        ui.tick(engine, now);
        return true;
    }

    // Window coordinates (which SDL reports in points) to the drawn pixels.
    glm::ivec2 pixel_at(int x, int y) const {
        int ww = 1, wh = 1, dw = 1, dh = 1;
        SDL_GetWindowSize(window, &ww, &wh);
        SDL_GL_GetDrawableSize(window, &dw, &dh);
        return {x * dw / std::max(1, ww), y * dh / std::max(1, wh)};
    }

    void render(eng::Engine& engine) {
        int w = 1, h = 1;
        SDL_GL_GetDrawableSize(window, &w, &h);
        const int columns = std::max(1, w / cell_w), rows = std::max(1, h / cell_h);
        const Snapshot s = term::read_snapshot(engine, 800);
        // The ads first: the panels are laid out clear of them. The game's screen lies between the
        // status row and the sound and keys rows, which reach the window's bottom edge.
        const PixelRect game{0, cell_h, w, std::max(0, (rows - 3) * cell_h)};
        int points_w = w, points_h = h;
        SDL_GetWindowSize(window, &points_w, &points_h);
        ads = layout_ads(term::read_ad_views(engine), s.ad, {0, 0, w, h}, game,
                         pixels_per_dp(points_w, w), cell_w, cell_h,
                         choice.mode != FrontendMode::Watch);
        std::vector<Rect> ad_cells;
        for (const AdBox& b : ads.views) {
            const int x0 = b.rect.x / cell_w, y0 = b.rect.y / cell_h;
            const int x1 = (b.rect.right() + cell_w - 1) / cell_w;
            const int y1 = (b.rect.bottom() + cell_h - 1) / cell_h;
            ad_cells.push_back({x0, y0, x1 - x0, y1 - y0});
        }
        ui.keep_clear_of(std::move(ad_cells));
        const Grid& grid = ui.compose(engine, columns, rows, steady_now());
        glViewport(0, 0, w, h);
        const Rgb bg = s.world.shown ? kSky : kBackdrop;
        glClearColor(bg.r, bg.g, bg.b, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        DrawCounts n;
        if (s.world.shown) n = world.draw(engine, s, static_cast<float>(w) / static_cast<float>(h));
        draw_grid(grid, w, h, grid_areas(grid), n);
        draw_ads(ads, atlas, cell_w, cell_h, n);
        if (ui.quit_box().w > 0) draw_grid(grid, w, h, {ui.quit_box()}, n);
        auto& stats = engine.device().render_statistics();
        stats.report(eng::stat::kBatches, n.batches);
        stats.report(eng::stat::kSetPassCalls, n.set_pass_calls);
        stats.report(eng::stat::kDrawCalls, n.draw_calls);
        stats.report(eng::stat::kVertices, n.vertices);
    }

    // The grid's parts drawn over the world: the status row, the bottom rows, the boxes and the
    // diagnostic overlays wherever they stand (all of it when there is no world to show). The Quit
    // box goes over the ads, so it is left to the end.
    std::vector<Rect> grid_areas(const Grid& grid) const {
        std::vector<Rect> areas;
        if (ui.world_area().w == 0) {
            areas.push_back({0, 0, grid.width(), grid.height()});
        } else {
            areas.push_back({0, 0, grid.width(), 1});
            areas.push_back({0, grid.height() - 2, grid.width(), 2});
            for (const Rect& r : ui.boxes_shown())
                if (r != ui.quit_box()) areas.push_back(r);
            for (const Rect& r : ui.gui_areas()) areas.push_back(r);
        }
        return areas;
    }

    // The terminal screen's cells in `areas`, each on a backdrop.
    void draw_grid(const Grid& grid, int w, int h, const std::vector<Rect>& areas, DrawCounts& n) {
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0, w, h, 0, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

        auto quad = [&](float x0, float y0, float x1, float y1) {
            n.vertices += 4;
            glVertex2f(x0, y0);
            glVertex2f(x1, y0);
            glVertex2f(x1, y1);
            glVertex2f(x0, y1);
        };
        glBegin(GL_QUADS);
        for (const Rect& r : areas) {
            glColor4f(kBackdrop.r, kBackdrop.g, kBackdrop.b, ui.world_area().w == 0 ? 1.0f : 0.82f);
            // Boxes on the grid's last row or column reach the window's edge: the window is rarely
            // a whole number of cells, and the world must not show through the strip left over.
            quad(float(r.x * cell_w), float(r.y * cell_h),
                 r.right() >= grid.width() ? float(w) : float(r.right() * cell_w),
                 r.bottom() >= grid.height() ? float(h) : float(r.bottom() * cell_h));
            for (int y = r.y; y < std::min(r.bottom(), grid.height()); ++y)
                for (int x = r.x; x < std::min(r.right(), grid.width()); ++x)
                    if (grid.at(x, y).style.reverse) {
                        glColor4f(0.85f, 0.85f, 0.85f, 1);
                        quad(float(x * cell_w), float(y * cell_h), float((x + 1) * cell_w),
                             float((y + 1) * cell_h));
                    }
        }
        glEnd();

        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, atlas);
        glBegin(GL_QUADS);
        for (const Rect& r : areas)
            for (int y = r.y; y < std::min(r.bottom(), grid.height()); ++y)
                for (int x = r.x; x < std::min(r.right(), grid.width()); ++x) {
                    const term::Cell& c = grid.at(x, y);
                    if (c.ch <= ' ' || c.ch >= 127) continue;
                    Rgb col = c.style.reverse ? kBackdrop : text_color(c.style.fg);
                    float k = c.style.bold ? 1.0f : 0.85f;
                    if (c.style.dim) k = 0.5f;
                    glColor4f(col.r * k + (c.style.bold ? 0.08f : 0), col.g * k, col.b * k, 1);
                    n.vertices += 4;
                    glyph_quad(c.ch, float(x * cell_w), float(y * cell_h), float(cell_w),
                               float(cell_h));
                }
        glEnd();
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_BLEND);
        // The backdrops and the letters: two runs, each its own state.
        n.batches += 2;
        n.draw_calls += 2;
        n.set_pass_calls += 2;
    }
};

WindowFrontend::WindowFrontend(const FrontendChoice& choice)
    : impl_(std::make_unique<Impl>(choice)) {}

WindowFrontend::~WindowFrontend() {
    impl_->shut();
}

void WindowFrontend::open(eng::Engine& engine) {
    try {
        impl_->open();
    } catch (...) {
        impl_->shut();  // nothing half-open is left behind for the terminal that may follow
        throw;
    }
    // What the window counts of each frame it draws, for the render-statistics overlay.
    auto& stats = engine.device().render_statistics();
    for (auto name : {eng::stat::kBatches, eng::stat::kSetPassCalls, eng::stat::kDrawCalls,
                      eng::stat::kVertices})
        stats.offer(name);
}

bool WindowFrontend::poll_input(eng::Engine& engine) {
    return impl_->poll(engine);
}

void WindowFrontend::draw(eng::Engine& engine) {
    if (!impl_->window) return;
    if (impl_->sound) impl_->sound->hand_over(engine);
    impl_->render(engine);
    SDL_GL_SwapWindow(impl_->window);
}

bool WindowFrontend::holds_game() const {
    return impl_->ui.holds_game();
}

void WindowFrontend::close(eng::Engine& engine) {
    engine.device().render_statistics().withdraw_all();
    impl_->shut();
}

std::string WindowFrontend::screenshot(eng::Engine& engine, const std::filesystem::path& file) {
    if (!impl_->window) return "the window is closed";
    impl_->render(engine);
    int w = 1, h = 1;
    SDL_GL_GetDrawableSize(impl_->window, &w, &h);
    RgbImage img{w, h, std::vector<std::uint8_t>(static_cast<std::size_t>(w) * h * 3)};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, img.rgb.data());
    // OpenGL reads bottom row first; PNG wants the top first.
    const std::size_t row = static_cast<std::size_t>(w) * 3;
    for (int y = 0; y < h / 2; ++y)
        std::swap_ranges(img.rgb.begin() + static_cast<std::ptrdiff_t>(y * row),
                         img.rgb.begin() + static_cast<std::ptrdiff_t>((y + 1) * row),
                         img.rgb.begin() + static_cast<std::ptrdiff_t>((h - 1 - y) * row));
    SDL_GL_SwapWindow(impl_->window);
    return write_png(file, img);
}

int WindowFrontend::cell_width() const {
    return impl_->cell_w;
}
int WindowFrontend::cell_height() const {
    return impl_->cell_h;
}
const term::TerminalUi& WindowFrontend::ui() const {
    return impl_->ui;
}
const SoundOutput* WindowFrontend::sound() const {
    return impl_->sound.get();
}
const AdScreen& WindowFrontend::ads_shown() const {
    return impl_->ads;
}

std::unique_ptr<Frontend> make_window_frontend(const FrontendChoice& choice) {
    return std::make_unique<WindowFrontend>(choice);
}

}  // namespace app::win
