/*
 * Plays a parsed script against the engine line by line and stops at the first line that fails.
 * run passes a command through execute to act or expect; actions that take time step the frame
 * loop in advance, while a click, press or release is queued and judged by settle_pending after
 * the next frame. A failure is stored in failure_ by fail, whose false result travels straight up
 * the callers. The engine and the Script have to outlive the run, as both are held by reference or
 * pointer.
 */
#include "app/executor.hpp"

#include <cmath>
#include <csignal>
#include <iostream>
#include <sstream>

#include "app/ad_driver.hpp"
#include "app/dump.hpp"
#include "engine/input.hpp"
#include "engine/log.hpp"
#include "engine/physics.hpp"
#include "engine/rendering.hpp"
#include "engine/text.hpp"
#include "engine/ui.hpp"

namespace app {
namespace {

// Lines that only set up or read the platform's state; they run before the first scene wakes.
bool needs_world(Op op) {
    // An operation left out of this list starts the game first. That lets a script open with
    // preference, network or clock lines and have the first scene wake with those values in place.
    // Once the game has started the answer makes no difference, as ensure_started returns at once.
    switch (op) {
        case Op::SetPref:
        case Op::Network:
        case Op::Focus:
        case Op::Clock:
        case Op::Move:
        case Op::Jump:
        case Op::ExpectPref:
        case Op::ExpectNoPref:
        case Op::ExpectLog:
        case Op::ExpectNoLog:
        case Op::ExpectTimescale:
            return false;
        default:
            return true;
    }
}

// The shape grown by `by` all round (a terrain stays as it is).
eng::WorldShape grown(eng::WorldShape w, float by) {
    switch (w.kind) {
        case eng::ShapeKind::Sphere:
            w.sphere.radius += by;
            break;
        case eng::ShapeKind::Capsule:
            // A larger radius also lengthens the capsule, as its round caps grow with it.
            w.capsule.radius += by;
            break;
        case eng::ShapeKind::Box:
            // Half extents count from the centre, so a side grows by twice the amount: with 0.25,
            // a half extent of 1 becomes 1.25 and the side goes from 2 to 2.5.
            w.box.half_extents += eng::Vec3(by);
            break;
        case eng::ShapeKind::Terrain:
            return w;
    }
    // The bounding box has to grow as well, or it would no longer enclose the enlarged shape.
    w.aabb = w.aabb.expanded(by);
    return w;
}

// Whether a solid collider of `a` touches one of `b`, or all but: a target walking away moves on a
// little after each physics step has stopped the player at it.
bool touching(const eng::GameObject* a, const eng::GameObject* b) {
    // Only the shape of `a` is grown, so this is the whole gap allowed between the two: facing
    // boxes 0.2 apart count as touching, 0.3 apart they do not.
    constexpr float kReach = 0.25f;
    // A player or target that was not found counts as no contact, so callers can pass lookups on
    // unchecked.
    if (!a || !b) return false;
    for (auto* ca : a->get_components<eng::Collider>()) {
        if (ca->is_trigger() || !ca->is_active_and_enabled()) continue;
        const eng::WorldShape reach = grown(ca->world_shape(), kReach);
        for (auto* cb : b->get_components<eng::Collider>())
            if (!cb->is_trigger() && cb->is_active_and_enabled() &&
                eng::overlap(reach, cb->world_shape()))
                return true;
    }
    return false;
}

std::string show(const PrefValue& v) {
    // The "(text)" mark keeps the number 5 and the text "5" apart in a failure message.
    if (auto* i = std::get_if<int>(&v)) return std::to_string(*i);
    return quote_text(std::get<std::string>(v)) + " (text)";
}

// The stored value of a key, told apart by type: get_int answers its default for a text.
std::optional<PrefValue> stored(const eng::Preferences& prefs, const std::string& key) {
    if (!prefs.has_key(key)) return std::nullopt;
    // Asking twice with different defaults reveals the type: a stored 7 answers 7 both times,
    // while a text answers 0 and then 1. The key has to exist, or a missing one would look like a
    // text too, hence the check before.
    if (prefs.get_int(key, 0) == prefs.get_int(key, 1)) return prefs.get_int(key, 0);
    return prefs.get_string(key);
}

std::string number(double v) {
    std::ostringstream s;
    s << v;
    return s.str();
}

// Why an object does not count as active: its own flag or the first parent that is off.
std::string why_inactive(const eng::GameObject& o) {
    // The object's own flag comes first, then the parents from the nearest up, so the message
    // names the first object on that path that is switched off.
    if (!o.active_self()) return o.path() + " is deactivated";
    for (auto* p = o.parent(); p; p = p->parent())
        if (!p->active_self()) return "its parent " + p->path() + " is deactivated";
    // Reached when no flag on the way up explains the state.
    return o.path() + " is inactive";
}

std::vector<std::string> shown_texts(const eng::Engine& engine) {
    std::vector<std::string> out;
    for (auto* t : engine.find_objects_of_type<eng::Text>())
        if (t->is_active_and_enabled()) out.push_back(t->text);
    return out;
}

}  // namespace

// An input handed to the engine whose effect is only known after the next frame's input phase.
struct ScriptRunner::Pending {
    // Points into the script being run, so a refusal found a frame later is still reported at the
    // line that gave the input.
    const Command* command;
    // Shared with the queued input, which writes its outcome here. It starts out false, so an
    // input that did not run counts as refused.
    std::shared_ptr<bool> taken;
    std::string refusal;
};

// loop_ reads its timing from options_, because the parameter has been moved from by then;
// options_ therefore has to be declared before loop_ in the class. Without a start callback the
// game counts as started, which keeps ensure_started from calling an empty function.
ScriptRunner::ScriptRunner(eng::Engine& engine, ScriptRunnerOptions options)
    : engine_(engine),
      options_(std::move(options)),
      loop_(engine, options_.frame_seconds, options_.max_seconds) {
    started_ = !options_.start;
}

// Defined here, where Pending is a complete type, since destroying the entries of pending_ needs
// its definition.
ScriptRunner::~ScriptRunner() = default;

RunResult ScriptRunner::run(const Script& script) {
    script_ = &script;
    failure_.reset();
    const Command* last = nullptr;
    for (const Command& c : script.commands) {
        // The line during which the game quits may still succeed, so a script that ends by
        // quitting passes. A line after that has no game left to act on and fails.
        if (quit_) {
            fail(c, "the game quit at frame " + std::to_string(engine_.frame_count()) +
                        ", before this line");
            break;
        }
        // Kept for the extra frame after the loop, which needs a command to blame if it fails.
        // Inputs become pending only when a command runs, so it is not null there.
        last = &c;
        if (needs_world(c.op)) ensure_started();
        if (!execute(c)) break;
    }
    // Input given on the last lines still reaches the game, and is checked.
    if (!failure_ && !pending_.empty() && !quit_) advance(*last, 1);
    // No stored failure means a default result. The frame count is filled in here for both
    // outcomes, as fail leaves it at zero.
    RunResult r = failure_.value_or(RunResult{});
    r.frames = loop_.frames();
    return r;
}

void ScriptRunner::ensure_started() {
    if (started_) return;
    // Set before the call, so the callback runs at most once even if it throws.
    started_ = true;
    options_.start();
}

// A quotient of 30.0000000001, left over from rounding, gives 30 frames and not 31; 30.2 gives 31,
// and zero seconds give no frame.
std::uint64_t ScriptRunner::frames_for(double seconds) const {
    // The fewest whole frames that cover the time; the small slack keeps 0.5 s at 1/64 s exact.
    return static_cast<std::uint64_t>(std::ceil(seconds / options_.frame_seconds - 1e-9));
}

// The result is false in every case, for callers to return as their own. A second call would
// overwrite the first failure, so whoever gets false has to stop without trying anything else.
bool ScriptRunner::fail(const Command& c, const std::string& reason, int code) {
    // The line and the reason quote scripted and stored texts; escaped here once for all of them.
    failure_ = RunResult{code,
                         eng::escape_controls(script_->file + ":" + std::to_string(c.line) + ": " +
                                              eng::excerpt(c.source) + ": " + reason),
                         0};
    return false;
}

// Uses the exit code of an internal check, so a fault in the game can be told from a script line
// that did not hold.
bool ScriptRunner::broken(const Command& c, const std::string& problem) {
    return fail(c, problem, kExitInternalCheck);
}

// A null result comes with the failure already recorded; callers just return false and add no
// message of their own.
eng::GameObject* ScriptRunner::object(const Command& c, const std::string& path) {
    eng::GameObject* o = engine_.find_path(path);
    if (!o) {
        std::string where = engine_.active_scene()
                                ? "in scene " + quote_text(engine_.active_scene()->name())
                                : "(no scene is loaded)";
        fail(c, "there is no object at " + eng::excerpt(path) + " " + where);
    }
    return o;
}

bool ScriptRunner::execute(const Command& c) {
    try {
        // Relies on the order of the Op enumerators: the expectations stand from ExpectScene on
        // and the actions before it. An enumerator on the wrong side ends in the default case of
        // act or expect and fails its line.
        bool ok = c.op >= Op::ExpectScene ? expect(c) : act(c);
        if (!ok) return false;
    } catch (const std::exception& e) {
        return broken(c, std::string("an exception escaped: ") + e.what());
    } catch (...) {
        return broken(c, "an exception of unknown type escaped");
    }
    // Checked even when the line stepped no frame, so that trouble caused by a direct call or an
    // activation is reported at this line and not at a later one that happens to step.
    if (auto s = loop_.check(); s == FrameStatus::Broken) return broken(c, loop_.problem());
    return true;
}

bool ScriptRunner::settle_pending() {
    // The list is emptied before the flags are read, so an input is judged once, after the first
    // frame that follows it. The first refusal in script order is reported and the rest are
    // dropped, as the run ends there.
    auto pending = std::move(pending_);
    pending_.clear();
    for (auto& p : pending)
        if (!*p.taken) return fail(*p.command, p.refusal);
    return true;
}

// Steps up to n frames on behalf of c, stopping early when done answers true or the game quits.
// True means that nothing failed, not that done was met: a caller waiting for something has to
// look for it afterwards, as Goto does.
bool ScriptRunner::advance(const Command& c, std::uint64_t n, const std::function<bool()>& done) {
    for (std::uint64_t i = 0; i < n; ++i) {
        FrameStatus s = loop_.step();
        if (s == FrameStatus::TimeUp)
            return fail(
                c, "the run reached --max-seconds (" + number(*options_.max_seconds) + " s) here");
        if (s == FrameStatus::Stopped)
            return fail(c, "stopped by signal " + std::to_string(stop_signal()),
                        128 + stop_signal());
        if (s == FrameStatus::Broken) return broken(c, loop_.problem());
        // Runs after the frame has passed the checks above, so a frame that timed out or broke is
        // not waited for. False means the person watching ended the run, which gets the exit code
        // of an interrupt: 128 + 2 = 130.
        if (options_.between_frames && !options_.between_frames())
            return fail(c, "stopped from the terminal", 128 + SIGINT);
        // Comes before the quit is handled, so an input refused in the very frame that quits still
        // fails its line.
        if (!settle_pending()) return false;
        if (s == FrameStatus::Quit) {
            quit_ = true;
            return true;
        }
        // Asked after a frame, so with n at zero neither a frame nor done is run.
        if (done && done()) return true;
    }
    return true;
}

// Finds the T at c.path if a pointer could use it right now; otherwise records the reason and
// returns null. The checks go from the object and its component to its active state, the enabled
// flag and what covers it, so the message names the most basic obstacle. Whether a Button is
// interactable is left to the caller, as T may be another type.
template <class T>
T* ScriptRunner::pointer_target(const Command& c, const char* kind, const char* verb) {
    auto* o = object(c, c.path);
    if (!o) return nullptr;
    auto* t = o->get_component<T>();
    if (!t) {
        fail(c, c.path + " has no " + kind);
        return nullptr;
    }
    if (!o->active_in_hierarchy()) {
        fail(c, std::string("cannot ") + verb + ": " + why_inactive(*o));
        return nullptr;
    }
    if (!t->enabled()) {
        fail(c, std::string("the ") + kind + " on " + c.path + " is disabled");
        return nullptr;
    }
    // A pointer lets go where it pressed, covered or not; only a press has to reach its target.
    if (c.op != Op::Release)
        if (const auto* by = eng::pointer_blocker(engine_, *o)) {
            fail(c, std::string("cannot ") + verb + ": " + c.path + " is covered by " + by->path());
            return nullptr;
        }
    return t;
}

// Hands the input to the engine for its next frame and keeps the flag that tells settle_pending
// how it went. The game is unchanged until then: an expect line directly after a click still sees
// the state before it, so a script needs a wait or frames line in between.
void ScriptRunner::queue_checked(const Command& c, std::function<bool()> input,
                                 std::string refusal) {
    auto taken = std::make_shared<bool>(false);
    engine_.queue_input([input = std::move(input), taken] { *taken = input(); });
    pending_.push_back({&c, taken, std::move(refusal)});
}

bool ScriptRunner::act(const Command& c) {
    switch (c.op) {
        case Op::Wait:
            return advance(c, frames_for(c.seconds));
        case Op::Frames:
            return advance(c, static_cast<std::uint64_t>(c.count));
        case Op::Click: {
            auto* b = pointer_target<eng::Button>(c, "Button", "click");
            if (!b) return false;
            if (!b->interactable)
                return fail(c, "the Button on " + c.path + " is not interactable");
            // The checks so far hold for this moment. By the next input phase the Button may be
            // gone or covered, so the input keeps a Ref and asks again before it clicks.
            queue_checked(
                c,
                [ref = eng::Ref<eng::Button>(b), &engine = engine_] {
                    return ref && !eng::pointer_blocker(engine, ref->game_object()) && ref->click();
                },
                "the Button on " + c.path +
                    " no longer took clicks when the next frame's input came");
            return true;
        }
        case Op::Press:
        case Op::Release: {
            auto* t = pointer_target<eng::EventTrigger>(c, "EventTrigger",
                                                        c.op == Op::Press ? "press" : "release");
            if (!t) return false;
            const bool down = c.op == Op::Press;
            queue_checked(
                c,
                [ref = eng::Ref<eng::EventTrigger>(t), down, &engine = engine_] {
                    if (!ref) return false;
                    // Released without asking for a blocker, in line with pointer_target; a press
                    // has to pass that test a second time.
                    if (!down) return ref->release();
                    return !eng::pointer_blocker(engine, ref->game_object()) && ref->press();
                },
                "the EventTrigger on " + c.path +
                    " no longer took the pointer when the next frame's input came");
            return true;
        }
        case Op::Move: {
            auto& in = eng::PlayerInput::of(engine_);
            in.move = {c.x, c.z};
            in.run = c.flag;
            return true;
        }
        case Op::Goto: {
            auto& in = eng::PlayerInput::of(engine_);
            eng::Ref<eng::GameObject> target;
            // Puts the goal on the ground plane by dropping the height. False means that the
            // object being followed no longer exists.
            auto aim = [&]() -> bool {
                if (c.to_point) {
                    in.goto_target = glm::vec2(c.x, c.z);
                    return true;
                }
                auto* o = target.get();
                if (!o) return false;
                const eng::Vec3 p = o->transform().position();
                in.goto_target = glm::vec2(p.x, p.z);
                return true;
            };
            if (!c.to_point) {
                auto* o = object(c, c.path);
                if (!o) return false;
                target = eng::Ref<eng::GameObject>(o);
            }
            // Aimed before the first frame, so that frame already has a goal. The answer can be
            // ignored: a point always works, and the object was found just now.
            aim();
            bool lost = false;
            // A moving target is followed: the point is refreshed after every frame. A solid
            // target is reached when the player's body touches it: bodies stop at each other.
            if (!advance(c, frames_for(c.seconds), [&] {
                    // A goal cleared during the frame means arrival. This has to be tested before
                    // aim, which would set the goal again and hide it.
                    if (!in.goto_target) return true;
                    if (!aim()) {
                        lost = true;
                        return true;
                    }
                    // Contact counts for an object only. A bare point has no body to touch, so
                    // that walk ends when the goal is cleared or the time is up.
                    if (!c.to_point && touching(engine_.find_with_tag("Animal"), target.get())) {
                        // Cleared just as an arrival would leave it, so the test after the walk
                        // reads contact as success.
                        in.goto_target.reset();
                        return true;
                    }
                    return false;
                }))
                return false;
            // A quit can leave the goal set; returning here keeps it from being reported as a
            // target not reached.
            if (quit_) return true;
            if (lost) {
                in.goto_target.reset();
                return fail(c, "the target " + c.path + " is gone");
            }
            // A goal that is still set means the time ran out: with 2 s at 60 frames a second,
            // after 120 frames.
            if (in.goto_target) {
                const glm::vec2 t = *in.goto_target;
                in.goto_target.reset();  // the player stops steering, as a player letting go
                return fail(c, "the player did not reach (" + number(t.x) + ", " + number(t.y) +
                                   ") within " + number(c.seconds) + " s");
            }
            return true;
        }
        case Op::Jump:
            eng::PlayerInput::of(engine_).jump_pressed = true;
            return true;
        case Op::Network:
            engine_.device().set_reachability(c.reachability);
            return true;
        case Op::Focus:
            engine_.device().set_focus(c.flag);
            return true;
        case Op::Clock: {
            // build_engine gives script runs a ManualWallClock, and only that kind can be moved.
            // The line shifts the date and time alone: no frame is run.
            auto* clock = dynamic_cast<eng::ManualWallClock*>(&engine_.wall_clock());
            if (!clock)
                return fail(c, "this run uses the system's clock, which scripts cannot move");
            clock->advance(std::chrono::seconds(c.count));
            return true;
        }
        case Op::SetPref:
            // The type of the value in the script decides the type stored, which matters later
            // because ExpectPref compares type as well as value.
            if (auto* i = std::get_if<int>(&c.value))
                engine_.prefs().set_int(c.path, *i);
            else
                engine_.prefs().set_string(c.path, std::get<std::string>(c.value));
            return true;
        case Op::Activate:
        case Op::Deactivate: {
            auto* o = object(c, c.path);
            if (!o) return false;
            // Sets the object's own flag. Below a parent that is off, an activated object still
            // counts as inactive.
            o->set_active(c.op == Op::Activate);
            return true;
        }
        case Op::Ad: {
            AdDriver* driver = ad_driver(engine_);
            if (!driver) return fail(c, "no ad service is installed in this build");
            // Stays empty when the driver refuses without giving a reason, as AdsDriver does when
            // the network itself declines; the message then says "refused".
            std::string why;
            if (!driver->act(c.ad, why))
                return fail(c, "cannot " + std::string(to_string(c.ad)) +
                                   " the ad: " + (why.empty() ? "refused" : why));
            return true;
        }
        case Op::Load: {
            const auto& list = engine_.build_list();
            if (c.by_index) {
                // Indices start at zero, so with 5 scenes index 4 is the last and 5 fails here.
                if (c.count >= static_cast<std::int64_t>(list.size()))
                    return fail(c, "the build list has " + std::to_string(list.size()) +
                                       " scenes, so there is no index " + std::to_string(c.count));
                engine_.load_scene(static_cast<int>(c.count));
            } else {
                if (!engine_.has_scene(c.path))
                    return fail(c, "no scene " + quote_text(c.path) + " in the build list");
                engine_.load_scene(c.path);
            }
            return true;
        }
        case Op::Call: {
            auto* o = object(c, c.path);
            if (!o) return false;
            eng::Behaviour* target = nullptr;
            std::string present;
            // The first Behaviour with the given type name is taken, so a second one of the same
            // type cannot be reached from a script. The walk goes on after a match to collect the
            // names for the failure message. Nothing here asks whether the object is active or the
            // component enabled, unlike a click.
            for (const auto& comp : o->components()) {
                present += (present.empty() ? "" : ", ") + comp->type_name();
                if (auto* b = dynamic_cast<eng::Behaviour*>(comp.get());
                    b && !target && comp->type_name() == c.component)
                    target = b;
            }
            if (!target)
                return fail(c, c.path + " has no component " + c.component +
                                   " (it has: " + (present.empty() ? "none" : present) + ")");
            // Only methods that the component lists can be called; the lookup also yields the kind
            // of argument to check before the call.
            const eng::Method* m = target->methods().find(c.method);
            if (!m) {
                std::string names;
                for (const auto& x : target->methods().all())
                    names += (names.empty() ? "" : ", ") + x.name;
                return fail(c, c.component + " lists no method " + c.method +
                                   " (it lists: " + (names.empty() ? "none" : names) + ")");
            }
            // Stays at its default for a method without an argument. The type is checked here so
            // that a wrong argument is reported as a mistake in the script line, together with
            // what the method takes.
            eng::Arg arg;
            auto wrong = [&](const char* wants) {
                return fail(c, c.component + "." + c.method + " takes " + wants);
            };
            switch (m->kind) {
                case eng::ArgKind::None:
                    if (!std::holds_alternative<std::monostate>(c.arg)) return wrong("no argument");
                    break;
                case eng::ArgKind::Int:
                    // A number held as a float is refused and not rounded.
                    if (!std::holds_alternative<int>(c.arg)) return wrong("a whole number");
                    arg = std::get<int>(c.arg);
                    break;
                case eng::ArgKind::Float:
                    // A whole number will do for a Float: 3 is passed as 3.0f.
                    if (auto* i = std::get_if<int>(&c.arg))
                        arg = static_cast<float>(*i);
                    else if (auto* f = std::get_if<float>(&c.arg))
                        arg = *f;
                    else
                        return wrong("a number");
                    break;
                case eng::ArgKind::String:
                    if (!std::holds_alternative<std::string>(c.arg))
                        return wrong("a \"quoted text\"");
                    arg = std::get<std::string>(c.arg);
                    break;
                case eng::ArgKind::Object: {
                    auto* p = std::get_if<ObjectPath>(&c.arg);
                    if (!p) return wrong("an object (@PATH)");
                    // Looked up when the line runs, so the object has to exist by then; one
                    // created later needs a wait before the call.
                    auto* a = object(c, p->path);
                    if (!a) return false;
                    arg = eng::Ref<eng::GameObject>(a);
                    break;
                }
                case eng::ArgKind::Clip:
                    // Clips come with the scene's bindings; a script has no way to name one.
                    return wrong("a sound clip, which a script cannot pass");
            }
            target->call_method(c.method, arg);
            return true;
        }
        case Op::Dump:
            // Written at once, so inputs still waiting for the next frame do not show in it yet.
            dump(engine_, options_.out ? *options_.out : std::cout);
            return true;
        case Op::Screenshot: {
            if (!options_.screenshot)
                return fail(c, "no window to take a screenshot of (play the script with --window)");
            // An empty answer means success; any other text is the reason and becomes the failure
            // message.
            const std::string why = options_.screenshot(c.path);
            if (!why.empty()) return fail(c, why);
            return true;
        }
        default:
            return fail(c, "not an action");
    }
}

// Compares the state as it stands, without stepping a frame, and puts the expected and the actual
// value in the message when they differ. Objects named by a line have to exist: even
// ExpectInactive fails for a missing one.
bool ScriptRunner::expect(const Command& c) {
    switch (c.op) {
        case Op::ExpectScene: {
            auto* s = engine_.active_scene();
            if (s && s->name() == c.path) return true;
            return fail(c, "expected scene " + quote_text(c.path) + ", actual " +
                               (s ? quote_text(s->name()) : std::string("no scene")));
        }
        case Op::ExpectActive: {
            auto* o = object(c, c.path);
            if (!o) return false;
            if (o->active_in_hierarchy()) return true;
            return fail(c, "expected active, actual inactive: " + why_inactive(*o));
        }
        case Op::ExpectInactive: {
            auto* o = object(c, c.path);
            if (!o) return false;
            if (!o->active_in_hierarchy()) return true;
            return fail(c, "expected inactive, actual active");
        }
        case Op::ExpectText: {
            auto* o = object(c, c.path);
            if (!o) return false;
            // The label is read whether or not it is active, and has to match in full. ExpectShown
            // is the check that asks for an active label, wherever it is.
            auto* t = o->get_component<eng::Text>();
            if (!t) return fail(c, c.path + " has no Text");
            if (t->text == c.text) return true;
            return fail(c, "expected " + quote_text(c.text) + ", actual " + quote_text(t->text));
        }
        case Op::ExpectShown: {
            auto texts = shown_texts(engine_);
            for (const auto& t : texts)
                if (t == c.text) return true;
            std::string list;
            // The message lists at most 12 labels; with 13 or more, an ellipsis marks the rest.
            for (std::size_t i = 0; i < texts.size() && i < 12; ++i)
                list += (i ? ", " : "") + quote_text(texts[i]);
            if (texts.size() > 12) list += ", ...";
            return fail(c, "expected an active label reading " + quote_text(c.text) + ", actual " +
                               (texts.empty() ? "no active label" : "labels " + list));
        }
        case Op::ExpectPref: {
            auto v = stored(engine_.prefs(), c.path);
            // Both sides carry their type, so a stored text "5" does not satisfy an expected
            // number 5.
            if (v && *v == c.value) return true;
            return fail(c, "expected " + show(c.value) + ", actual " +
                               (v ? show(*v) : std::string("no such key")));
        }
        case Op::ExpectNoPref: {
            auto v = stored(engine_.prefs(), c.path);
            if (!v) return true;
            return fail(c, "expected no such key, actual " + show(*v));
        }
        case Op::ExpectLog: {
            if (eng::log::contains(c.text)) return true;
            std::string near;
            int n = 0;
            // Collects up to three lines that merely contain the text, as a hint that the wording
            // is close. The counter moves only on such lines, because the search is tested first.
            for (const auto& line : eng::log::history())
                if (line.text.find(c.text) != std::string::npos && n++ < 3)
                    near += (near.empty() ? "" : ", ") + quote_text(line.text);
            return fail(c, "expected a log line reading exactly " + quote_text(c.text) +
                               ", actual " + (near.empty() ? "none" : "only " + near));
        }
        case Op::ExpectNoLog: {
            const std::size_t n = eng::log::count(c.text);
            if (n == 0) return true;
            return fail(c, "expected no log line reading " + quote_text(c.text) + ", actual " +
                               std::to_string(n));
        }
        case Op::ExpectTimescale: {
            const double actual = engine_.time_scale();
            // The expected scale travels in the seconds field. The tolerance absorbs rounding: for
            // 0.5, an actual 0.50005 passes and 0.5002 fails.
            if (std::abs(actual - c.seconds) <= 1e-4) return true;
            return fail(c, "expected " + number(c.seconds) + ", actual " + number(actual));
        }
        case Op::ExpectDistance: {
            auto* a = object(c, c.path);
            if (!a) return false;
            // The second object's path travels in the text field, and x and z hold the lower and
            // upper bound, both included. The distance runs between the two positions, not between
            // surfaces, so large bodies that touch can still be some way apart.
            auto* b = object(c, c.text);
            if (!b) return false;
            const float d = eng::distance(a->transform().position(), b->transform().position());
            if (d >= c.x && d <= c.z) return true;
            return fail(c, "expected a distance from " + number(c.x) + " to " + number(c.z) +
                               ", actual " + number(d));
        }
        case Op::ExpectMaterial: {
            auto* o = object(c, c.path);
            if (!o) return false;
            auto* r = o->get_component<eng::Renderer>();
            if (!r) return fail(c, c.path + " has no Renderer");
            const eng::Material* m = r->shown_material();
            // A Renderer that shows no material fails the line too, and the message says so.
            if (m && m->name == c.text) return true;
            return fail(c, "expected material " + quote_text(c.text) + ", actual " +
                               (m ? quote_text(m->name) : std::string("no material")));
        }
        default:
            return fail(c, "not an expectation");
    }
}

}  // namespace app
