#pragma once
// Every engine object (scene objects and their components) lives in one slot table so that a
// reference to it can be a generational handle: a `Ref` holds slot + generation and reads null the
// moment its target dies, instead of dangling. The table is main-thread only, like the objects.
#include <cstdint>
#include <type_traits>

namespace eng {

class Object;

namespace detail {
Object* resolve_slot(std::uint32_t slot, std::uint32_t generation);
}  // namespace detail

class Object {
  public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    std::uint32_t slot() const { return slot_; }
    std::uint32_t generation() const { return generation_; }
    // False once the object is dying: every Ref to it already reads null.
    bool alive() const { return detail::resolve_slot(slot_, generation_) == this; }

  protected:
    // Turns every Ref to this object null while the object itself still exists, so the hooks run
    // during a destroy or a scene unload see their dying neighbours as gone.
    void kill_refs();
    friend class Engine;
    friend class Scene;
    friend class GameObject;

  private:
    std::uint32_t slot_ = 0;
    std::uint32_t generation_ = 0;
};

template <class T>
class Ref {
  public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) {
        if (target && target->alive()) {
            slot_ = target->slot();
            generation_ = target->generation();
        }
    }
    Ref(T& target) : Ref(&target) {}
    template <class U>
    requires std::is_convertible_v<U*, T*> Ref(const Ref<U>& other)
        : Ref(static_cast<T*>(other.get())) {}

    T* get() const {
        if (slot_ == 0) return nullptr;
        return static_cast<T*>(detail::resolve_slot(slot_, generation_));
    }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const Ref& other) const { return get() == other.get(); }
    bool operator==(const T* other) const { return get() == other; }
    void reset() { slot_ = generation_ = 0; }

  private:
    std::uint32_t slot_ = 0;
    std::uint32_t generation_ = 0;
};

// A downcast that checks the target's real type: null when it is gone or of another type.
template <class T, class U>
Ref<T> ref_cast(const Ref<U>& r) {
    return Ref<T>(dynamic_cast<T*>(r.get()));
}

}  // namespace eng
