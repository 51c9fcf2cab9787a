/*
 * Draws the running game as a screen of characters and turns keys and pointer presses into game
 * input. compose() reads a snapshot, rebuilds the lists of live buttons, hot keys and clickable
 * spots from it, then paints the layers from back to front. Key and pointer handling act on the
 * lists the last compose() left, so a click holds back further queued keys until a new screen
 * exists. Button and trigger presses are queued for the engine's input phase, while movement and
 * attack are timed holds that tick() must end. The map's direction is shared too: drawing turns
 * it, and movement is steered by it.
 */
#include "app/terminal/terminal_ui.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/ad_driver.hpp"
#include "app/terminal/ad_views.hpp"
#include "app/terminal/gui_pass.hpp"
#include "engine/input.hpp"
#include "scenes/scenes.hpp"
#include "services/mediation.hpp"

namespace app::term {
namespace {

// World units per column, indexed by zoom_. A smaller index shows less of the world in more
// detail.
constexpr std::array<float, 5> kZoom = {0.5f, 1, 2, 4, 8};
constexpr int kMaxInner = 36;  // widest box content, so a map keeps room beside the panels
// The minimap box: a small map of what the minimap tracks, turned like the big one.
constexpr int kMinimapWidth = 15, kMinimapRows = 5;
// At its full 15 columns by 5 rows the box covers 180 by 120 world units.
constexpr float kMinimapUnits = 12;  // world units a column spans; a row spans twice as many

// An icon without a symbol of its own shows its first letter in lower case, so "Tree" gives 't'.
// The cast to unsigned char is needed because std::tolower is undefined for negative values, which
// a plain char can hold.
char minimap_icon(const std::string& icon) {
    if (icon == "player") return '@';
    if (icon == "goal") return '*';
    if (icon == "offer" || icon == "skin") return '$';
    if (icon == "checkpoint") return 'o';
    return icon.empty() ? '?'
                        : static_cast<char>(std::tolower(static_cast<unsigned char>(icon[0])));
}

const Style kFrame{Color::Cyan};
const Style kPlain{};
const Style kDim{Color::Default, false, true};

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// The game's own pause and resume buttons, by what they are called or what they say.
bool named(const Item& it, const std::string& word) {
    // An item without a button never matches. The object's name only has to contain the word, but
    // the label must equal it: an object called "PauseButton" matches "pause", while a label
    // "Paused" alone does not. The word itself must be given in lower case.
    const auto* b = it.button.get();
    return b && (lower(b->game_object().name()).find(word) != std::string::npos ||
                 lower(it.label) == word);
}

// A button a key or Tab can reach: it takes clicks, nothing covers it, and something listens.
bool live(const Item& it) {
    return it.kind == Item::Kind::Button && it.clickable && !it.dead;
}

// The separator goes in only once something has been written, so {"a", "b"} with ", " gives "a,
// b", and empty parts at the front leave no stray separator.
std::string join(const std::vector<std::string>& parts, const char* sep) {
    std::string out;
    for (const auto& p : parts) out += (out.empty() ? "" : sep) + p;
    return out;
}

Style mark_style(const Mark& m) {
    switch (m.kind) {
        case Mark::Kind::Water:
            return {Color::Blue};
        case Mark::Kind::Rock:
            return {Color::White};
        case Mark::Kind::Path:
            return kDim;
        case Mark::Kind::Checkpoint:
            return {Color::Yellow, true};
        case Mark::Kind::Zone:
            return {Color::Green, true};
        case Mark::Kind::Goal:
            return {Color::Yellow, true};
        case Mark::Kind::Animal:
            // The inner switch has no default: a breed without a case drops out of both switches
            // and gets kPlain.
            switch (m.breed) {
                case Mark::Breed::Racer:
                    return {Color::Magenta, true};
                case Mark::Breed::Wanderer:
                    return {Color::Cyan, true};
                case Mark::Breed::Animated:
                    return {Color::Red, true};
            }
    }
    return kPlain;
}

char mark_char(Mark::Kind k) {
    switch (k) {
        case Mark::Kind::Water:
            return '~';
        case Mark::Kind::Rock:
            return '#';
        case Mark::Kind::Path:
            return ':';
        case Mark::Kind::Checkpoint:
            return 'o';
        case Mark::Kind::Zone:
            return '$';
        case Mark::Kind::Goal:
            return '*';
        // draw_map takes an animal's letter from letters_, so that two animals can be told apart,
        // and does not ask here.
        case Mark::Kind::Animal:
            return '?';
    }
    return '?';
}

}  // namespace

TerminalUi::TerminalUi(bool watch_only) : watch_only_(watch_only) {}

// zoom_ must stay a valid index into kZoom; key() clamps it at both ends.
float TerminalUi::units_per_column() const {
    return kZoom[static_cast<std::size_t>(zoom_)];
}

// A newer error replaces the one showing and starts its time afresh. The time given here must come
// from the same clock as the one passed to compose(), since draw_status compares the two.
void TerminalUi::note_error(std::string line, double now) {
    error_ = std::move(line);
    error_until_ = now + 6;
}

// ---------------------------------------------------------------------------------------- keys

void TerminalUi::click(eng::Engine& engine, const eng::Ref<eng::Button>& b) {
    // A null button is allowed and does nothing, which lets callers pass pause_ or focus_ without
    // testing them first.
    if (!b || !b->accepts_click()) return;
    // Taken in the frame's input phase, where a pointer would be: what covers the button by then
    // takes the press instead.
    engine.queue_input([b, &engine] {
        // The button is tested again because this runs later than the key press, and the button or
        // what lies over it may have changed by then.
        if (b && !eng::pointer_blocker(engine, b->game_object())) b->click();
    });
    // Keeps handle_queued from spending the next typed key on a screen this click may be about to
    // replace. compose() clears it.
    awaiting_screen_ = true;
}

void TerminalUi::pointer_down(eng::Engine& engine, int column, int row) {
    if (watch_only_ || confirm_quit_ || ad_shown_) return;
    // The newest box is drawn last, on top: it takes the pointer first.
    for (auto it = spots_.rbegin(); it != spots_.rend(); ++it) {
        if (!it->cells.contains(column, row)) continue;
        if (it->button) {
            click(engine, it->button);
        } else if (it->trigger) {
            // An earlier hold is ended before the new one starts. Its release is queued ahead of
            // the new press, so pressing the same trigger twice gives release, then press.
            pointer_up(engine);
            // Remembered at once, before the queued press has run, so pointer_up has something to
            // release however soon it comes.
            pointer_trigger_ = it->trigger;
            engine.queue_input([t = it->trigger, &engine] {
                if (t && !eng::pointer_blocker(engine, t->game_object())) t->press();
            });
        }
        // The topmost spot under the pointer settles the matter, even when its button refuses the
        // click; spots beneath it are not tried.
        return;
    }
}

void TerminalUi::pointer_up(eng::Engine& engine) {
    // A release is not refused for being covered, as the runner's is not.
    if (pointer_trigger_)
        engine.queue_input([t = pointer_trigger_] {
            if (t) t->release();
        });
    // The queued call holds its own copy, so clearing the member loses nothing, and a second
    // pointer_up queues no second release.
    pointer_trigger_.reset();
}

// Returns false for a key that means nothing to an ad. key() ignores the result, because every key
// that gets this far is swallowed while an ad shows.
bool TerminalUi::act_on_ad(eng::Engine& engine, int k) {
    AdAction action;
    if (k == 'c' || k == 'C' || k == key::kEscape)
        action = AdAction::Close;
    else if (k == key::kEnter || k == '\r' || k == 'e' || k == 'E')
        action = AdAction::Complete;
    else if (k == 'x' || k == 'X')
        action = AdAction::Fail;
    else
        return false;
    act(engine, action);
    return true;
}

// A driver, when there is one, takes the action alone. The early return keeps the simulated
// network from ending the same ad a second time.
void TerminalUi::act(eng::Engine& engine, AdAction action) {
    if (AdDriver* driver = ad_driver(engine)) {
        std::string why;
        driver->act(action, why);
        return;
    }
    // Without a driver the simulated network's own controls end the ad, as a player's tap would.
    if (auto* sdk = engine.module<svc::MediationSdk>()) {
        if (action == AdAction::Close) sdk->close_shown_ad();
        if (action == AdAction::Complete) sdk->complete_shown_ad();
        if (action == AdAction::Fail) sdk->fail_shown_ad();
    }
}

// Lets a caller end the ad without a key, under the same conditions that key() applies. True means
// the action was passed on, not that the ad has closed.
bool TerminalUi::act_on_shown_ad(eng::Engine& engine, AdAction action) {
    if (watch_only_ || confirm_quit_ || too_small_ || !ad_shown_) return false;
    act(engine, action);
    return true;
}

// A terminal commonly reports key presses but no releases, so each press counts as held for
// kMoveHold and the keyboard's repeat renews it. tick() notices when the time has run out.
void TerminalUi::hold(Direction d, bool run, double now) {
    held_until_[d] = now + kMoveHold;
    // A press the other way turns round at once rather than stopping.
    static constexpr Direction opposite[] = {kSouth, kNorth, kEast, kWest};
    // The table is indexed by Direction, so its entries must follow that enum's order. Without
    // this line both directions would be held for a while and cancel out in tick().
    held_until_[opposite[d]] = -1;
    // One flag serves all four directions: the latest press decides whether the whole move runs.
    run_ = run;
}

void TerminalUi::start_attack(eng::Engine& engine, double now) {
    auto& in = eng::PlayerInput::of(engine);
    // A negative attack_until_ means no attack is held. Only the first press starts one; repeats
    // while it lasts just push the end back, so the trigger is not pressed again.
    if (attack_until_ < 0) {
        in.attack_held = true;
        if (attack_trigger_) {
            // read_controls picks attack_trigger_ anew with each screen, so the trigger that was
            // pressed is kept apart and tick() releases that same one.
            pressed_trigger_ = attack_trigger_;
            engine.queue_input([t = attack_trigger_, &engine] {
                if (t && !eng::pointer_blocker(engine, t->game_object())) t->press();
            });
        }
    }
    attack_until_ = now + kAttackHold;
}

// Returns false only when the player confirms quitting. The order of the tests matters: quitting
// and zooming work in every mode, and only then do watching, a small terminal and an ad each stop
// the rest.
bool TerminalUi::key(eng::Engine& engine, int k, double now) {
    if (confirm_quit_) {
        // Any key closes the question and is used up by it, so answering with 'w' keeps the game
        // going without also taking a step.
        confirm_quit_ = false;
        return !(k == 'y' || k == 'Y');
    }
    if (k == 'q' || k == 'Q') {
        confirm_quit_ = true;
        return true;
    }
    // Zooming in lowers the index: from 1 unit a column, '+' goes to 0.5 and stays there. '=' and
    // '_' are accepted because they share keys with '+' and '-' on common layouts.
    if (k == '+' || k == '=') zoom_ = std::max(0, zoom_ - 1);
    if (k == '-' || k == '_') zoom_ = std::min(static_cast<int>(kZoom.size()) - 1, zoom_ + 1);
    // Under the too-small notice there is nothing on screen to act on.
    if (watch_only_ || too_small_) return true;
    if (ad_shown_) {
        act_on_ad(engine, k);
        return true;  // the ad covers the game: nothing else takes keys
    }
    auto& in = eng::PlayerInput::of(engine);
    switch (k) {
        // Lower case walks and upper case runs, so Caps Lock makes the letter keys run as Shift
        // does.
        case key::kUp:
        case 'w':
            hold(kNorth, false, now);
            break;
        case key::kDown:
        case 's':
            hold(kSouth, false, now);
            break;
        case key::kLeft:
        case 'a':
            hold(kWest, false, now);
            break;
        case key::kRight:
        case 'd':
            hold(kEast, false, now);
            break;
        case key::kShiftUp:
        case 'W':
            hold(kNorth, true, now);
            break;
        case key::kShiftDown:
        case 'S':
            hold(kSouth, true, now);
            break;
        case key::kShiftLeft:
        case 'A':
            hold(kWest, true, now);
            break;
        case key::kShiftRight:
        case 'D':
            hold(kEast, true, now);
            break;
        case ' ':
            in.jump_pressed = true;
            break;
        case 'f':
        case 'F':
            start_attack(engine, now);
            break;
        case 'n':
        case 'N': {
            auto& device = engine.device();
            // Each press moves one step round a ring: local network, carrier, no network, and back
            // to local. The status bar shows the new state on the next screen.
            switch (device.reachability()) {
                case eng::Reachability::ReachableViaLocalNetwork:
                    device.set_reachability(eng::Reachability::ReachableViaCarrier);
                    break;
                case eng::Reachability::ReachableViaCarrier:
                    device.set_reachability(eng::Reachability::NotReachable);
                    break;
                case eng::Reachability::NotReachable:
                    device.set_reachability(eng::Reachability::ReachableViaLocalNetwork);
                    break;
            }
            break;
        }
        case 'p':
        case 'P':
            // Resume wins when both buttons are live. With neither, click() gets null and does
            // nothing.
            click(engine, resume_ ? resume_ : pause_);
            break;
        case kOverlaysKey:
            // The choice is remembered, not just applied, so compose() can repeat it when the
            // scene changes.
            overlays_ = !overlays_;
            apply_overlays(engine);
            break;
        case key::kTab:
        case key::kBackTab: {
            // Besides having nothing to choose, an empty list would make the remainder below
            // divide by zero.
            if (focus_order_.empty()) break;
            const auto n = static_cast<long>(focus_order_.size());
            auto it = std::find(focus_order_.begin(), focus_order_.end(), focus_);
            long i = it == focus_order_.end() ? (k == key::kTab ? -1 : n)
                                              : static_cast<long>(it - focus_order_.begin());
            // Going back adds n - 1 instead of taking 1 away, since % keeps the sign of a negative
            // value. With three buttons, Shift+Tab from the first gives (0 + 2) % 3 = 2, the last.
            // Without a focus, Tab starts at -1 and lands on 0, and Shift+Tab starts at 3 and
            // lands on 2.
            i = (i + (k == key::kTab ? 1 : n - 1)) % n;
            focus_ = focus_order_[static_cast<std::size_t>(i)];
            break;
        }
        case key::kEnter:
        case '\r':
            // Enter presses the focused button while it is still live. Without one it presses the
            // only live button; with several it does nothing, as the choice would be a guess.
            if (focus_ &&
                std::find(focus_order_.begin(), focus_order_.end(), focus_) != focus_order_.end())
                click(engine, focus_);
            else if (focus_order_.size() == 1)
                click(engine, focus_order_.front());
            break;
        default:
            // Keys with a case of their own never get here, so a hot key dealt from among them
            // would not click its button.
            for (const auto& h : hot_keys_)
                if (h.key == k) click(engine, h.button);
            break;
    }
    return true;
}

// Works through keys typed ahead, stopping after one that clicks. The rest stay queued until
// compose() has drawn the result, so a fast second key acts on the screen it leads to. Returns
// false as soon as a key quits the game.
bool TerminalUi::handle_queued(eng::Engine& engine, double now) {
    while (!typed_.empty() && !awaiting_screen_) {
        const int k = typed_.front();
        typed_.pop_front();
        if (!key(engine, k, now)) return false;
    }
    return true;
}

void TerminalUi::apply_overlays(eng::Engine& engine) const {
    // The flag is copied when the call is queued, but the object is looked up when it runs, and a
    // scene without overlays is simply left alone.
    engine.queue_input([&engine, on = overlays_] {
        if (eng::GameObject* o = engine.find_path(scenes::kOverlaysPath)) o->set_active(on);
    });
}

// Has to run regularly, since holds end here and nowhere else. When watching, the player input is
// left entirely to the script.
void TerminalUi::tick(eng::Engine& engine, double now) {
    if (watch_only_) return;
    if (attack_until_ >= 0 && now >= attack_until_) {
        attack_until_ = -1;
        eng::PlayerInput::of(engine).attack_held = false;
        if (pressed_trigger_)
            engine.queue_input([t = pressed_trigger_] {
                // Released without asking whether something covers it now; otherwise a trigger
                // covered during the attack would stay pressed.
                if (t) t->release();
            });
        pressed_trigger_.reset();
    }
    // The wish in screen terms: x to the right, y up the map.
    glm::vec2 screen(0, 0);
    if (held_until_[kNorth] > now) screen.y += 1;
    if (held_until_[kSouth] > now) screen.y -= 1;
    if (held_until_[kEast] > now) screen.x += 1;
    if (held_until_[kWest] > now) screen.x -= 1;
    const bool held = screen != glm::vec2(0, 0);
    if (!held && !moving_) return;  // leaves the input alone while nothing is held
    auto& in = eng::PlayerInput::of(engine);
    if (held) {
        // up_ stands still while a move is held (draw_map), so each key keeps its direction.
        const glm::vec2 right(up_.y, -up_.x);
        // Turns the screen direction into world x and z. With up_ at (1, 0), right is (0, -1), so
        // the up key moves along +x. Normalising keeps a diagonal from being faster, (1, 1)
        // becoming about (0.71, 0.71), and is defined because held rules out a zero vector.
        in.move = glm::normalize(screen.x * right + screen.y * up_);
        in.run = run_;
    } else {
        // Reached once, on the first tick after the last key runs out. moving_ then turns false
        // and later ticks return early, leaving the input to others.
        in.move = {0, 0};
        in.run = false;
    }
    moving_ = held;
}

// ------------------------------------------------------------------------------------- drawing

void TerminalUi::read_controls(const Snapshot& s) {
    // Everything is rebuilt from the snapshot, so no key can reach a button that has left the
    // screen.
    hot_keys_.clear();
    focus_order_.clear();
    pause_.reset();
    resume_.reset();
    attack_trigger_.reset();
    ad_shown_ = s.ad.has_value();
    for (const auto& p : s.panels)
        for (const auto& it : p.items) {
            // The first clickable attack control found becomes the one the attack key presses.
            if (it.kind == Item::Kind::Hold && it.attack && it.clickable && !attack_trigger_)
                attack_trigger_ = it.trigger;
            if (!live(it)) continue;
            focus_order_.push_back(it.button);
            if (!pause_ && named(it, "pause")) pause_ = it.button;
            if (!resume_ && named(it, "resume")) resume_ = it.button;
        }
    if (watch_only_) return;  // the script clicks; no key does
    std::vector<HotKeyBook::Button> shown;
    std::vector<const Item*> buttons;
    // Panels go in from last to first, so the buttons of the box on top head the list the keys are
    // dealt from.
    for (auto p = s.panels.rbegin(); p != s.panels.rend(); ++p)
        for (const auto& it : p->items)
            if (it.kind == Item::Kind::Button) {
                // buttons and shown grow together, dead buttons included, because the keys dealt
                // below are matched to them by index. The pointers reach into the snapshot and
                // must not outlive this call.
                buttons.push_back(&it);
                shown.push_back({it.button.get(), it.label, live(it)});
            }
    const auto keys = book_.deal(shown);
    // A zero means the button was dealt no key. Dead buttons are left out here even if the book
    // has a key for them.
    for (std::size_t i = 0; i < buttons.size(); ++i)
        if (keys[i] && live(*buttons[i])) hot_keys_.push_back({keys[i], buttons[i]->button});
    // A focus on a button that is gone or no longer live is dropped, so Tab starts over and Enter
    // cannot press it.
    if (focus_ && std::find(focus_order_.begin(), focus_order_.end(), focus_) == focus_order_.end())
        focus_.reset();
}

// Must run after read_controls, whose hot keys and focus decide how each button line looks.
std::vector<TerminalUi::Box> TerminalUi::boxes(const Snapshot& s, int inner) {
    std::vector<Box> out;
    auto add = [&](Box& box, const std::string& text, Style st, int indent) {
        // Wrapping to inner - indent leaves room for the spaces put before the follow-on lines.
        // With inner 36 and indent 4 the pieces are at most 32 wide, and the second line starts
        // under the label, past the four characters of "[x] ".
        const auto wrapped = wrap(printable(text), inner - indent);
        for (std::size_t i = 0; i < wrapped.size(); ++i)
            box.lines.push_back(
                {(i == 0 ? std::string() : std::string(static_cast<std::size_t>(indent), ' ')) +
                     wrapped[i],
                 st});
    };
    for (const auto& p : s.panels) {
        Box box{p.title};
        for (const auto& it : p.items) {
            switch (it.kind) {
                case Item::Kind::Text: {
                    // Remembers where this text begins, so that lines from earlier items are not
                    // counted when it is padded out.
                    const std::size_t first = box.lines.size();
                    add(box, it.label, kPlain, 0);
                    // A text that types in keeps the size of its whole text from the first
                    // letter, so the box does not grow under the player's eyes.
                    if (!it.final_label.empty()) {
                        // If the whole text wraps to three lines and one has been typed so far,
                        // two blank lines are added.
                        const auto whole = wrap(printable(it.final_label), inner);
                        for (const auto& l : whole)
                            box.min_width = std::max(box.min_width, static_cast<int>(l.size()));
                        while (box.lines.size() - first < whole.size()) box.lines.push_back({});
                    }
                    break;
                }
                case Item::Kind::Minimap:
                    for (auto& row : minimap_rows(s, it, std::min(inner, kMinimapWidth)))
                        box.lines.push_back({std::move(row), kPlain});
                    break;
                case Item::Kind::Image:
                    add(box, it.label, it.dim ? kDim : kPlain, 0);
                    break;
                case Item::Kind::Slider: {
                    const int bar = 10;
                    // Rounds to the nearest of ten steps, so 0.46 fills five. The fraction has to
                    // lie between 0 and 1: the filled and the empty part are both string lengths
                    // and may not be negative.
                    const int full = static_cast<int>(std::lround(it.fraction * bar));
                    std::string text =
                        it.label + " [" + std::string(static_cast<std::size_t>(full), '#') +
                        std::string(static_cast<std::size_t>(bar - full), '.') + "] " + it.value;
                    add(box, text, {Color::Green}, 0);
                    // Its widest reading ("100/100") is room kept from the start.
                    box.min_width = std::max(
                        box.min_width,
                        static_cast<int>(text.size() - it.value.size() + it.widest_value.size()));
                    break;
                }
                case Item::Kind::Button: {
                    // Stays zero when the button has no hot key, which then shows as a blank
                    // between the brackets.
                    char k = 0;
                    for (const auto& h : hot_keys_)
                        if (h.button == it.button.get()) k = h.key;
                    // A dead button says so: a player would otherwise press it and wonder.
                    std::string text = "[" +
                                       std::string(1, it.dead && it.clickable ? '-'
                                                      : k                     ? k
                                                                              : ' ') +
                                       "] " + it.label;
                    if (!it.marks.empty()) text += " " + join(it.marks, " ");
                    const bool on = live(it);
                    Style st = on ? Style{Color::Default, true} : kDim;
                    if (it.dim) st.dim = true;
                    if (on && focus_ && focus_ == it.button.get()) st.reverse = true;
                    if (on) box.interactive = true;
                    const std::size_t first = box.lines.size();
                    add(box, text, st, 4);
                    // Every wrapped line carries the button, so the pointer can hit any of them.
                    for (std::size_t l = first; l < box.lines.size(); ++l)
                        box.lines[l].button = it.button;
                    break;
                }
                case Item::Kind::Hold: {
                    const bool keyed = it.attack && it.clickable && !watch_only_;
                    std::string text = std::string(keyed ? "[F] " : "( ) ") + it.label + " (hold)";
                    if (!it.marks.empty()) text += " " + join(it.marks, " ");
                    const std::size_t first = box.lines.size();
                    add(box, text, keyed ? Style{Color::Default, true} : kDim, 4);
                    // The trigger is attached even when no key works it, so the pointer can still
                    // hold it down.
                    for (std::size_t l = first; l < box.lines.size(); ++l)
                        box.lines[l].trigger = it.trigger;
                    break;
                }
            }
        }
        // A panel that yields no lines gets no box. The result may therefore be shorter than
        // s.panels, and compose() must index by this list.
        if (!box.lines.empty()) out.push_back(std::move(box));
    }
    return out;
}

void TerminalUi::draw_status(const Snapshot& s, double now) {
    const Style bar{Color::Default, true, false, true};
    grid_.fill({0, 0, grid_.width(), 1}, ' ', bar);
    std::string left = " Cheetah Family | " + (s.scene.empty() ? "(no scene)" : s.scene) +
                       " | network " + network_name(s.network);
    if (s.paused) left += " | PAUSED";
    const bool error = error_until_ > now && !error_.empty();
    // An error the player has to read takes the scene's and the network's room while it shows.
    if (error && static_cast<int>(left.size() + error_.size()) + 5 > grid_.width())
        left = std::string(" Cheetah Family") + (s.paused ? " | PAUSED" : "") + " |";
    grid_.text(0, 0, left, bar);
    if (error) {
        // The test above asks for 5 spare columns: 3 are taken off here and 2 go to "! ". An error
        // that passed it is thus never cut: at width 80 with 45 columns on the left, room is 32,
        // just enough for 30 characters of error. Longer ones are trimmed to fit.
        const int room = grid_.width() - static_cast<int>(left.size()) - 3;
        if (room > 8) {
            std::string e = "! " + error_;
            if (static_cast<int>(e.size()) > room) e.resize(static_cast<std::size_t>(room));
            grid_.text(grid_.width() - static_cast<int>(e.size()) - 1, 0, e,
                       {Color::Red, true, false, true});
        }
    }
}

void TerminalUi::draw_map(const Snapshot& s, Rect area) {
    const World& w = s.world;
    // A held key keeps its screen direction: the keys are read through the map's "up", and a
    // following camera swings round as the player turns, so the map turns only once every move
    // key is let go.
    if (!moving_) up_ = quarter_towards(up_, w.camera_forward);
    // up_ holds world x and z, so its second part goes into the z place.
    const MapView view = MapView::looking(area, w.centre, {up_.x, 0, up_.y}, units_per_column());
    const float u = view.units_per_column;

    // The ground: a dotted lattice fixed to the world, so the map is seen to move under the player,
    // over the terrains only (their edges are the world's), tinted by height. A dot goes in the
    // cell whose span holds a lattice crossing (half-open spans: one cell each).
    if (w.ground) {
        // Dots stay at least four columns apart however far the map is zoomed out: 8 units at 1
        // unit a column, 32 at 8.
        const float spacing = std::max(8.0f, 4 * u);
        // The two ends of the span fall in different lattice steps exactly when a multiple of
        // spacing lies between them. With spacing 8, a cell at 7.8 reaching 0.5 each way spans 7.3
        // to 8.3 and gets the crossing at 8.
        auto crosses = [spacing](float at, float half) {
            return std::floor((at + half) / spacing) != std::floor((at - half) / spacing);
        };
        // How far a cell reaches along world x and z, whichever way the view is turned.
        const glm::vec2 right = view.right();
        // Half a column is u / 2 and half a row is u. With up at (0, 1) a cell reaches u / 2 along
        // x and u along z; after a quarter turn the two swap.
        const float reach_x = std::abs(right.x) * u * 0.5f + std::abs(view.up.x) * u;
        const float reach_z = std::abs(right.y) * u * 0.5f + std::abs(view.up.y) * u;
        for (int r = area.y; r < area.bottom(); ++r)
            for (int c = area.x; c < area.right(); ++c) {
                const glm::vec2 p = view.to_world(c, r);
                if (!crosses(p.x, reach_x) || !crosses(p.y, reach_z)) continue;
                Style st{Color::Green, false, true};
                // A world that lists no terrain gets dots everywhere; otherwise a dot needs a
                // patch under it.
                bool on_ground = w.terrain.empty();
                for (const auto& patch : w.terrain) {
                    // Height fields are asked in coordinates measured from their own corner. p.y
                    // holds world z here.
                    const float lx = p.x - patch.corner.x, lz = p.y - patch.corner.z;
                    if (!patch.field->contains(lx, lz)) continue;
                    on_ground = true;
                    const float lo = patch.field->min_height(), hi = patch.field->max_height();
                    // Nearly flat ground keeps the plain green, and the test also keeps the
                    // division below away from zero. On a field from 0 to 10, a height of 5 gives
                    // t = 0.5 and a yellow dot.
                    if (hi - lo > 0.5f) {
                        const float t = (patch.field->height_at(lx, lz) - lo) / (hi - lo);
                        if (t > 0.66f)
                            st = {Color::White, false, true};
                        else if (t > 0.33f)
                            st = {Color::Yellow, false, true};
                    }
                    // Where patches overlap, the first one listed sets the tint.
                    break;
                }
                if (on_ground) grid_.put(c, r, '.', st);
            }
    }
    // Areas first (water, rocks), then points, then animals, then the player on top.
    auto area_mark = [&](const Mark& m) {
        const glm::ivec2 mid = view.to_cell(m.position);
        int c0 = mid.x, c1 = mid.x, r0 = mid.y, r1 = mid.y;
        if (m.has_extent) {
            for (glm::vec2 corner :
                 {m.extent_min, m.extent_max, glm::vec2(m.extent_min.x, m.extent_max.y),
                  glm::vec2(m.extent_max.x, m.extent_min.y)}) {
                // All four corners are needed: once the view is turned, the world's smallest
                // corner need not be the top left or bottom right cell.
                const glm::ivec2 k = view.to_cell(corner);
                c0 = std::min(c0, k.x), c1 = std::max(c1, k.x);
                r0 = std::min(r0, k.y), r1 = std::max(r1, k.y);
            }
        } else {
            // Rows span twice the units of columns, hence the 2 * u below. The extra cell allows
            // for a centre that is not in the middle of its cell. A radius of 5 at 2 units a
            // column gives 4 columns and 3 rows each way.
            const int rc = static_cast<int>(std::ceil(m.radius / u)) + 1;
            const int rr = static_cast<int>(std::ceil(m.radius / (2 * u))) + 1;
            c0 = mid.x - rc, c1 = mid.x + rc, r0 = mid.y - rr, r1 = mid.y + rr;
        }
        // Clipping bounds the work for a huge lake by the size of the map. An area wholly off the
        // map leaves an empty range, and the loops do not run.
        c0 = std::max(c0, area.x), c1 = std::min(c1, area.right() - 1);
        r0 = std::max(r0, area.y), r1 = std::min(r1, area.bottom() - 1);
        auto inside = [&](glm::vec2 p) {
            if (m.has_extent)
                return p.x >= m.extent_min.x && p.x <= m.extent_max.x && p.y >= m.extent_min.y &&
                       p.y <= m.extent_max.y;
            return glm::distance(p, m.position) <= m.radius;
        };
        bool any = false;
        for (int r = r0; r <= r1; ++r)
            for (int c = c0; c <= c1; ++c) {
                if (!inside(view.to_world(c, r))) continue;
                grid_.put(c, r, mark_char(m.kind), mark_style(m));
                any = true;
            }
        // A rock smaller than a cell can fall between the points tested, so it gets one character
        // at its centre rather than vanishing.
        if (!any && view.visible(mid)) grid_.put(mid.x, mid.y, mark_char(m.kind), mark_style(m));
    };
    for (const auto& m : w.marks)
        if (m.kind == Mark::Kind::Water || m.kind == Mark::Kind::Rock) area_mark(m);
    for (const auto& m : w.marks) {
        if (m.kind == Mark::Kind::Water || m.kind == Mark::Kind::Rock ||
            m.kind == Mark::Kind::Animal)
            continue;
        const glm::ivec2 cell = view.to_cell(m.position);
        if (view.visible(cell))
            grid_.put(cell.x, cell.y, mark_char(m.kind), mark_style(m));
        else if (m.kind == Mark::Kind::Goal) {
            // The goal is worth knowing about even when it lies beyond the edge.
            const glm::ivec2 e = view.edge_towards(cell);
            // Reversed to set a goal beyond the edge apart from one that really stands there.
            Style st = mark_style(m);
            st.reverse = true;
            grid_.put(e.x, e.y, '*', st);
        }
    }
    for (const auto& m : w.marks) {
        if (m.kind != Mark::Kind::Animal) continue;
        const glm::ivec2 cell = view.to_cell(m.position);
        if (!view.visible(cell)) continue;
        grid_.put(cell.x, cell.y, letters_.letter_for(m.name), mark_style(m));
        // The health sign takes the cell to the right of the letter and is left out if that is off
        // the map. A health of 0.5 shows '~'.
        if (m.health && view.visible({cell.x + 1, cell.y})) {
            const float h = *m.health;
            if (h > 0.66f)
                grid_.put(cell.x + 1, cell.y, '+', {Color::Green});
            else if (h > 0.33f)
                grid_.put(cell.x + 1, cell.y, '~', {Color::Yellow});
            else
                grid_.put(cell.x + 1, cell.y, '!', {Color::Red, true});
        }
    }
    if (w.has_player) {
        const glm::ivec2 cell = view.to_cell(w.player);
        // The heading is turned into screen terms first, so the arrow agrees with the map
        // whichever way is up.
        grid_.put(cell.x, cell.y, heading_arrow(view.to_screen_direction(w.player_heading)),
                  {Color::Yellow, true, false, true});
    }
}

std::vector<std::string> TerminalUi::minimap_rows(const Snapshot& s, const Item& it,
                                                  int width) const {
    std::vector<std::string> rows(kMinimapRows, std::string(static_cast<std::size_t>(width), ' '));
    // The area starts at 0, 0, so a visible cell can index rows directly. Markers outside must be
    // skipped or moved to the edge before that, as the loop does. Sharing up_ keeps this map
    // turned like the big one.
    const MapView view{{0, 0, width, kMinimapRows}, s.world.centre, up_, kMinimapUnits};
    // The player last, on top; the goal is kept on the edge when it lies beyond.
    for (int pass = 0; pass < 2; ++pass)
        for (const auto& m : it.markers) {
            // The first pass takes everything but the player, the second the player alone.
            if ((m.icon == "player") != (pass == 1)) continue;
            glm::ivec2 cell = view.to_cell(m.position);
            if (!view.visible(cell)) {
                if (m.icon != "goal") continue;
                cell = view.edge_towards(cell);
            }
            rows[static_cast<std::size_t>(cell.y)][static_cast<std::size_t>(cell.x)] =
                minimap_icon(m.icon);
        }
    return rows;
}

void TerminalUi::draw_message(const std::vector<std::string>& lines, Rect area, const char* title) {
    int w = 0;
    for (const auto& l : lines) w = std::max(w, static_cast<int>(l.size()));
    // The 4 is a frame column and a space on each side. If the area is too small the box shrinks
    // to it, and lines that no longer fit are cut or left out.
    w = std::min(w + 4, area.w);
    const int h = std::min(static_cast<int>(lines.size()) + 2, area.h);
    const Rect r{area.x + (area.w - w) / 2, area.y + (area.h - h) / 2, w, h};
    grid_.frame(r, title, {Color::Yellow, true});
    // compose() reads this entry back straight after the call to learn where the quit box is.
    boxes_shown_.push_back(r);
    for (int i = 0; i < h - 2; ++i)
        grid_.text(r.x + 2, r.y + 1 + i, lines[static_cast<std::size_t>(i)], {}, w - 4);
}

void TerminalUi::draw_ad(const ShownAd& ad, Rect area) {
    grid_.fill(area, ' ');  // a full-screen ad hides the game
    const Rect r{area.x + 2, area.y + 1, area.w - 4, area.h - 2};
    const Style st{Color::Magenta, true};
    grid_.frame(r, "AD", st);
    boxes_shown_.push_back(r);
    std::vector<std::pair<std::string, Style>> lines = {
        {ad.kind, {Color::Default, true}},
        {ad.network.empty() ? std::string() : "from " + ad.network, kPlain},
        {"", kPlain},
        {std::string("C / Esc   close it") + (ad.rewarded ? " (no reward)" : ""), kPlain},
        {std::string("Enter     watch it to the end") + (ad.rewarded ? " (earns the reward)" : ""),
         kPlain},
        {"X         make it fail to show", kDim},
    };
    // A watcher's keys do not reach the ad, so only its kind and network are kept, the first two
    // lines.
    if (watch_only_) lines.resize(2);
    const int top = r.y + std::max(1, (r.h - static_cast<int>(lines.size())) / 2);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto& [text, style] = lines[i];
        // All lines start in one column, set as if the block were 36 wide: a frame of 76 puts it
        // 20 columns in. Longer lines run on and are cut before the right border.
        const int x = r.x + std::max(2, (r.w - 36) / 2);
        grid_.text(x, top + static_cast<int>(i), text, style, r.right() - 1 - x);
    }
}

