#pragma once
// The terminal front end without the terminal: composes the screen for the engine's state into a
// Grid and turns keys into the game's input. The curses layer (app/src/terminal/) only reads keys,
// hands the grid's changed cells to the terminal and restores it; tests drive this class directly
// with an exact clock.
#include <deque>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <glm/glm.hpp>

#include "app/ad_driver.hpp"
#include "app/terminal/grid.hpp"
#include "app/terminal/layout.hpp"
#include "app/terminal/map_view.hpp"
#include "app/terminal/snapshot.hpp"
#include "engine/engine.hpp"
#include "engine/ui.hpp"

namespace app::term {

// Keys as the front end sees them: printable characters as themselves, the rest above 0xff.
namespace key {
inline constexpr int kTab = '\t';
inline constexpr int kEnter = '\n';
inline constexpr int kEscape = 27;
inline constexpr int kUp = 0x100, kDown = 0x101, kLeft = 0x102, kRight = 0x103;
inline constexpr int kShiftUp = 0x104, kShiftDown = 0x105, kShiftLeft = 0x106, kShiftRight = 0x107;
inline constexpr int kBackTab = 0x108;
}  // namespace key

class TerminalUi {
  public:
    static constexpr int kMinWidth = 80;
    static constexpr int kMinHeight = 24;
    // A terminal reports key presses but no releases: a held key repeats, after a first pause of up
    // to about half a second. Movement and attack stay held this long after the last press, so a
    // held key moves without stutter and a let-go key stops soon after.
    static constexpr double kMoveHold = 0.55;
    static constexpr double kAttackHold = 0.45;

    // `watch_only`: a script is playing; keys only zoom and quit.
    explicit TerminalUi(bool watch_only = false);

    // The screen for the engine's state now. Remembers the hot keys and the view it showed, which
    // the following keys act on.
    const Grid& compose(eng::Engine& engine, int width, int height, double now);
    const Grid& grid() const { return grid_; }

    // A key pressed at `now` (seconds on any steady clock). Returns false once the player has
    // confirmed leaving the game.
    bool key(eng::Engine& engine, int k, double now);
    // Keys typed in one burst (a paste, a fast typist, a slow frame) are read all at once but
    // must land each on the screen it was typed at: queued here, they are handed to key() one by
    // one, and after one that clicks a button the rest wait until a screen composed after that
    // click's frame has dealt the keys again. Returns false once the player has confirmed leaving.
    void queue_key(int k) { typed_.push_back(k); }
    bool handle_queued(eng::Engine& engine, double now);
    // The game stands still (no frame is stepped) while the front end's own notices are up: the
    // terminal is too small to show it, or the Quit box asks. Neither is the game's business, so
    // its focus hooks are not told.
    bool holds_game() const { return confirm_quit_ || too_small_; }
    // Lets go of held movement and attack whose time is up and hands the held input to the game.
    // Called before every frame.
    void tick(eng::Engine& engine, double now);

    // An error line to show on the status line for a while.
    void note_error(std::string line, double now);

    float units_per_column() const;

    // The key that shows or hides the scene's diagnostic overlays, and whether they are wanted: the
    // choice holds across scene loads.
    static constexpr int kOverlaysKey = '`';
    bool overlays_shown() const { return overlays_; }

    // Where the last composed screen put its controls and boxes, for a front end with a pointer:
    // a window draws the world itself and puts only these boxes over it, and a click lands on the
    // control whose line holds the cell.
    struct Spot {
        Rect cells;
        eng::Ref<eng::Button> button;
        eng::Ref<eng::EventTrigger> trigger;
    };
    const std::vector<Spot>& spots() const { return spots_; }
    // The framed boxes over the world (panels, the ad, the Quit box), the rows above and below it.
    const std::vector<Rect>& boxes_shown() const { return boxes_shown_; }
    // The cells the game's immediate-mode drawing (the diagnostic overlays) covers.
    const std::vector<Rect>& gui_areas() const { return gui_areas_; }
    const Rect& world_area() const { return world_area_; }
    // A pointer pressed or let go on a cell of the last screen: a press on a button's line clicks
    // it as its hot key does, a press on a hold control's line holds it until the release. In
    // the frame's input phase, as the runner's click, press and release are. Nothing while a
    // script is watched, or while the Quit box asks.
    void pointer_down(eng::Engine& engine, int column, int row);
    void pointer_up(eng::Engine& engine);

