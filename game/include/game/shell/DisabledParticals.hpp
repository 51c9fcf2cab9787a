#pragma once
// An empty component: it has no fields and does nothing.
#include "engine/engine.hpp"

class DisabledParticals : public eng::Behaviour {};
