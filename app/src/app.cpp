#include "app/app.hpp"

#include <cmath>
#include <iostream>
#include <optional>
#include <random>
#include <sstream>
#include <thread>

#include "app/executor.hpp"
#include "app/frontend.hpp"
#include "app/loop.hpp"
#include "app/monkey.hpp"
#include "app/script.hpp"
#include "app/settings.hpp"
#include "engine/files.hpp"
#include "engine/log.hpp"
#include "scenes/scenes.hpp"

namespace app {
namespace {

// Links the game opens are reported in the log, where scripts can look for them.
class LinkReporter final : public eng::EngineModule {
  public:
    explicit LinkReporter(eng::Engine& engine) : engine_(engine) {}
    void end_of_frame() override {
        const auto& urls = engine_.device().opened_urls();
        for (; seen_ < urls.size(); ++seen_) eng::log::info("Opened link: " + urls[seen_]);
    }

  private:
    eng::Engine& engine_;
    std::size_t seen_ = 0;
};

// The log goes to stderr: errors only, or every line with --verbose. Undone at scope exit.
class LogToStream {
  public:
    LogToStream(std::ostream& err, bool verbose) {
        eng::log::set_echo(false);
        eng::log::set_sink([&err, verbose](const eng::LogLine& line) {
            if (line.level == eng::LogLevel::Error)
                err << "error: " << line.text << '\n';
            else if (verbose)
                err << (line.level == eng::LogLevel::Warning ? "warning: " : "") << line.text
                    << '\n';
        });
    }
    ~LogToStream() {
        eng::log::set_sink(nullptr);
        eng::log::set_echo(true);
    }
};

std::uint64_t fresh_seed() {
    std::random_device device;
    return (static_cast<std::uint64_t>(device()) << 32) ^ device();
}

int run_frames(eng::Engine& engine, const Options& o, std::ostream& err) {
    FrameLoop loop(engine, 1.0 / o.fps, o.max_seconds);
    for (;;) {
        switch (loop.step()) {
            case FrameStatus::Ran:
                continue;
            case FrameStatus::Quit:
                return kExitOk;
            case FrameStatus::TimeUp:
                if (o.verbose) err << "cheetah: stopped after " << loop.seconds() << " s\n";
                return kExitOk;
            case FrameStatus::Stopped:
                return 128 + stop_signal();
            case FrameStatus::Broken:
                err << "cheetah: " << loop.problem() << '\n';
                return kExitInternalCheck;
        }
    }
}

// Keeps a real-time run to its frame rate: a slow frame does not make the next ones rush.
class Pacer {
  public:
    void wait(int rate) {
        next_ += std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(1.0 / rate));
        const auto now = std::chrono::steady_clock::now();
        if (next_ < now) next_ = now;
        std::this_thread::sleep_until(next_);
    }

  private:
    std::chrono::steady_clock::time_point next_ = std::chrono::steady_clock::now();
};

// Opens the front end and draws through it at the end of every frame; gives the terminal back
// however the run ends, an escaping exception included.
class OpenFrontend {
  public:
    OpenFrontend(eng::Engine& engine, const FrontendChoice& choice)
        : engine_(engine), frontend_(make_frontend(choice)) {
        try {
            frontend_->open(engine_);
        } catch (const FrontendError&) {
            // Only a window that was asked for is an error: one picked because a display is named
            // gives way to the terminal (a stale DISPLAY over ssh, say).
            if (choice.screen != Screen::Auto || !display_available()) throw;
            FrontendChoice terminal = choice;
            terminal.screen = Screen::Terminal;
            frontend_ = make_frontend(terminal);
            frontend_->open(engine_);
        }
        engine_.on_frame_end = [this] { frontend_->draw(engine_); };
    }
    ~OpenFrontend() {
        engine_.on_frame_end = nullptr;
        frontend_->close(engine_);
    }
    Frontend& operator*() { return *frontend_; }
    Frontend* operator->() { return frontend_.get(); }

