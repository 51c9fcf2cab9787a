#pragma once
// The random player: between frames it now and then does what a restless player would (clicks a
// button that takes clicks, presses and lets go of a hold button, runs, jumps, attacks, loses and
// regains the network and the focus, closes or finishes or breaks a shown ad). Its choices come
// from its own generator seeded from the run's seed, so a seed replays the same play.
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine.hpp"
#include "engine/math.hpp"

namespace app {

class Monkey {
  public:
    Monkey(std::uint64_t seed, bool verbose);
    // Before each frame. The engine may be a new one after a restart: nothing is kept across.
    void act(eng::Engine& engine);
    // Forgets held buttons and pending refocus (the game was started again).
    void reset();
    std::uint64_t actions() const { return actions_; }

  private:
    void choose(eng::Engine& engine);
    void note(const std::string& what);
    // One of the components of type T that `usable` accepts, at random; null when none is.
    template <class T, class F>
    T* pick(eng::Engine& engine, F usable) {
        std::vector<T*> found;
        for (auto* c : engine.find_objects_of_type<T>())
            if (usable(*c)) found.push_back(c);
        if (found.empty()) return nullptr;
        return found[static_cast<std::size_t>(random_.range(0, static_cast<int>(found.size())))];
    }

    eng::Random random_;
    bool verbose_;
    int wait_ = 0;                   // frames until the next action
    int refocus_in_ = -1;            // frames until the focus comes back, -1 when focused
    int release_in_ = -1;            // frames until the held trigger is let go
    eng::Ref<eng::Behaviour> held_;  // the EventTrigger being held
    std::uint64_t actions_ = 0;
};

// A whole random play of `seconds` at `fps`: `make` builds the game's engine, ready for
// start_game(). A game the monkey quits is started again, as a player would, until the time is
// up. Returns an ExitCode (3 with the seed and the broken check on `err`) or 128 + signal. However
// it ends, its last line on `err` is "cheetah: random play with seed N: I inputs over S s of play
// in G games" (S in game-clock real time).
int run_monkey(const std::function<std::unique_ptr<eng::Engine>()>& make, double seconds, int fps,
               std::uint64_t seed, bool verbose, std::ostream& err);

}  // namespace app
