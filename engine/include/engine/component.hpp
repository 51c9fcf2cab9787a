#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/method.hpp"
#include "engine/object.hpp"
#include "engine/routine.hpp"

namespace eng {

class GameObject;
class Transform;
class Collider;
class Gui;

// Anything attached to a scene object.
class Component : public Object {
  public:
    GameObject& game_object() const { return *owner_; }
    Transform& transform() const;
    // The class name as written in code, without namespace: what scripts and dumps call it.
    std::string type_name() const;

    template <class T>
    T* get_component() const;
    bool has_owner() const { return owner_ != nullptr; }

    // Components added to objects come from a pool of their type (engine/detail/pool.hpp); one
    // made with plain `new` comes from the heap. `delete` gives either back where it came from.
    static void* operator new(std::size_t size);
    static void* operator new(std::size_t size, std::align_val_t align);
    static void operator delete(void* p) noexcept;
    static void operator delete(void* p, std::align_val_t align) noexcept;

  private:
    friend class GameObject;
    GameObject* owner_ = nullptr;
};

// A component with an enabled flag and the engine's callbacks.
class Behaviour : public Component {
  public:
    ~Behaviour() override;
    bool enabled() const { return enabled_; }
    void set_enabled(bool on);
    // Enabled and on an object active in the hierarchy.
    bool is_active_and_enabled() const;

    // Hooks. Whether a class has update, fixed_update, late_update or on_gui is read from its
    // type when it is added (see `hooks_of`), so the frame loop only visits the behaviours that
    // declare one, and an override that also calls the base body stays in the dispatch.
    virtual void awake() {}
    virtual void on_enable() {}
    virtual void start() {}
    virtual void update() {}
    virtual void fixed_update() {}
    virtual void late_update() {}
    virtual void on_disable() {}
    virtual void on_destroy() {}
    virtual void on_trigger_enter(Collider&) {}
    virtual void on_trigger_exit(Collider&) {}
    virtual void on_application_focus(bool) {}
    virtual void on_gui(Gui&) {}

    // Methods reachable by name (delayed calls, scene bindings, animation events, the runner).
    virtual const MethodTable& methods() const;
    // Runs a listed method now; an unknown name is logged and ignored. Returns whether it ran.
    bool call_method(std::string_view name, const Arg& arg = {});

    // Routines. Refused, with a warning, while the object is inactive in the hierarchy.
    RoutineHandle start_routine(std::string name, Routine routine);
    void stop_routine(RoutineHandle handle);
    // Every routine of this behaviour started under `name`.
    void stop_routine(std::string_view name);
    void stop_all_routines();
    bool is_running(RoutineHandle handle) const;

    // Runs `cleanup` once when this behaviour is torn down (its object destroyed or its scene
    // unloaded) or freed: for subscriptions and the like that must not outlive it.
    void on_teardown(std::function<void()> cleanup);

    // Delayed calls by method name, counted in game time.
    void invoke(std::string_view name, double delay);
    void invoke_repeating(std::string_view name, double delay, double period);
    void cancel_invoke(std::string_view name);
    void cancel_invoke();
    bool is_invoking(std::string_view name) const;

    static constexpr std::uint8_t kSkipUpdate = 1, kSkipFixed = 2, kSkipLate = 4, kSkipGui = 8;
    // The hooks that T (or a class between it and Behaviour) does not declare, as skip bits.
    // `&T::update` names the class that declares the nearest `update`: Behaviour itself only when
    // no class in between overrides it.
    template <class T>
    static constexpr std::uint8_t hooks_of() {
        std::uint8_t skip = 0;
        if (std::is_same_v<decltype(&T::update), void (Behaviour::*)()>) skip |= kSkipUpdate;
        if (std::is_same_v<decltype(&T::fixed_update), void (Behaviour::*)()>) skip |= kSkipFixed;
        if (std::is_same_v<decltype(&T::late_update), void (Behaviour::*)()>) skip |= kSkipLate;
        if (std::is_same_v<decltype(&T::on_gui), void (Behaviour::*)(Gui&)>) skip |= kSkipGui;
        return skip;
    }

  private:
    friend class Engine;
    friend class GameObject;
    bool owner_ready() const;
    void run_cleanups();
    bool dying() const;
    bool can_invoke(std::string_view name) const;
    // The flags every dispatch reads come first, beside the object's header, so a frame over
    // thousands of behaviours touches one cache line of each; the rest is read rarely.
    bool enabled_ = true;
    bool awoken_ = false;
    bool enable_notified_ = false;
    bool started_ = false;
    bool start_pending_ = false;
    std::uint8_t skip_ = 0;
    std::int8_t hook_part_ = -1;
    // Where the frame loop lists this behaviour: one slot per per-frame hook in the lists of one
    // scene part, valid while `hook_generation_` matches that part's. Freed, it leaves a hole.
    static constexpr std::uint32_t kNoSlot = 0xffffffffu;
    std::uint32_t hook_generation_ = 0;
    std::uint32_t hook_slot_[4] = {kNoSlot, kNoSlot, kNoSlot, kNoSlot};
    std::vector<RoutineHandle> routines_;
    std::size_t compact_at_ = 8;
    // Allocated by the first on_teardown only: most behaviours have none.
    std::unique_ptr<std::vector<std::function<void()>>> cleanups_;
};

}  // namespace eng
