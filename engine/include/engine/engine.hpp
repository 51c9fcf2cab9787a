#pragma once
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/clock.hpp"
#include "engine/component.hpp"
#include "engine/device.hpp"
#include "engine/game_object.hpp"
#include "engine/math.hpp"
#include "engine/prefs.hpp"
#include "engine/scene.hpp"
#include "engine/time.hpp"

namespace eng {

namespace detail {
class RoutineScheduler;
class InvokeScheduler;
// Hands out module slot numbers, from 0, on any thread.
std::size_t next_module_slot();
template <class T>
std::size_t module_slot() {
    static const std::size_t slot = next_module_slot();
    return slot;
}
}  // namespace detail

// A system that lives beside the object model (physics, navigation, audio, input devices...) and
// joins the frame at fixed points. Modules are owned by the engine and found by type.
class EngineModule {
  public:
    virtual ~EngineModule() = default;
    virtual void fixed_step(float /*dt*/) {}           // after fixed_update, per fixed step
    virtual void input_phase() {}                      // step 4, before starts and updates
    virtual void after_update(float /*dt*/) {}         // after update, before delayed calls
    virtual void end_of_frame() {}                     // after destroys and scene loads
    virtual void scene_loaded(Scene& /*scene*/) {}     // after the new scene's awake/on_enable
    virtual void scene_unloading(Scene& /*scene*/) {}  // before the old scene's objects die
};

class Engine {
  public:
    static constexpr float kFixedDelta = 0.02f;
    static constexpr double kMaxDelta = 1.0 / 3.0;

    explicit Engine(std::unique_ptr<FrameClock> clock = nullptr);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The engine the game's code talks to. One at a time; set by the constructor. Inline, as
    // every clock read of every update goes through it.
    static Engine& current() { return *current_; }
    static Engine* current_or_null() { return current_; }

    // --- frames
    void step();  // one whole frame
    std::uint64_t frame_count() const { return frame_; }
    void set_clock(std::unique_ptr<FrameClock> clock);

    // --- time
    float delta() const { return delta_; }
    float unscaled_delta() const { return unscaled_delta_; }
    double time() const { return time_; }
    double unscaled_time() const { return unscaled_time_; }
    float time_scale() const { return time_scale_; }
    void set_time_scale(float scale);

    // --- the platform: the preferences store (flushed at the end of any frame that changed it),
    // the device and the wall clock.
    Preferences& prefs() { return prefs_; }
    void set_prefs(Preferences prefs) { prefs_ = std::move(prefs); }
    Device& device() { return device_; }
    // The game's random numbers: one seeded generator, so a seed replays a run exactly.
    Random& random() { return random_; }
    WallClock& wall_clock() { return *wall_clock_; }
    void set_wall_clock(std::unique_ptr<WallClock> clock) { wall_clock_ = std::move(clock); }

    // --- scenes
    void register_scene(std::string name, SceneBuilder builder);  // build index = order registered
    bool has_scene(std::string_view name) const;
    // Requested scene replaces the current one at the end of the frame. Unknown: logged, ignored.
    void load_scene(std::string_view name);
    void load_scene(int build_index);
    // Loads at once, outside a frame: the first scene and tests. Called inside a frame it waits
    // for the frame's end (with a warning), as load_scene does.
    void load_scene_now(std::string_view name);
    Scene* active_scene() const { return scene_.get(); }
    Scene& persistent_scene() { return *persistent_; }
    const std::vector<std::string>& build_list() const { return build_list_; }
    // Creates an object in the active scene while the game runs.
    GameObject& create_object(std::string name, GameObject* parent = nullptr);
    void dont_destroy_on_load(GameObject& object);
    void destroy(GameObject& object);
    void destroy(GameObject* object) {
        if (object) destroy(*object);
    }

    // --- lookup: active objects only, the active scene first and then the persistent set, each
    // in scene order. Objects marked for destruction are skipped.
    template <class T>
    T* find_object_of_type() const {
        T* found = nullptr;
        each_active([&](GameObject& o) {
            if (found) return;
            for (const auto& c : o.components())
                if (auto p = dynamic_cast<T*>(c.get())) {
                    found = p;
                    return;
                }
        });
        return found;
    }
    template <class T>
    std::vector<T*> find_objects_of_type() const {
        std::vector<T*> out;
        each_active([&](GameObject& o) {
            for (const auto& c : o.components())
                if (auto p = dynamic_cast<T*>(c.get())) out.push_back(p);
        });
        return out;
    }
    GameObject* find_with_tag(std::string_view tag) const;
    std::vector<GameObject*> find_objects_with_tag(std::string_view tag) const;
    // By path in the active scene, then the persistent set; inactive objects included.
    GameObject* find_path(std::string_view path) const;

    // --- main-thread queue: post from any thread; drained at the start of the next frame.
    void post(std::function<void()> work);
    // The thread that made the engine, which runs its frames.
    bool is_main_thread() const { return std::this_thread::get_id() == main_thread_; }
    // Input handed in between frames (the runner's clicks, the front end's keys); run in step 4.
    void queue_input(std::function<void()> work);

