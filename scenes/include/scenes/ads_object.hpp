#pragma once
#include "engine/engine.hpp"

namespace scenes {

// The ads object: the ads manager and the remote configuration on one object that keeps itself
// for the whole run. The start scene carries it so that it lives from the first frame; a copy in
// any later scene removes itself when it wakes.
eng::GameObject& add_ads_object(eng::Scene& s);

}  // namespace scenes
