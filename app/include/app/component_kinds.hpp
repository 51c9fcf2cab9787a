#pragma once
// A front end that reads every component of every object for each frame it draws tells their
// kinds by dynamic casts, and those cost more than the drawing: each component class is told once
// and remembered. Main thread only, like the objects; a program has a few dozen classes.
#include <typeinfo>
#include <utility>
#include <vector>

#include "engine/component.hpp"

namespace app {

// The kind `classify` gives `c`'s class, asked once per class (each `Kind`/`classify` pair keeps
// its own memory).
template <class Kind, Kind (*classify)(const eng::Component&)>
Kind kind_of(const eng::Component& c) {
    static std::vector<std::pair<const std::type_info*, Kind>> known;
    const std::type_info* t = &typeid(c);
    for (const auto& [type, kind] : known)
        if (type == t) return kind;
    const Kind k = classify(c);
    known.emplace_back(t, k);
    return k;
}

}  // namespace app
