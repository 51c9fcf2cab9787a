/*
 * Plays the game with random input for a fixed number of frames, to see whether any frame breaks.
 * Before each step of a FrameLoop, act() ends whatever press or focus loss has run its time, then
 * now and then lets choose() roll one new input. A game that quits is saved and replaced by a
 * fresh engine, while the one Monkey carries on with its dice and its count. The run ends when the
 * frames are used up, on a stop signal, on a failed check or on a failed save.
 */
#include "app/monkey.hpp"

#include <cmath>
#include <cstdio>
#include <ostream>

#include "app/ad_driver.hpp"
#include "app/app.hpp"
#include "app/loop.hpp"
#include "app/network.hpp"
#include "engine/input.hpp"
#include "engine/log.hpp"
#include "engine/ui.hpp"

namespace app {

Monkey::Monkey(std::uint64_t seed, bool verbose)
    // Apart from the game's own generator, so the monkey's dice do not shift the game's.
    : random_(seed ^ 0x6d6f6e6b6579ULL), verbose_(verbose) {}

// Drops what belonged to the game that ended. The generator and the action count stay, so the next
// game gets new rolls and the report covers all games.
void Monkey::reset() {
    wait_ = 0;
    refocus_in_ = -1;
    release_in_ = -1;
    held_.reset();
}

void Monkey::note(const std::string& what) {
    ++actions_;
    if (verbose_) eng::log::info("monkey: " + what);
}

// The countdowns fire on the call that finds them at 0 and then rest at -1, which means idle. A
// release_in_ of 2 set in one call is lowered to 1 and 0 by the next two, and the third releases.
void Monkey::act(eng::Engine& engine) {
    if (refocus_in_ >= 0 && refocus_in_-- == 0) {
        engine.device().set_focus(true);
        note("focus on");
    }
    if (release_in_ >= 0 && release_in_-- == 0) {
        // The held object may have gone since the press, for instance with its scene; then there
        // is nothing to release and only the reference is dropped.
        if (auto* t = dynamic_cast<eng::EventTrigger*>(held_.get())) {
            note("release " + t->game_object().path());
            // The queued call holds a reference, not a pointer, and looks again when it runs, as
            // the object can vanish in between.
            engine.queue_input([ref = eng::Ref<eng::EventTrigger>(t)] {
                if (auto* x = ref.get()) x->release();
            });
        }
        held_.reset();
    }
    // A wait_ of 3 skips three calls and chooses on the fourth.
    if (wait_-- > 0) return;
    wait_ = random_.range(1, 20);
    choose(engine);
}

// One roll picks the kind of input by ranges: below 10 an ad action, below 50 a click, below 60 a
// press and so on. A roll that finds no target does nothing and is not counted.
void Monkey::choose(eng::Engine& engine) {
    auto& input = eng::PlayerInput::of(engine);
    int roll = random_.range(0, 100);
    if (roll < 10) {
        if (AdDriver* ads = ad_driver(engine); ads && ads->ad_shown()) {
            const AdAction a = static_cast<AdAction>(random_.range(0, 3));
            std::string why;
            const bool done = ads->act(a, why);
            note("ad " + std::string(to_string(a)) + (done ? "" : " (refused: " + why + ")"));
            return;
        }
        roll = 10;  // no ad to act on: click instead
    }
    if (roll < 50) {
        eng::Button* b = pick<eng::Button>(engine, [](auto& x) { return x.accepts_click(); });
        if (!b) return;
        note("click " + b->game_object().path());
        engine.queue_input([ref = eng::Ref<eng::Button>(b)] {
            if (auto* x = ref.get()) x->click();
        });
    } else if (roll < 60) {
        // One press at a time, because held_ and release_in_ can follow only one.
        if (held_) return;
        eng::EventTrigger* t =
            pick<eng::EventTrigger>(engine, [](auto& x) { return x.accepts_pointer(); });
        if (!t) return;
        note("press " + t->game_object().path());
        held_ = eng::Ref<eng::Behaviour>(t);
        release_in_ = random_.range(1, 90);
        engine.queue_input([ref = eng::Ref<eng::EventTrigger>(t)] {
            if (auto* x = ref.get()) x->press();
        });
    } else if (roll < 75) {
        if (random_.range(0, 5) == 0) {
            input.move = {0, 0};
            note("stop");
        } else {
            input.move = random_.inside_unit_circle();
            input.run = random_.range(0, 2) == 1;
            note("move " + std::to_string(input.move.x) + " " + std::to_string(input.move.y) +
                 (input.run ? " run" : " walk"));
        }
    } else if (roll < 83) {
        input.jump_pressed = true;
        note("jump");
    } else if (roll < 91) {
        input.attack_held = !input.attack_held;
        note(input.attack_held ? "attack" : "attack released");
    } else if (roll < 96) {
        static constexpr eng::Reachability kinds[] = {eng::Reachability::NotReachable,
                                                      eng::Reachability::ReachableViaCarrier,
                                                      eng::Reachability::ReachableViaLocalNetwork};
        // Must stay within 0 to 2, the indexes of kinds.
        const int k = random_.range(0, 3);
        engine.device().set_reachability(kinds[k]);
        // While focus is already off, this roll does nothing, so the pending return of focus is
        // not pushed back.
        note(std::string("network ") + network_name(kinds[k]));
    } else if (refocus_in_ < 0) {
        engine.device().set_focus(false);
        refocus_in_ = random_.range(1, 60);
        note("focus off");
    }
}

int run_monkey(const std::function<std::unique_ptr<eng::Engine>()>& make, double seconds, int fps,
               std::uint64_t seed, bool verbose, std::ostream& err) {
    // Rounds a part frame up: 2.51 s at 30 fps is 75.3, so 76 frames. Taking off 1e-9 first keeps
    // a product a hair above 75 from becoming 76.
    const auto frames_total = static_cast<std::uint64_t>(std::ceil(seconds * fps - 1e-9));
    std::uint64_t frames_left = frames_total;
    std::uint64_t games = 0;
    Monkey monkey(seed, verbose);
    // The soak adds these up over its seeds, so every way out of the play says them once.
    auto report = [&](int code) {
        const double played = static_cast<double>(frames_total - frames_left) / fps;
        char line[200];
        std::snprintf(
            line, sizeof line,
            "cheetah: random play with seed %llu: %llu inputs over %.1f s of play in %llu "
            "game%s\n",
            static_cast<unsigned long long>(seed),
            static_cast<unsigned long long>(monkey.actions()), played,
            static_cast<unsigned long long>(games), games == 1 ? "" : "s");
        err << line;
        return code;
    };
    for (;;) {
        std::unique_ptr<eng::Engine> engine = make();
        ++games;
        start_game(*engine);
        FrameLoop loop(*engine, 1.0 / fps, std::nullopt);
        FrameStatus s = FrameStatus::Ran;
        while (frames_left > 0 && s == FrameStatus::Ran) {
            monkey.act(*engine);
            s = loop.step();
            // The frame that asked to quit was played too, so it counts; a stopped or broken step
            // does not.
            if (s == FrameStatus::Ran || s == FrameStatus::Quit) --frames_left;
        }
        if (s == FrameStatus::Broken) {
            err << "cheetah: random play with seed " << seed << ": " << loop.problem() << '\n';
            return report(kExitInternalCheck);
        }
        // Follows the shell's custom of 128 plus the signal number, so SIGINT, which is 2, gives
        // 130.
        if (s == FrameStatus::Stopped)
            return report(save_at_exit(*engine, 128 + stop_signal(), err));
        if (const int code = save_at_exit(*engine, kExitOk, err); code != kExitOk)
            return report(code);
        if (frames_left == 0) return report(kExitOk);
        eng::log::info("The game quit; the monkey starts it again");
        // Done while the old engine still exists, as it is destroyed at the end of this pass,
        // before make() runs again.
        monkey.reset();
    }
}

}  // namespace app
