#pragma once
// The skin the player chose in the menu, for the scenes that dress the player's cheetah.
#include <cstddef>
#include <string>

#include "engine/engine.hpp"
#include "engine/log.hpp"

// The index stored under "Player", checked against a list of `count` skins (count > 0). The
// preferences file can be edited or damaged, so an index outside the list falls back to the free
// skin 0 instead of reaching past it, with a warning that names `whose` list.
inline std::size_t chosen_skin(std::size_t count, const char* whose) {
    const int skin = eng::prefs().get_int("Player", 0);
    if (skin >= 0 && static_cast<std::size_t>(skin) < count) return static_cast<std::size_t>(skin);
    eng::log::warn("Skin " + std::to_string(skin) + " is not one of " + whose +
                   " skins; the player wears skin 0.");
    return 0;
}
