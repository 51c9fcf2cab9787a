#pragma once
// Writes the build's identifier, set in the start scene, to the log and to the store.
#include <string>

#include "engine/engine.hpp"

class GameId : public eng::Behaviour {
  public:
    std::string gameid;

    void awake() override;
};