    // --- modules: found by the type they were added as. Every module type has a slot number of
    // its own for the whole process, so a lookup is one index into the engine's slots.
    // Modules join the frame in a fixed order, whatever order the game first touches them in: a
    // module class may declare `static constexpr int kModuleOrder` (lower runs first; the
    // engine's physics 100, navigation 200); the others run after them, at 1000, in the order
    // they were added. A module added while the engine walks its modules (a trigger handler
    // touching a service for the first time) joins from the next walk on.
    template <class T>
    T& add_module(std::unique_ptr<T> m) {
        T& ref = *m;
        const std::size_t slot = detail::module_slot<T>();
        if (slot >= module_slots_.size()) module_slots_.resize(slot + 1, nullptr);
        module_slots_[slot] = m.get();
        int order = 1000;
        if constexpr (requires { T::kModuleOrder; }) order = T::kModuleOrder;
        modules_.push_back(std::move(m));
        module_orders_.push_back(order);
        module_walk_stale_ = true;
        return ref;
    }
    template <class T>
    T* module() const {
        const std::size_t slot = detail::module_slot<T>();
        return slot < module_slots_.size() ? static_cast<T*>(module_slots_[slot]) : nullptr;
    }

    // Called at the end of each frame after everything else (the front end draws here).
    std::function<void()> on_frame_end;
    // Called after a scene was loaded and woken (the runner logs it).
    std::function<void(Scene&)> on_scene_loaded;

    // --- called by objects and behaviours
    void object_activated(GameObject& root);
    void object_deactivated(GameObject& root);
    void behaviour_enabled(Behaviour& b);
    void behaviour_disabled(Behaviour& b);
    void component_added(Component& c);
    // The hierarchy was rearranged: the hook lists are laid out again before the next dispatch.
    void hierarchy_changed() { mark_order_dirty(); }
    // A behaviour being freed leaves its places in the hook lists (as holes).
    void unlist(Behaviour& b);
    detail::RoutineScheduler& routines() { return *routines_; }
    detail::InvokeScheduler& invokes() { return *invokes_; }

    // Application focus: on_application_focus to every active behaviour.
    void send_focus(bool focus);
    // The immediate-mode pass: on_gui of every active behaviour that has one, in scene order.
    void draw_gui(Gui& gui);

  private:
    static inline Engine* current_ = nullptr;

    template <class F>
    void each_active(F&& f) const {
        auto visit = [&](const Scene* s) {
            if (!s) return;
            for (auto* r : s->roots()) walk_active(r, f);
        };
        visit(scene_.get());
        visit(persistent_.get());
    }
    template <class F>
    static void walk_active(GameObject* o, F& f) {
        if (!o->active_in_hierarchy() || o->destroy_pending()) return;
        f(*o);
        for (auto* c : o->children()) walk_active(c, f);
    }

    void wake(GameObject& o);
    void run_pending_starts();
    void queue_start(Behaviour& b);
    // The per-frame hooks' lists of one scene part (0 the active scene, 1 the persistent set),
    // in scene order. A behaviour added at the end of the order is appended, one freed leaves a
    // hole (compacted once holes are half the list), anything else lays the part out again: so
    // spawning and destroying objects costs O(1) each, not a walk of the whole scene.
    struct HookLists {
        std::vector<Behaviour*> list[4];  // update, fixed_update, late_update, on_gui
        std::size_t holes = 0;
        std::uint32_t generation = 1;
        bool dirty = true;
    };
    int part_of(const Scene& s) const;
    void mark_order_dirty() { hooks_[0].dirty = hooks_[1].dirty = true; }
    void clear_hook_lists(int part);
    void rebuild_hook_lists(int part);
    void compact_hook_lists(int part);
    void list_behaviour(int part, Behaviour& b);
    bool last_in_order(const GameObject& o) const;
    template <class Call>
    void dispatch(int hook, Call call);
    void end_of_frame();
    void carry_out_destroys();
    void unload(Scene& scene);
    void make_live(Scene& scene);
    // True for a scene in the build list; any other name is logged as an error.
    bool loadable(std::string_view name) const;
    // The current scene unloaded, then `name` built and made live.
    void replace_scene(std::string_view name);
    std::unique_ptr<Scene> build(std::string_view name);
    void kill_subtree(GameObject& o);
    void teardown_subtree(GameObject& o);
    void drain_queue(std::mutex& m, std::vector<std::function<void()>>& q);
    void drain_posted();

    std::unique_ptr<FrameClock> clock_;
    Preferences prefs_;
    Device device_;
    Random random_;
    std::unique_ptr<WallClock> wall_clock_;
    std::uint64_t frame_ = 0;
    float delta_ = 0, unscaled_delta_ = 0;
    double time_ = 0, unscaled_time_ = 0;
    double fixed_accumulator_ = 0;
    float time_scale_ = 1;
    bool in_frame_ = false;

