#pragma once
// The seam for what the player sees and touches in an interactive run. The loop asks it for input
// between frames and lets it draw at the end of every frame (Engine::on_frame_end); headless runs
// have none.
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "app/options.hpp"
#include "engine/engine.hpp"

namespace app {

// The front end cannot start (no terminal, an unknown terminal type): the run ends with the message
// and exit code 2 before the game starts.
class FrontendError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class Frontend {
  public:
    virtual ~Frontend() = default;
    // Before the first frame, once the engine is set up. Throws FrontendError.
    virtual void open(eng::Engine&) {}
    // Between frames: hand the player's input in (Engine::queue_input, eng::PlayerInput). Returns
    // false when the player asked to leave.
    virtual bool poll_input(eng::Engine&) = 0;
    // At the end of every frame, and between polls while the game is held.
    virtual void draw(eng::Engine&) = 0;
    // The front end's own notice is up (a Quit box, a screen too small to play on): the loop
    // steps no frame until it is gone, and keeps polling and drawing.
    virtual bool holds_game() const { return false; }
    // After the last frame, before the engine goes away. Also done by the destructor when a run
    // ends by an exception.
    virtual void close(eng::Engine&) {}
    // Draws the current frame and writes it to `file` as PNG (the script's `screenshot`). Returns
    // why it could not, or an empty text.
    virtual std::string screenshot(eng::Engine&, const std::filesystem::path&) {
        return "no window to take a screenshot of (play the script with --window)";
    }
};

// Draws nothing and reads nothing.
class NullFrontend final : public Frontend {
  public:
    bool poll_input(eng::Engine&) override { return true; }
    void draw(eng::Engine&) override {}
};

enum class FrontendMode {
    Play,   // the player plays from the keyboard
    Watch,  // a script plays; keys only zoom and stop it
};

// Which front end, and the window's size.
struct FrontendChoice {
    FrontendMode mode = FrontendMode::Play;
    Screen screen = Screen::Terminal;
    int width = 1280, height = 720;
};

// True when an X11 or Wayland display is named in the environment.
bool display_available();

// The front end an interactive run uses: the window (Screen::Auto: when a display is available),
// else the terminal.
std::unique_ptr<Frontend> make_frontend(const FrontendChoice& choice);

}  // namespace app
