#pragma once
// Plays a parsed script against an engine: lines between two waits run between frames, waits step
// the engine's fixed clock, and the first line that fails ends the run with its file and line.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/loop.hpp"
#include "app/options.hpp"
#include "app/script.hpp"
#include "engine/engine.hpp"

namespace app {

struct RunResult {
    int exit_code = 0;    // an ExitCode, or 128 + signal when stopped
    std::string message;  // empty when the run passed
    std::uint64_t frames = 0;
};

struct ScriptRunnerOptions {
    // Real seconds per frame: the step of the engine's fixed frame clock.
    double frame_seconds = 1.0 / 60.0;
    // Reaching it before the script's end fails the run (the lines after it were never checked).
    std::optional<double> max_seconds;
    // Loads the first scene. Called once, just before the first line that steps the game or looks
    // at its objects, so the lines before it (set-pref, network, clock, ...) shape what the first
    // scene sees when it wakes. Empty: the caller has loaded a scene already.
    std::function<void()> start;
    // Where `dump` writes (stdout when null).
    std::ostream* out = nullptr;
    // After every frame, when set: a script watched in the terminal waits here for real time to
    // catch up and reads the keys. Returning false stops the run where it is (exit 130, as for
    // Ctrl-C): the person watching has had enough.
    std::function<bool()> between_frames;
    // `screenshot FILE`: writes the frame on show, returning why it could not (empty: done).
    // Unset: there is no window (a headless run), and the line fails.
    std::function<std::string(const std::filesystem::path&)> screenshot;
};

class ScriptRunner {
  public:
    ScriptRunner(eng::Engine& engine, ScriptRunnerOptions options);
    ~ScriptRunner();
    RunResult run(const Script& script);

  private:
    struct Pending;
    bool execute(const Command& c);
    bool act(const Command& c);
    bool expect(const Command& c);
    // Steps up to `n` frames, stopping early once `done` holds after a frame. Reports whether
    // the run may go on; a quit ends stepping without failing.
    bool advance(const Command& c, std::uint64_t n, const std::function<bool()>& done = {});
    bool settle_pending();
    // The object at the line's path with a component of type T that takes pointer input now.
    template <class T>
    T* pointer_target(const Command& c, const char* kind, const char* verb);
    // Hands an input to the next frame's input phase; after that frame, an input that was not
    // taken fails its line with `refusal`.
    void queue_checked(const Command& c, std::function<bool()> input, std::string refusal);
    void ensure_started();
    bool fail(const Command& c, const std::string& reason, int code = 1);
    bool broken(const Command& c, const std::string& problem);
    eng::GameObject* object(const Command& c, const std::string& path);
    std::uint64_t frames_for(double seconds) const;

    eng::Engine& engine_;
    ScriptRunnerOptions options_;
    FrameLoop loop_;
    const Script* script_ = nullptr;
    bool started_ = false;
    bool quit_ = false;
    std::vector<Pending> pending_;
    std::optional<RunResult> failure_;
};

}  // namespace app
