#pragma once
// A small engine on an exact clock (1/64 s a frame) and a behaviour that writes down its hooks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/detail/scheduler.hpp"
#include "engine/engine.hpp"
#include "engine/log.hpp"

namespace test {

struct Journal {
    std::vector<std::string> lines;
    void add(std::string s) { lines.push_back(std::move(s)); }
    void clear() { lines.clear(); }
    long count(const std::string& s) const { return std::count(lines.begin(), lines.end(), s); }
};

inline Journal& journal() {
    static Journal j;
    return j;
}

// Writes "<label>.<hook>" for every hook; label defaults to the object's name.
class Recorder : public eng::Behaviour {
  public:
    std::string label;
    std::function<void(Recorder&)> on_awake, on_start, on_update;
    std::string id() const { return label.empty() ? game_object().name() : label; }
    void awake() override {
        journal().add(id() + ".awake");
        if (on_awake) on_awake(*this);
    }
    void on_enable() override { journal().add(id() + ".enable"); }
    void start() override {
        journal().add(id() + ".start");
        if (on_start) on_start(*this);
    }
    void update() override {
        journal().add(id() + ".update");
        if (on_update) on_update(*this);
    }
    void on_disable() override { journal().add(id() + ".disable"); }
    void on_destroy() override { journal().add(id() + ".destroy"); }
};

class EngineTest : public ::testing::Test {
  protected:
    static constexpr double kStep = 1.0 / 64.0;
    EngineTest() : engine(std::make_unique<eng::ManualFrameClock>(kStep)) {
        journal().clear();
        eng::log::clear();
        eng::log::set_echo(false);
    }
    ~EngineTest() override { eng::log::set_echo(true); }
    // Registers and loads a scene built by `build`.
    void load(std::function<void(eng::Scene&)> build, const std::string& name = "test") {
        if (!engine.has_scene(name)) engine.register_scene(name, std::move(build));
        engine.load_scene_now(name);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) engine.step();
    }
    eng::Engine engine;
};

}  // namespace test
