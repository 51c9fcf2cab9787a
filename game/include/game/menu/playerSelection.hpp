#pragma once
// The character panel's fields on a component of their own. It does nothing: the menu's
// controller runs the panel. Its hooks are empty, so it overrides none.
#include <vector>

#include "engine/engine.hpp"
#include "engine/rendering.hpp"
#include "engine/ui.hpp"

class playerSelection : public eng::Behaviour {
  public:
    // Declared for the scene; nothing sets or reads it.
    static inline eng::Ref<playerSelection> instance;

    eng::Ref<eng::GameObject> player;
    eng::Ref<eng::Renderer> playerSkin;
    std::vector<eng::MaterialRef> totalMaterials;
    std::vector<eng::Ref<eng::GameObject>> allParticles;
    std::vector<eng::Ref<eng::GameObject>> specifications;
    eng::Ref<eng::GameObject> lockedSprite;
    eng::Ref<eng::GameObject> buyButton;
    eng::Ref<eng::Text> priceTag;
    eng::Ref<eng::GameObject> noMoneyImage;
    eng::Ref<eng::GameObject> blur;
    eng::Ref<eng::GameObject> congratulationImage;
    eng::Ref<eng::GameObject> playerSelectionEnv;
    eng::Ref<eng::GameObject> playerHolder;
};
