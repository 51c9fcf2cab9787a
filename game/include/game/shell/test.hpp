#pragma once
// A back button to a named menu scene. No scene of this build carries it.
#include "engine/engine.hpp"

class test : public eng::Behaviour {
  public:
    void test_back();

    const eng::MethodTable& methods() const override;

    static constexpr const char* kScene = "main_menu_animated";
};
