#pragma once
// A small game for the runner's tests: a canvas of buttons and labels, a hold button, a manager
// with methods a script can call, and a player moved by a stand-in controller that reads the
// same PlayerInput the real one does.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>

#include "app/executor.hpp"
#include "app/script.hpp"
#include "engine/engine.hpp"
#include "engine/input.hpp"
#include "engine/log.hpp"
#include "engine/rendering.hpp"
#include "engine/ui.hpp"
#include "support/quiet_log.hpp"

namespace runner_test {

class Probe : public eng::Behaviour {
  public:
    eng::Ref<eng::Text> label;
    bool rolling = false;
    bool bomb = false;
    void awake() override {
        // What the start scene does: read the store before the first frame.
        if (label) label->text = eng::Engine::current().prefs().get_string("Greeting", "none");
    }
    void update() override {
        if (bomb) throw std::runtime_error("boom");
        if (rolling && label)
            label->text += std::to_string(eng::Engine::current().random().range(0, 10));
    }
    void add(int n) {
        total += n;
        if (label) label->text = std::to_string(total);
    }
    void say(std::string s) {
        if (label) label->text = std::move(s);
    }
    void scale(float f) { eng::Engine::current().set_time_scale(f); }
    void hide(eng::Ref<eng::GameObject> o) {
        if (o) o->set_active(false);
    }
    void roll() { rolling = true; }
    void arm() { bomb = true; }
    void quit() { eng::Engine::current().device().quit(); }
    // Takes the Play button away at the very start of the next frame, before its input phase.
    void sabotage() {
        eng::Engine::current().post([] {
            if (auto* o = eng::Engine::current().find_path("Canvas/Play")) o->set_active(false);
        });
    }
    const eng::MethodTable& methods() const override {
        static const auto t = eng::MethodTable::of<Probe>({
            {"add", &Probe::add},
            {"say", &Probe::say},
            {"scale", &Probe::scale},
            {"hide", &Probe::hide},
            {"roll", &Probe::roll},
            {"arm", &Probe::arm},
            {"quit", &Probe::quit},
            {"sabotage", &Probe::sabotage},
        });
        return t;
    }
    int total = 0;
};

// Walks the player to the goto target at 4 units a second and lets go on arrival.
class StandInController : public eng::Behaviour {
  public:
    void update() override {
        auto& in = eng::PlayerInput::of(eng::Engine::current());
        if (!in.goto_target) return;
        eng::Vec3 p = transform().position();
        glm::vec2 here(p.x, p.z), to = *in.goto_target;
        glm::vec2 d = to - here;
        float step = 4.0f * eng::Time::delta();
        if (glm::length(d) <= step) {
            transform().set_position({to.x, p.y, to.y});
            in.goto_target.reset();
            return;
        }
        here += d / glm::length(d) * step;
        transform().set_position({here.x, p.y, here.y});
    }
};

inline void build_test_scene(eng::Scene& s) {
    auto& canvas = s.create("Canvas");
    auto& label = s.create("Label", &canvas).add_component<eng::Text>();
    auto& probe = s.create("Manager").add_component<Probe>();
    probe.label = eng::Ref<eng::Text>(&label);
    auto& play = s.create("Play", &canvas).add_component<eng::Button>();
    play.on_click.push_back({eng::Ref<eng::Behaviour>(&probe), "add", 1});
    auto& locked = s.create("Locked", &canvas).add_component<eng::Button>();
    locked.interactable = false;
    locked.on_click.push_back({eng::Ref<eng::Behaviour>(&probe), "add", 100});
    auto& panel = s.create("Panel", &canvas);
    s.create("Inner", &panel).add_component<eng::Button>();
    panel.set_active(false);
    auto& hold = s.create("Hold", &canvas).add_component<eng::EventTrigger>();
    hold.pointer_down.push_back({eng::Ref<eng::Behaviour>(&probe), "say", std::string("down")});
    hold.pointer_up.push_back({eng::Ref<eng::Behaviour>(&probe), "say", std::string("up")});
    auto& quit = s.create("Quit", &canvas).add_component<eng::Button>();
    quit.on_click.push_back({eng::Ref<eng::Behaviour>(&probe), "quit", {}});
    // A panel's backdrop, drawn over everything before it once shown.
    auto& cover = s.create("Cover", &canvas);
    cover.add_component<eng::Image>().blocks_pointer = true;
    cover.set_active(false);
    auto& player = s.create("Player");
    player.add_component<StandInController>();
    player.add_component<eng::Renderer>().set_shared_material(eng::make_material("coat"));
    s.create("Cave").transform().set_position({3, 0, 4});
}

// Runs a script on a fresh engine (1/64 s a frame) whose start scene is the test scene.
class RunnerTest : public test_support::QuietLogTest {
  protected:
    static constexpr double kStep = 1.0 / 64.0;

    app::RunResult run(const std::string& text, std::uint64_t seed = 1,
                       std::optional<double> max_seconds = {}) {
        engine.reset();
        engine = std::make_unique<eng::Engine>(std::make_unique<eng::ManualFrameClock>(kStep));
        engine->random().seed(seed);
        engine->set_wall_clock(std::make_unique<eng::ManualWallClock>(
            std::chrono::system_clock::time_point(std::chrono::hours(24 * 365 * 50))));
        engine->register_scene("start", build_test_scene);
        if (setup) setup(*engine);
        out.str("");
        app::ScriptRunner runner(
            *engine, {kStep, max_seconds, [this] { engine->load_scene_now("start"); }, &out});
        return runner.run(app::parse_script(text, "t.script"));
    }
    Probe& probe() { return *engine->find_path("Manager")->get_component<Probe>(); }

    std::function<void(eng::Engine&)> setup;
    std::unique_ptr<eng::Engine> engine;
    std::ostringstream out;
};

}  // namespace runner_test
