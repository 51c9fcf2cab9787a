#pragma once
// The coin balance under "Coins". Every payment and every price goes through here so that a balance
// near the top of the integer range saturates instead of wrapping round to a debt.
#include <climits>

#include "engine/engine.hpp"

// a + b clamped to the int range.
constexpr int saturating_add(int a, int b) {
    const long long sum = static_cast<long long>(a) + static_cast<long long>(b);
    if (sum > INT_MAX) return INT_MAX;
    if (sum < INT_MIN) return INT_MIN;
    return static_cast<int>(sum);
}

inline int coin_balance() {
    return eng::prefs().get_int("Coins", 0);
}

// Adds `amount` (negative to charge) to the stored balance and returns the new balance.
inline int add_coins(int amount) {
    const int coins = saturating_add(coin_balance(), amount);
    eng::prefs().set_int("Coins", coins);
    return coins;
}
