#include "game/splash/GameId.hpp"

#include "engine/log.hpp"

void GameId::awake() {
    eng::log::info(gameid);
    // Rewritten on every start, an empty value included, so the store always carries this build's.
    eng::prefs().set_string("GameId", gameid);
}