    std::vector<std::string> build_list_;
    std::map<std::string, SceneBuilder, std::less<>> builders_;
    std::unique_ptr<Scene> scene_;
    std::unique_ptr<Scene> persistent_;
    std::optional<std::string> requested_scene_;

    std::vector<Ref<Behaviour>> pending_starts_;
    std::vector<Ref<Behaviour>> starts_next_frame_;  // woken by a start: started next frame
    bool running_starts_ = false;
    HookLists hooks_[2];
    int dispatch_depth_ = 0;
    std::vector<Ref<GameObject>> to_destroy_;

    std::thread::id main_thread_ = std::this_thread::get_id();
    std::mutex post_mutex_;
    std::vector<std::function<void()>> posted_;
    std::mutex input_mutex_;
    std::vector<std::function<void()>> inputs_;

    std::vector<std::unique_ptr<EngineModule>> modules_;
    std::vector<int> module_orders_;  // beside modules_
    // The modules in frame order. It is only laid out again between walks: a module added during
    // one marks it stale and joins from the next walk on, so the list never moves under a walk.
    std::vector<EngineModule*> module_walk_;
    bool module_walk_stale_ = false;
    int module_walk_depth_ = 0;
    void rebuild_module_walk();
    template <class F>
    void each_module(F&& f) {
        if (module_walk_stale_ && module_walk_depth_ == 0) rebuild_module_walk();
        ++module_walk_depth_;
        struct Leave {
            int& depth;
            ~Leave() { --depth; }
        } leave{module_walk_depth_};
        for (std::size_t i = 0, n = module_walk_.size(); i < n; ++i) f(*module_walk_[i]);
    }
    std::vector<EngineModule*> module_slots_;  // by detail::module_slot<T>(); null: none
    std::unique_ptr<detail::RoutineScheduler> routines_;
    std::unique_ptr<detail::InvokeScheduler> invokes_;
};

// ---------------------------------------------------------------- the way in for game code
//
// Game components reach the engine through these free functions, `Time`, and their own Behaviour
// members (routines, delayed calls, `listen_to` subscriptions). What they find comes back as
// `Ref`s, which read null once the target is gone, so a stored result cannot dangle.
// `Engine::current()` members, module lookups and the raw-pointer finders below stay for the
// engine's own code, the runner and tests.

template <class T>
Ref<T> find_ref() {
    return Ref<T>(Engine::current().find_object_of_type<T>());
}
template <class T>
std::vector<Ref<T>> find_refs() {
    auto found = Engine::current().find_objects_of_type<T>();
    return std::vector<Ref<T>>(found.begin(), found.end());
}
inline Ref<GameObject> find_tagged(std::string_view tag) {
    return Ref<GameObject>(Engine::current().find_with_tag(tag));
}
inline std::vector<Ref<GameObject>> find_all_tagged(std::string_view tag) {
    auto found = Engine::current().find_objects_with_tag(tag);
    return std::vector<Ref<GameObject>>(found.begin(), found.end());
}
// At the end of the frame; an unknown name or index is logged and changes nothing.
inline void load_scene(std::string_view name) {
    Engine::current().load_scene(name);
}
inline void load_scene(int build_index) {
    Engine::current().load_scene(build_index);
}
inline Preferences& prefs() {
    return Engine::current().prefs();
}
// Work for the main thread bound to a target, callable from any thread (make the Ref on the main
// thread first): it runs at the start of the next frame, and only if the target still lives.
template <class T, class F>
void post_to(Ref<T> target, F&& work) {
    Engine::current().post([target, work = std::forward<F>(work)]() mutable {
        if (T* t = target.get()) work(*t);
    });
}

// Shorthands kept for existing code (raw pointers: prefer the Ref forms above).
template <class T>
T* find_object_of_type() {
    return Engine::current().find_object_of_type<T>();
}
template <class T>
std::vector<T*> find_objects_of_type() {
    return Engine::current().find_objects_of_type<T>();
}
inline void destroy(GameObject& o) {
    Engine::current().destroy(o);
}
inline void destroy(GameObject* o) {
    Engine::current().destroy(o);
}

// The clock reads of Time, inline: they are in every update.
inline float Time::delta() {
    return Engine::current().delta();
}
inline float Time::unscaled_delta() {
    return Engine::current().unscaled_delta();
}
inline double Time::time() {
    return Engine::current().time();
}
inline double Time::unscaled_time() {
    return Engine::current().unscaled_time();
}
inline float Time::fixed_delta() {
    return Engine::kFixedDelta;
}
inline float Time::time_scale() {
    return Engine::current().time_scale();
}
inline void Time::set_time_scale(float scale) {
    Engine::current().set_time_scale(scale);
}
inline std::uint64_t Time::frame_count() {
    return Engine::current().frame_count();
}

}  // namespace eng
