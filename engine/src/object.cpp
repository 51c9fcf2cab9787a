/*
 * Gives each object a numbered slot and a generation, so a handle that stores both can be checked
 * without touching the object it names. Construction takes a freed slot before growing the table,
 * and ending the object raises the slot's generation, which makes older handles resolve to null.
 */
#include "engine/object.hpp"

#include <vector>

namespace eng {
namespace {

struct Slot {
    Object* target = nullptr;
    std::uint32_t generation = 1;
};

struct SlotTable {
    // Slot 0 is never handed out, so a default Ref is null without a branch on a flag.
    std::vector<Slot> slots{Slot{}};
    std::vector<std::uint32_t> free;
};

SlotTable& table() {
    static SlotTable t;
    return t;
}

}  // namespace

namespace detail {
Object* resolve_slot(std::uint32_t slot, std::uint32_t generation) {
    auto& t = table();
    if (slot >= t.slots.size()) return nullptr;
    const Slot& s = t.slots[slot];
    return s.generation == generation ? s.target : nullptr;
}
}  // namespace detail

Object::Object() {
    auto& t = table();
    if (!t.free.empty()) {
        slot_ = t.free.back();
        t.free.pop_back();
    } else {
        slot_ = static_cast<std::uint32_t>(t.slots.size());
        t.slots.push_back(Slot{});
    }
    t.slots[slot_].target = this;
    generation_ = t.slots[slot_].generation;
}

void Object::kill_refs() {
    auto& t = table();
    Slot& s = t.slots[slot_];
    if (s.target == this && s.generation == generation_) {
        s.target = nullptr;
        ++s.generation;
    }
}

// After kill_refs the target is already null, so the generation is not raised twice. Slot 5 at
// generation 1 goes to 2, and its next owner starts with 2.
Object::~Object() {
    auto& t = table();
    Slot& s = t.slots[slot_];
    if (s.target == this && s.generation == generation_) ++s.generation;
    s.target = nullptr;
    t.free.push_back(slot_);
}

}  // namespace eng
