#include "engine/text.hpp"

#include <cstdio>

namespace eng {

std::size_t utf8_length(std::string_view s, std::size_t i) {
    const auto c = static_cast<unsigned char>(s[i]);
    std::size_t len = 0;
    unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
    if (c < 0x80) return 1;
    if (c >= 0xC2 && c <= 0xDF) {
        len = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        len = 3;
        if (c == 0xE0) lo = 0xA0;  // overlong
        if (c == 0xED) hi = 0x9F;  // surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
        len = 4;
        if (c == 0xF0) lo = 0x90;  // overlong
        if (c == 0xF4) hi = 0x8F;  // beyond U+10FFFF
    } else {
        return 0;
    }
    if (i + len > s.size()) return 0;
    for (std::size_t k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if (k == 1 ? (b < lo || b > hi) : (b < 0x80 || b > 0xBF)) return 0;
    }
    return len;
}

namespace {

void hex(std::string& out, unsigned char c) {
    char buf[5];
    std::snprintf(buf, sizeof buf, "\\x%02X", c);
    out += buf;
}

// Appends the character at s[i] to `out`, escaped when it is a control; returns its length.
std::size_t append_one(std::string& out, std::string_view s, std::size_t i, bool keep_newline) {
    const auto c = static_cast<unsigned char>(s[i]);
    const std::size_t len = utf8_length(s, i);
    if (len == 0) {
        hex(out, c);
        return 1;
    }
    if (len == 1) {
        if ((c < 0x20 && !(keep_newline && c == '\n')) || c == 0x7F)
            hex(out, c);
        else
            out += static_cast<char>(c);
        return 1;
    }
    if (len == 2 && c == 0xC2 && static_cast<unsigned char>(s[i + 1]) <= 0x9F) {  // C1 control
        hex(out, c);
        hex(out, static_cast<unsigned char>(s[i + 1]));
        return 2;
    }
    out.append(s.substr(i, len));
    return len;
}

}  // namespace

std::string escape_controls(std::string_view s, bool keep_newline) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) i += append_one(out, s, i, keep_newline);
    return out;
}

std::string excerpt(std::string_view s, std::size_t max) {
    std::string out;
    std::size_t shown = 0;  // characters, counting an escape as its four
    for (std::size_t i = 0; i < s.size();) {
        if (shown >= max) return out + "...";
        const std::size_t before = out.size();
        i += append_one(out, s, i, /*keep_newline=*/false);
        // Continuation bytes take no column of their own.
        for (std::size_t k = before; k < out.size(); ++k)
            shown += (static_cast<unsigned char>(out[k]) & 0xC0) != 0x80;
    }
    return out;
}

}  // namespace eng