void TerminalUi::draw_help(const Snapshot& s) {
    std::vector<std::string> parts;
    if (watch_only_) {
        parts = {"Watching a script", "+/- zoom", "Q quit"};
    } else if (s.ad) {
        parts = {"C close the ad", "Enter watch to the end", "X make it fail", "Q quit"};
    } else {
        if (s.world.shown) parts = {"WASD/arrows move", "Shift run", "Space jump", "F attack"};
        parts.push_back(s.world.shown ? "Tab/Enter" : "[key] or Tab/Enter: buttons");
        if (pause_ || resume_) parts.push_back("P pause");
        parts.push_back("N net");
        if (s.world.shown && grid_.width() >= 90) parts.push_back("+/- zoom");
        parts.push_back("Q quit");
    }
    std::string line = join(parts, "  ");
    // The line gets one leading space when drawn, so it may be at most width - 1 long. If it is
    // not, single spaces between the parts win back some room before the end is cut.
    if (static_cast<int>(line.size()) > grid_.width() - 1) line = join(parts, " ");
    grid_.text(0, grid_.height() - 1, " " + line, kDim, grid_.width());
}

const Grid& TerminalUi::compose(eng::Engine& engine, int width, int height, double now) {
    grid_ = Grid(width, height);
    // Cleared before the size check, so under the too-small notice the pointer finds nothing left
    // from the screen before.
    spots_.clear();
    boxes_shown_.clear();
    world_area_ = {};
    quit_box_ = {};
    // The keys of the screen composed now are the ones the next keys act on.
    awaiting_screen_ = false;
    too_small_ = width < kMinWidth || height < kMinHeight;
    if (too_small_) {
        const std::string size = std::to_string(width) + "x" + std::to_string(height);
        if (confirm_quit_) {
            draw_message({"Quit the game?", "Y: yes"}, {0, 0, width, height}, "Quit");
            quit_box_ = boxes_shown_.back();
        } else
            draw_message({"The terminal is " + size + ".", "Make it at least 80x24.", "Q quits."},
                         {0, 0, width, height}, "Cheetah Family");
        return grid_;
    }
    // The map's half diagonal in world units: a row spans two columns' worth.
    const float reach = units_per_column() * std::hypot(width / 2.0f, float(height));
    // At 80 by 24 and 1 unit a column the reach is hypot(40, 24), about 47 units, which covers the
    // corners however the map is turned.
    Snapshot s = read_snapshot(engine, reach);
    // Letters, hot keys, focus and box widths hold only within a scene. They are dropped before
    // read_controls runs, because it deals keys from book_ and checks the focus.
    if (s.scene != scene_) {
        scene_ = s.scene;
        letters_.forget();
        book_.forget();
        focus_.reset();
        box_widths_.clear();
        up_ = {0, 1};
        // A new scene's overlays start hidden; they follow the player's last choice.
        if (overlays_) apply_overlays(engine);
    }
    read_controls(s);

    draw_status(s, now);
    // Leaves out the status bar at the top and the sound and help rows at the bottom.
    const Rect main{0, 1, width, height - 3};
    if (s.world.shown) {
        draw_map(s, main);
        world_area_ = main;
    }

    const int inner = std::min(kMaxInner, main.w - 4);
    std::vector<Box> list = boxes(s, inner);
    std::vector<glm::ivec2> sizes;
    for (const auto& b : list) {
        int w = std::max(static_cast<int>(b.title.size()) + 2, std::min(b.min_width, inner));
        for (const auto& l : b.lines) w = std::max(w, static_cast<int>(l.text.size()));
        int& widest = box_widths_[b.title];
        // A box keeps the greatest width its title has had in this scene, so changing text does
        // not make it jitter. Panels with the same title share that width.
        widest = std::max(widest, w);
        sizes.push_back({widest + 4, static_cast<int>(b.lines.size()) + 2});
    }
    // The panels keep clear of the ads this screen draws, so a banner hides no title or clock.
    const std::vector<AdView> ad_views =
        ads_left_out_ ? std::vector<AdView>{} : read_ad_views(engine);
    std::vector<Rect> ad_rects = ads_left_out_ ? kept_clear_ : std::vector<Rect>{};
    for (const AdView& v : ad_views)
        if (auto r = ad_view_rect(v, main)) ad_rects.push_back(*r);
    // The rectangles are used by index beside list, so sizes must have one entry for each box, in
    // the same order.
    const auto rects = layout_boxes(sizes, main, s.world.shown, ad_rects);
    for (std::size_t i = 0; i < list.size(); ++i) {
        const Rect& r = rects[i];
        grid_.frame(r, list[i].title, list[i].interactive ? kFrame : kDim);
        boxes_shown_.push_back(r);
        // The rectangle's height decides how many lines are drawn; lines beyond it get no spot
        // either, so the pointer cannot press what is not shown.
        for (int j = 0; j < r.h - 2; ++j) {
            const auto& line = list[i].lines[static_cast<std::size_t>(j)];
            // The count returned becomes the width of the spot, so a click to the right of the
            // text does not press the button.
            const int n = grid_.text(r.x + 2, r.y + 1 + j, line.text, line.style, r.w - 4);
            if (line.button || line.trigger)
                spots_.push_back({{r.x + 2, r.y + 1 + j, n, 1}, line.button, line.trigger});
        }
    }

    std::string sound;
    if (!s.sounds.empty()) sound = "Sound: " + join(s.sounds, ", ");
    if (s.sound_paused) sound += sound.empty() ? "Sound paused" : " (paused)";
    grid_.text(1, height - 2, sound, {Color::Cyan});
    // The map's scale goes beside the sounds, where it covers nothing of the map.
    if (s.world.shown) {
        char scale[32];
        std::snprintf(scale, sizeof scale, "%g m/col", static_cast<double>(units_per_column()));
        const int x = width - 1 - static_cast<int>(std::strlen(scale));
        grid_.text(x, height - 2, scale, kDim);
        // Keeps a blank between a long sound line and the scale drawn over its end. At width 80,
        // "1 m/col" starts at column 72; a sound text of 71 characters, starting at column 1,
        // would reach column 71 and touch it.
        if (static_cast<int>(sound.size()) + 2 > x) grid_.put(x - 1, height - 2, ' ');
    }

    // The game's immediate-mode drawing goes over the retained UI; a full-screen ad covers both.
    eng::Gui gui;
    engine.draw_gui(gui);
    gui_areas_ =
        draw_immediate(grid_, gui, engine.device().screen_width(), engine.device().screen_height());

    if (!ads_left_out_) {
        draw_ad_views(grid_, ad_views, main);
        if (s.ad) draw_ad(*s.ad, main);
    }
    draw_help(s);
    // Drawn last so the question lies over everything else, a full-screen ad included.
    if (confirm_quit_) {
        draw_message({"Quit the game?", "", "Y       yes, quit", "any other key   keep playing"},
                     main, "Quit");
        quit_box_ = boxes_shown_.back();
    }
    return grid_;
}

}  // namespace app::term
