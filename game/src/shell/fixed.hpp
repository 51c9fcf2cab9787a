#pragma once
// Fixed-point text for the overlays' figures: "0.0" is fixed(v, 1), "0." is fixed(v, 0). printf
// rounds an exact tie to even, which is what the overlays want of a figure that flickers anyway.
#include <cmath>
#include <cstdio>
#include <string>

inline std::string fixed(double v, int decimals) {
    if (!std::isfinite(v)) return "-";  // a figure that cannot be shown is not guessed at
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}
