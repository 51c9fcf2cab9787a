/*
 * Pins the number formats and the two rounding rules behind them to exact results. The formatting
 * cases round ties away from zero, while round_half_even is checked separately beside
 * round_half_away. The output must also stay the same when the process locale writes a decimal
 * comma.
 */
#include "engine/format.hpp"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>

TEST(FormatTest, PatternsRoundAsTheGameShowsThem) {
    struct Case {
        std::string got, want;
    };
    // Ties go away from zero (2.5 gives 03, -0.25 gives -0.3), a negative that rounds to zero
    // loses its sign, and the minus is not counted in the two digits, so -5 gives -05.
    const Case cases[] = {
        {eng::format_00(7), "07"},
        {eng::format_00(0), "00"},
        {eng::format_00(123), "123"},
        {eng::format_00(-5), "-05"},
        {eng::format_00(59.5), "60"},
        {eng::format_00(2.5), "03"},
        {eng::format_00(-0.4), "00"},
        {eng::format_clock(1, 5), "01:05"},
        {eng::format_clock(0, 59.4), "00:59"},
        {eng::format_0_0(3), "3.0"},
        {eng::format_0_0(0.25), "0.3"},
        {eng::format_0_0(-0.25), "-0.3"},
        {eng::format_0_0(-0.04), "0.0"},
        {eng::format_0_0(12.34), "12.3"},
        {eng::format_decimals(1.005, 2), "1.00"},  // 1.005 is a hair below in binary
        {eng::format_0(2.5), "3"},
        {eng::format_0(-2.5), "-3"},
        {eng::format_0(1e20), "100000000000000000000"},
        {eng::format_0(NAN), "NaN"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(FormatTest, HalfToEvenAndHalfAwayDifferOnlyOnTies) {
    const double ties[] = {0.5, 1.5, 2.5, -0.5, -1.5};
    // -0.0 equals 0 in a comparison, so the sign of that zero is not checked.
    const double even[] = {0, 2, 2, -0.0, -2};
    const double away[] = {1, 2, 3, -1, -2};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(eng::round_half_even(ties[i]), even[i]) << ties[i];
        EXPECT_EQ(eng::round_half_away(ties[i]), away[i]) << ties[i];
    }
    EXPECT_EQ(eng::round_half_even(2.4), 2);
    EXPECT_EQ(eng::round_half_even(2.6), 3);
}

TEST(FormatTest, IgnoresTheLocale) {
    const char* old = std::setlocale(LC_ALL, nullptr);
    // Copied because a later setlocale call may overwrite the string that old points to.
    std::string saved = old ? old : "C";
    // If neither locale is installed, the check is skipped.
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") || std::setlocale(LC_ALL, "fr_FR.UTF-8")) {
        EXPECT_EQ(eng::format_0_0(2.5), "2.5");
    }
    std::setlocale(LC_ALL, saved.c_str());
}