  private:
    eng::Engine& engine_;
    std::unique_ptr<Frontend> frontend_;
};

int run_interactive(eng::Engine& engine, const Options& o, std::ostream& err) {
    // The terminal is checked before the game starts, so a run without one costs nothing.
    std::optional<OpenFrontend> frontend;
    try {
        frontend.emplace(
            engine, FrontendChoice{FrontendMode::Play, o.screen, o.window_width, o.window_height});
    } catch (const FrontendError& e) {
        err << "cheetah: " << e.what() << '\n';
        return kExitBadInput;
    }
    start_game(engine);
    FrameLoop loop(engine, 1.0 / o.fps, o.max_seconds);
    int code = kExitOk;
    std::string problem;
    Pacer pacer;
    bool held = false;
    while ((*frontend)->poll_input(engine)) {
        if ((*frontend)->holds_game()) {
            if (stop_signal()) {
                code = 128 + stop_signal();
                break;
            }
            (*frontend)->draw(engine);
            held = true;
            pacer.wait(o.fps);
            continue;
        }
        // The time spent held is no game time: a fresh steady clock starts from this frame,
        // as a paused player in a mature engine comes back to the frame it left.
        if (held) engine.set_clock(std::make_unique<eng::SteadyFrameClock>());
        held = false;
        const FrameStatus s = loop.step();
        if (s == FrameStatus::Stopped) code = 128 + stop_signal();
        if (s == FrameStatus::Broken) {
            problem = loop.problem();
            code = kExitInternalCheck;
        }
        if (s != FrameStatus::Ran) break;
        // The game may ask for its own rate; otherwise --fps.
        const int rate =
            engine.device().target_frame_rate() > 0 ? engine.device().target_frame_rate() : o.fps;
        pacer.wait(rate);
    }
    frontend.reset();  // the message goes to the terminal the player gets back
    if (!problem.empty()) err << "cheetah: " << problem << '\n';
    return code;
}

// A script run. Without --headless the script plays in the terminal at real speed for a person to
// watch; it runs on the same fixed clock either way, so it passes or fails the same.
int run_script(eng::Engine& engine, const Script& script, const Options& o, std::ostream& out,
               std::ostream& err) {
    std::optional<OpenFrontend> frontend;
    std::ostringstream dumped;  // `dump` output waits until the screen is given back
    ScriptRunnerOptions ro{1.0 / o.fps, o.max_seconds, [&] { start_game(engine); }, &out};
    Pacer pacer;
    if (!o.headless) {
        try {
            frontend.emplace(engine, FrontendChoice{FrontendMode::Watch, o.screen, o.window_width,
                                                    o.window_height});
        } catch (const FrontendError& e) {
            err << "cheetah: " << e.what() << '\n';
            return kExitBadInput;
        }
        ro.out = &dumped;
        ro.screenshot = [&](const std::filesystem::path& file) {
            return (*frontend)->screenshot(engine, file);
        };
        ro.between_frames = [&] {
            pacer.wait(o.fps);
            if (!(*frontend)->poll_input(engine)) return false;
            // The script's clock is a fixed one: holding it is not stepping it.
            while ((*frontend)->holds_game() && !stop_signal()) {
                (*frontend)->draw(engine);
                pacer.wait(o.fps);
                if (!(*frontend)->poll_input(engine)) return false;
            }
            return true;
        };
    }
    RunResult r = ScriptRunner(engine, std::move(ro)).run(script);
    frontend.reset();
    out << dumped.str();
    if (!r.message.empty()) err << r.message << '\n';
    // What the speed figures add up: the play a script covered, in game-clock real time.
    if (o.verbose)
        err << "cheetah: the script played " << engine.frame_count() << " frames, "
            << engine.unscaled_time() << " s\n";
    return r.exit_code;
}

}  // namespace

std::chrono::system_clock::time_point headless_wall_clock_start() {
    using namespace std::chrono;
    return sys_days{year{2025} / June / 1} + hours{12};
}

std::unique_ptr<eng::Engine> build_engine(const Options& o, const RunContext& context,
                                          const nlohmann::json* settings,
                                          const std::string& settings_name) {
    // A script gets the fixed clocks whether or not it is watched in the terminal, so that it
    // plays the same either way.
    const bool fixed = o.headless || o.script.has_value();
    std::unique_ptr<eng::FrameClock> clock;
    if (fixed)
        clock = std::make_unique<eng::ManualFrameClock>(1.0 / o.fps);
    else
        clock = std::make_unique<eng::SteadyFrameClock>();
    auto engine = std::make_unique<eng::Engine>(std::move(clock));
    engine->set_prefs(eng::Preferences::open(
        context.data_dir / eng::Preferences::kFileName,
        context.saves ? eng::Preferences::Saving::On : eng::Preferences::Saving::Off));
    if (fixed)
        engine->set_wall_clock(std::make_unique<eng::ManualWallClock>(headless_wall_clock_start()));
    engine->random().seed(context.seed);
    engine->device().set_link_mode(fixed ? eng::LinkMode::RecordOnly : eng::LinkMode::Launch);
    engine->add_module(std::make_unique<LinkReporter>(*engine));
    engine->on_scene_loaded = [](eng::Scene& s) { eng::log::info("Loaded scene " + s.name()); };
    for (const auto& install : engine_installers()) install(*engine, context);
    if (settings) apply_settings(*settings, *engine, settings_name);
    scenes::register_all(*engine);
    return engine;
}

