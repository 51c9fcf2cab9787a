// Components from per-type pools: side by side, at stable addresses, their slots given back when
// they are destroyed, and a use after that still caught by the address sanitizer.
#include "engine/detail/pool.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "support/engine_fixture.hpp"

namespace {

struct Counter : eng::Behaviour {
    int n = 0;
    void update() override { ++n; }
};
struct Other : eng::Behaviour {
    double value = 1.5;
};

using PoolTest = test::EngineTest;

std::uintptr_t address(const void* p) {
    return reinterpret_cast<std::uintptr_t>(p);
}

}  // namespace

TEST_F(PoolTest, ComponentsOfATypeLieSideBySideAndNeverMove) {
    std::vector<Counter*> counters;
    std::vector<eng::Ref<Counter>> refs;
    load([&](eng::Scene& s) {
        for (int i = 0; i < 3000; ++i) {
            auto& o = s.create("o");
            counters.push_back(&o.add_component<Counter>());
            o.add_component<Other>();  // another type between them does not part them
            refs.emplace_back(counters.back());
        }
    });
    const std::size_t stride = eng::detail::pool_of<Counter>().stride();
    EXPECT_EQ(stride, sizeof(Counter));
    int side_by_side = 0;
    for (std::size_t i = 1; i < counters.size(); ++i)
        side_by_side += address(counters[i]) - address(counters[i - 1]) == stride;
    EXPECT_GT(side_by_side, 2900);  // a new block now and then
    frames(2);
    for (std::size_t i = 0; i < counters.size(); ++i) {
        ASSERT_EQ(refs[i].get(), counters[i]);
        EXPECT_EQ(counters[i]->n, 2);
    }
}

TEST_F(PoolTest, DestroyedComponentsGiveTheirSlotsBack) {
    auto& pool = eng::detail::pool_of<Other>();
    const std::size_t before = pool.live();
    std::vector<eng::GameObject*> objects;
    load([&](eng::Scene& s) {
        for (int i = 0; i < 100; ++i) {
            objects.push_back(&s.create("o"));
            objects.back()->add_component<Other>();
        }
    });
    EXPECT_EQ(pool.live(), before + 100);
    for (int i = 0; i < 40; ++i) engine.destroy(*objects[static_cast<std::size_t>(i)]);
    frames(1);
    EXPECT_EQ(pool.live(), before + 60);
    engine.load_scene_now("test");  // the scene built again: its old objects die with it
    EXPECT_EQ(pool.live(), before + 100);
    // A component made outside an object comes from the heap and goes back there.
    delete new Other();
    EXPECT_EQ(pool.live(), before + 100);
}

#if defined(__SANITIZE_ADDRESS__)
TEST_F(PoolTest, UseOfADestroyedComponentIsReported) {
    Other* kept = nullptr;
    load([&](eng::Scene& s) { kept = &s.create("o").add_component<Other>(); });
    engine.destroy(kept->game_object());
    frames(1);
    EXPECT_DEATH({ [[maybe_unused]] volatile double v = kept->value; }, "use-after-poison");
}
#endif
