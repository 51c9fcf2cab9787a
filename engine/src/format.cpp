#include "engine/format.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

namespace eng {
namespace {

// Digits of a whole number, padded with zeros to `width`, with a minus sign for a negative value
// that is not zero once rounded (the formats never show "-0").
std::string digits(double rounded, int width) {
    if (!std::isfinite(rounded)) return std::isnan(rounded) ? "NaN" : (rounded > 0 ? "∞" : "-∞");
    const bool negative = rounded < 0;
    double mag = std::fabs(rounded);
    std::string out;
    if (mag < 9.0e18) {
        char buf[32];
        auto r = std::to_chars(buf, buf + sizeof buf, static_cast<std::uint64_t>(mag));
        out.assign(buf, r.ptr);
    } else {
        char buf[400];
        auto r = std::to_chars(buf, buf + sizeof buf, mag, std::chars_format::fixed, 0);
        out.assign(buf, r.ptr);
    }
    if (static_cast<int>(out.size()) < width) out.insert(0, width - out.size(), '0');
    if (negative && out.find_first_not_of('0') != std::string::npos) out.insert(0, 1, '-');
    return out;
}

}  // namespace

double round_half_even(double v) {
    if (!std::isfinite(v)) return v;
    return std::nearbyint(v);  // the default rounding mode is to nearest, ties to even
}

double round_half_away(double v) {
    return std::round(v);
}

std::string format_00(double v) {
    return digits(round_half_away(v), 2);
}

std::string format_clock(double minutes, double seconds) {
    return format_00(minutes) + ":" + format_00(seconds);
}

std::string format_decimals(double v, int decimals) {
    if (decimals <= 0) return digits(round_half_away(v), 1);
    if (!std::isfinite(v)) return digits(v, 1);
    const double scale = std::pow(10.0, decimals);
    const double scaled = round_half_away(v * scale);
    std::string d = digits(std::fabs(scaled), decimals + 1);
    d.insert(d.size() - static_cast<std::size_t>(decimals), 1, '.');
    if (scaled < 0) d.insert(0, 1, '-');
    return d;
}

std::string format_0_0(double v) {
    return format_decimals(v, 1);
}

std::string format_0(double v) {
    return digits(round_half_away(v), 1);
}

}  // namespace eng
