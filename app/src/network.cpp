/*
 * Turns network states into the words used in text and back. The way back searches kStates through
 * network_name(), so each word is written once; a new state needs an entry in both.
 */
#include "app/network.hpp"

namespace app {
namespace {

constexpr eng::Reachability kStates[] = {eng::Reachability::NotReachable,
                                         eng::Reachability::ReachableViaCarrier,
                                         eng::Reachability::ReachableViaLocalNetwork};

}  // namespace

const char* network_name(eng::Reachability r) {
    switch (r) {
        case eng::Reachability::NotReachable:
            return "none";
        case eng::Reachability::ReachableViaCarrier:
            return "carrier";
        case eng::Reachability::ReachableViaLocalNetwork:
            return "local";
    }
    return "?";
}

// Matches the whole word with its case, so "Local" gives nullopt.
std::optional<eng::Reachability> network_from_name(std::string_view name) {
    for (eng::Reachability r : kStates)
        if (name == network_name(r)) return r;
    return std::nullopt;
}

}  // namespace app
