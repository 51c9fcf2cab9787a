#pragma once
// Numbers as the game shows them, in one place and the same on every machine: no locale is ever
// consulted (the C library's printf and iostreams follow the user's decimal separator).
//
// The game's patterns are those of its original number formats: "00" (at least two digits),
// "{0:00}:{1:00}" (a clock), "0.0" (one decimal) and "0." (no decimals). Formatting rounds half
// away from zero, as those formats do; `round_half_even` is the rounding of the maths library's
// round-to-nearest, for the places where a value is rounded before it is shown or compared.
#include <string>

namespace eng {

// Half to even: 0.5 -> 0, 1.5 -> 2, 2.5 -> 2, -0.5 -> -0.
double round_half_even(double v);
// Half away from zero: 0.5 -> 1, 2.5 -> 3, -0.5 -> -1.
double round_half_away(double v);

// "00": the value rounded to a whole number, at least two digits ("07", "123", "-05").
std::string format_00(double v);
// "{0:00}:{1:00}": two such numbers around a colon ("01:05").
std::string format_clock(double minutes, double seconds);
// "0.0": one decimal ("3.0", "-0.5"); `format_decimals` for any count.
std::string format_0_0(double v);
std::string format_decimals(double v, int decimals);
// "0.": a whole number without decimals ("3", "-12").
std::string format_0(double v);

}  // namespace eng
