#include "app/frontend.hpp"

#include <dlfcn.h>

#include <cstdlib>
#include <string>

#include "app/terminal/curses_frontend.hpp"
#include "app/window_module.hpp"

namespace app {

namespace {

// Stands in for a window whose module could not be loaded: its opening fails as a window's does
// (no display, no OpenGL), so the run falls back or stops exactly as it would then.
class UnloadedWindow final : public Frontend {
  public:
    explicit UnloadedWindow(std::string why) : why_(std::move(why)) {}
    void open(eng::Engine&) override { throw FrontendError(why_); }
    bool poll_input(eng::Engine&) override { return false; }
    void draw(eng::Engine&) override {}

  private:
    std::string why_;
};

// Loads the module once and keeps it for the life of the process: a front end it made, its
// sound thread and its static objects must never outlive their code. Returns null with `why` set
// when the module is missing or broken.
CheetahWindowFactory window_factory(std::string& why) {
    static CheetahWindowFactory factory = nullptr;
    static std::string failure;
    static const bool loaded = [] {
        const std::filesystem::path file = window_module_path();
        if (file.empty()) {
            failure = "cannot find the executable's own folder to load the window front end from";
            return false;
        }
        // RTLD_NOW: a module that does not fit this executable fails here, with the name of
        // what it lacks, rather than at some later call.
        void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            failure = std::string("cannot load the window front end: ") + dlerror();
            return false;
        }
        factory =
            reinterpret_cast<CheetahWindowFactory>(dlsym(handle, "cheetah_make_window_frontend"));
        if (!factory) {
            failure = "cannot load the window front end: " + file.string() +
                      " has no cheetah_make_window_frontend";
            return false;
        }
        return true;
    }();
    if (!loaded) why = failure;
    return factory;
}

}  // namespace

std::filesystem::path window_module_path() {
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec || exe.empty()) return {};
    return exe.parent_path() / CHEETAH_WINDOW_MODULE;
}

bool display_available() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"})
        if (const char* v = std::getenv(name); v && *v) return true;
    return false;
}

std::unique_ptr<Frontend> make_frontend(const FrontendChoice& choice) {
    const bool window =
        choice.screen == Screen::Window || (choice.screen == Screen::Auto && display_available());
    if (window) {
        std::string why;
        if (const CheetahWindowFactory make = window_factory(why))
            return std::unique_ptr<Frontend>(make(&choice));
        return std::make_unique<UnloadedWindow>(why);
    }
    return term::make_curses_frontend(choice.mode == FrontendMode::Watch);
}

}  // namespace app