    // A front end that draws the ads as views of its own (the window) has them left off the grid:
    // no banner or medium-rectangle box and no AD screen. The keys still act on a shown ad.
    void leave_ads_out(bool out) { ads_left_out_ = out; }
    // Where that front end's own ads stand (in cells): the panels keep clear of them as they do of
    // the terminal's ad boxes.
    void keep_clear_of(std::vector<Rect> cells) { kept_clear_ = std::move(cells); }
    // Acts on the full-screen ad the last screen showed, as its key does (C, Enter, X): for a
    // pointer on the ad's own controls. False when no ad was shown, while a script is watched or
    // while the Quit box asks.
    bool act_on_shown_ad(eng::Engine& engine, AdAction action);
    // The Quit box of the last screen (empty when it does not ask): drawn over everything.
    const Rect& quit_box() const { return quit_box_; }

  private:
    struct Line {
        std::string text;
        Style style;
        eng::Ref<eng::Button> button;
        eng::Ref<eng::EventTrigger> trigger;
    };
    struct Box {
        std::string title;
        std::vector<Line> lines;
        bool interactive = false;
        int min_width = 0;  // what its meters and typing texts will need
    };
    enum Direction { kNorth, kSouth, kWest, kEast };

    void click(eng::Engine& engine, const eng::Ref<eng::Button>& b);
    bool act_on_ad(eng::Engine& engine, int k);
    void act(eng::Engine& engine, AdAction action);
    void hold(Direction d, bool run, double now);
    void start_attack(eng::Engine& engine, double now);
    void read_controls(const Snapshot& s);
    std::vector<Box> boxes(const Snapshot& s, int inner_width);
    void draw_status(const Snapshot& s, double now);
    void draw_map(const Snapshot& s, Rect area);
    std::vector<std::string> minimap_rows(const Snapshot& s, const Item& it, int width) const;
    void draw_ad(const ShownAd& ad, Rect area);
    void draw_help(const Snapshot& s);
    void draw_message(const std::vector<std::string>& lines, Rect area, const char* title);
    // Hands the scene's overlays object the wanted state in the next frame's input phase.
    void apply_overlays(eng::Engine& engine) const;

    bool watch_only_;
    Grid grid_;
    std::string scene_;
    LetterBook letters_;
    // The widest each panel has been in this scene: a box keeps its width while its text types in.
    std::map<std::string, int> box_widths_;
    int zoom_ = 2;
    glm::vec2 up_{0, 1};  // the world direction the last map showed as up

    // What the last screen showed, for the keys.
    struct HotKey {
        char key;
        eng::Ref<eng::Button> button;
    };
    HotKeyBook book_;
    std::vector<HotKey> hot_keys_;
    bool awaiting_screen_ = false;  // a click went in; the next keys wait for the screen after it
    std::deque<int> typed_;
    bool too_small_ = false;
    std::vector<eng::Ref<eng::Button>> focus_order_;
    eng::Ref<eng::Button> focus_;
    eng::Ref<eng::Button> pause_, resume_;
    eng::Ref<eng::EventTrigger> attack_trigger_;
    bool ad_shown_ = false;
    bool confirm_quit_ = false;
    bool overlays_ = false;

    // Held input.
    double held_until_[4] = {-1, -1, -1, -1};
    bool run_ = false;
    bool moving_ = false;
    double attack_until_ = -1;
    eng::Ref<eng::EventTrigger> pressed_trigger_;

    std::string error_;
    double error_until_ = -1;

    std::vector<Spot> spots_;
    std::vector<Rect> boxes_shown_;
    std::vector<Rect> gui_areas_;
    Rect world_area_;
    Rect quit_box_;
    bool ads_left_out_ = false;
    std::vector<Rect> kept_clear_;
    eng::Ref<eng::EventTrigger> pointer_trigger_;
};

}  // namespace app::term