void start_game(eng::Engine& engine) {
    if (engine.build_list().empty()) {
        eng::log::error("No scene to start: the build list is empty");
        return;
    }
    engine.load_scene_now(engine.build_list().front());
}

int save_at_exit(eng::Engine& engine, int code, std::ostream& err) {
    eng::Preferences& prefs = engine.prefs();
    if (!prefs.dirty() || prefs.flush()) return code;
    err << "cheetah: the preferences were not saved to " << prefs.file().string() << " ("
        << prefs.last_failure() << "); this run's progress is lost\n";
    return code == kExitOk ? kExitNotSaved : code;
}

int run_main(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    Options o;
    std::filesystem::path data_dir;
    try {
        o = parse_options(args);
        if (o.help) {
            out << usage_text();
            return kExitOk;
        }
        if (o.version) {
            out << version_text() << '\n';
            return kExitOk;
        }
        data_dir = resolve_data_dir(o);
    } catch (const UsageError& e) {
        err << "cheetah: " << e.what() << '\n';
        return kExitBadInput;
    }

    // Everything the user handed in is read before the game starts, so a mistake costs nothing.
    std::optional<Script> script;
    nlohmann::json settings;
    try {
        if (o.script) script = load_script(*o.script);
        if (o.settings) settings = load_settings_file(*o.settings);
    } catch (const std::exception& e) {
        err << e.what() << '\n';
        return kExitBadInput;
    }
    std::error_code ec;
    std::filesystem::create_directories(data_dir, ec);
    if (ec || !std::filesystem::is_directory(data_dir)) {
        err << "cheetah: cannot create the data folder " << data_dir.string() << ": "
            << (ec ? ec.message() : "not a folder") << '\n';
        return kExitBadInput;
    }

    // One copy of the game writes a data folder at a time; the lock goes with the process, however
    // it ends.
    std::optional<eng::FolderLock> folder_lock;
    if (!o.no_save) {
        std::string why;
        bool elsewhere = false;
        folder_lock = eng::FolderLock::take(data_dir, why, elsewhere);
        if (!folder_lock) {
            if (elsewhere)
                err << "cheetah: the data folder " << data_dir.string()
                    << " is in use by another copy of the game (" << why
                    << "); use --no-save to play without saving\n";
            else
                err << "cheetah: cannot lock the data folder: " << why
                    << "; use --no-save to play without saving\n";
            return kExitBadInput;
        }
        eng::remove_leftover_temporaries(data_dir);
    }

    LogToStream log_guard(err, o.verbose);
    eng::log::clear();  // `expect log` looks at this run's lines only
    register_modules();
    const bool replayable = o.headless || o.script.has_value();
    RunContext context{data_dir, o.headless, o.seed.value_or(replayable ? 0 : fresh_seed()),
                       o.verbose};
    context.saves = !o.no_save;
    context.unattended = o.headless && !o.script && !o.monkey_seconds;
    const std::string settings_name = o.settings ? o.settings->string() : std::string();
    auto make = [&]() {
        return build_engine(o, context, o.settings ? &settings : nullptr, settings_name);
    };
    try {
        std::unique_ptr<eng::Engine> engine;
        try {
            engine = make();
        } catch (const SettingsError& e) {
            err << e.what() << '\n';
            return kExitBadInput;
        }
        install_stop_signals();

        if (o.monkey_seconds) {
            engine.reset();  // the monkey builds its own, and again after each quit
            double seconds = std::min(*o.monkey_seconds, o.max_seconds.value_or(*o.monkey_seconds));
            return run_monkey(make, seconds, o.fps, context.seed, o.verbose, err);
        }
        int code = kExitOk;
        if (script) {
            code = run_script(*engine, *script, o, out, err);
        } else if (o.headless) {
            start_game(*engine);
            code = run_frames(*engine, o, err);
        } else {
            code = run_interactive(*engine, o, err);
        }
        return save_at_exit(*engine, code, err);
    } catch (const std::exception& e) {
        err << "cheetah: internal check failed: an exception escaped: " << e.what() << '\n';
        return kExitInternalCheck;
    }
}

}  // namespace app
