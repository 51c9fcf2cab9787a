#include <gtest/gtest.h>

#include <climits>

#include "game/coins.hpp"
#include "support/engine_fixture.hpp"

namespace {

struct CoinCase {
    int stored, amount, expected;
};

class CoinsTest : public test::EngineTest, public ::testing::WithParamInterface<CoinCase> {};

// A win near the top of the range must not wrap round into a debt, nor a charge below the bottom.
TEST_P(CoinsTest, AddingSaturatesWithinTheIntRange) {
    const auto& c = GetParam();
    engine.prefs().set_int("Coins", c.stored);
    EXPECT_EQ(add_coins(c.amount), c.expected);
    EXPECT_EQ(engine.prefs().get_int("Coins", 0), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Table, CoinsTest,
                         ::testing::Values(CoinCase{0, 100, 100},
                                           CoinCase{2147483600, 100, INT_MAX},
                                           CoinCase{INT_MAX, 1, INT_MAX}, CoinCase{2000, -2000, 0},
                                           CoinCase{INT_MIN + 5, -10, INT_MIN}));

}  // namespace
