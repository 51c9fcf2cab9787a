#pragma once
// The window front end on SDL2 and OpenGL: the world in 3D from the shown camera, and over it the
// boxes of the terminal front end's screen (the same layout, hot keys, Quit box and ad keys,
// composed by term::TerminalUi), drawn in a monospaced font. The pointer clicks the control under
// it; keys act as in the terminal.
#include <memory>

#include "app/frontend.hpp"
#include "app/terminal/terminal_ui.hpp"
#include "app/window/ad_layout.hpp"

namespace app::win {

class SoundOutput;

class WindowFrontend final : public Frontend {
  public:
    explicit WindowFrontend(const FrontendChoice& choice);
    ~WindowFrontend() override;

    // Throws FrontendError when there is no display, no OpenGL or no font.
    void open(eng::Engine& engine) override;
    bool poll_input(eng::Engine& engine) override;
    void draw(eng::Engine& engine) override;
    bool holds_game() const override;
    void close(eng::Engine& engine) override;
    std::string screenshot(eng::Engine& engine, const std::filesystem::path& file) override;

    // The pixel in the middle of a cell of the composed screen, for a pointer aimed at a control.
    int cell_width() const;
    int cell_height() const;
    const term::TerminalUi& ui() const;
    // The speaker, while the window is open (silent when no audio device opened).
    const SoundOutput* sound() const;
    // The ads the last frame showed, where a pointer meets them.
    const AdScreen& ads_shown() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

std::unique_ptr<Frontend> make_window_frontend(const FrontendChoice& choice);

}  // namespace app::win
