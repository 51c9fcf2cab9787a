/*
 * Loads the start and menu scenes in turn, walks the objects of each and holds their button
 * bindings against the method table of the binding's target. The method name must be listed there,
 * and the argument must be of the kind the method is listed with. kind_of turns the alternative
 * held by the argument's variant into the enum the table uses, so that the two can be compared.
 */
#include <gtest/gtest.h>

#include <variant>

#include "engine/ui.hpp"
#include "scenes/scenes.hpp"
#include "support/engine_fixture.hpp"

namespace {

eng::ArgKind kind_of(const eng::Arg& a) {
    if (std::holds_alternative<int>(a)) return eng::ArgKind::Int;
    if (std::holds_alternative<float>(a)) return eng::ArgKind::Float;
    if (std::holds_alternative<std::string>(a)) return eng::ArgKind::String;
    if (std::holds_alternative<eng::Ref<eng::GameObject>>(a)) return eng::ArgKind::Object;
    if (std::holds_alternative<std::shared_ptr<const eng::AudioClip>>(a)) return eng::ArgKind::Clip;
    return eng::ArgKind::None;
}

class StartAndMenuScenesTest : public test::EngineTest {};

}  // namespace

// A misspelt method name or a wrong argument in a builder would only show as a dead button.
TEST_F(StartAndMenuScenesTest, ButtonsReachListedMethodsWithTheirArguments) {
    scenes::register_all(engine);
    for (const char* name : {scenes::kStartScene, scenes::kMenuScene}) {
        SCOPED_TRACE(name);
        engine.load_scene_now(name);
        engine.active_scene()->visit([&](eng::GameObject& o) {
            for (auto* b : o.get_components<eng::Button>())
                for (const auto& binding : b->on_click) {
                    SCOPED_TRACE(o.path() + " -> " + binding.method);
                    // A failed ASSERT returns from the visiting lambda only: the object's
                    // remaining bindings are skipped, and the walk goes on.
                    ASSERT_TRUE(binding.target);
                    const eng::Method* m = binding.target->methods().find(binding.method);
                    ASSERT_NE(m, nullptr);
                    EXPECT_EQ(m->kind, kind_of(binding.arg));
                    if (auto* obj = std::get_if<eng::Ref<eng::GameObject>>(&binding.arg)) {
                        EXPECT_TRUE(*obj);
                    }
                }
        });
    }
}
