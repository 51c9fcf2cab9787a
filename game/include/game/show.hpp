#pragma once
// Panels, icons and sound objects the scene may leave unset: switching one that is not there is
// a no-op, so every manager can hide and show its optional pieces in one line.
#include "engine/game_object.hpp"

inline void show(const eng::Ref<eng::GameObject>& o, bool on) {
    if (o) o->set_active(on);
}
