// Modules: found by the type they were added as, in the engine they were added to.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <set>
#include <thread>

#include "engine/engine.hpp"

namespace {

struct Physics : eng::EngineModule {};
struct Audio : eng::EngineModule {};
struct NeverAdded : eng::EngineModule {};
struct Shared : eng::EngineModule {};
struct SharedMore : Shared {};

}  // namespace

TEST(ModulesTest, EachTypeFindsItsOwnModuleOrNone) {
    {
        eng::Engine engine;
        Audio& audio = engine.add_module(std::make_unique<Audio>());
        Physics& physics = engine.add_module(std::make_unique<Physics>());
        EXPECT_EQ(engine.module<Physics>(), &physics);
        EXPECT_EQ(engine.module<Audio>(), &audio);
        EXPECT_EQ(engine.module<NeverAdded>(), nullptr);
        // Found as the type it was added as, not as its base.
        SharedMore& more = engine.add_module(std::make_unique<SharedMore>());
        EXPECT_EQ(engine.module<SharedMore>(), &more);
        EXPECT_EQ(engine.module<Shared>(), nullptr);
    }
    eng::Engine next;  // the next engine starts with modules of its own
    EXPECT_EQ(next.module<Physics>(), nullptr);
    Physics& its = next.add_module(std::make_unique<Physics>());
    EXPECT_EQ(next.module<Physics>(), &its);
}

template <int N>
struct Numbered : eng::EngineModule {};

// Module types first asked about on several threads at once still get a slot each.
TEST(ModuleSlotThreadTest, TypesFirstSeenOnDifferentThreadsGetDifferentSlots) {
    std::array<std::size_t, 4> slots{};
    std::thread a([&] {
        slots[0] = eng::detail::module_slot<Numbered<0>>();
        slots[1] = eng::detail::module_slot<Numbered<1>>();
    });
    std::thread b([&] {
        slots[2] = eng::detail::module_slot<Numbered<2>>();
        slots[3] = eng::detail::module_slot<Numbered<3>>();
    });
    a.join();
    b.join();
    EXPECT_EQ(std::set<std::size_t>(slots.begin(), slots.end()).size(), 4u);
    EXPECT_EQ(eng::detail::module_slot<Numbered<2>>(), slots[2]);
}
