#pragma once
// Texts that came from outside the game (stored files, settings, scripts, the command line) on
// their way to a terminal or a message: a stored key can hold an escape sequence that would retitle
// the terminal or move its cursor, and an argument can be any length.
#include <cstddef>
#include <string>
#include <string_view>

namespace eng {

// `s` with every control character written as \xHH: bytes below 0x20 (a newline too unless
// `keep_newline`), DEL, and the C1 controls U+0080..U+009F (as their two UTF-8 bytes). A byte that
// does not belong to a well-formed UTF-8 sequence is written the same way, since a terminal in an
// 8-bit mode reads a stray 0x9B as a control. Well-formed UTF-8 text is left as it is. The result
// has no control bytes, so escaping it again changes nothing.
std::string escape_controls(std::string_view s, bool keep_newline = true);

// The length of the well-formed UTF-8 sequence that starts at s[i] (1 for ASCII), or 0 when the
// byte there starts none: overlong forms, surrogates, code points past U+10FFFF and cut sequences
// count as malformed.
std::size_t utf8_length(std::string_view s, std::size_t i);

// How long a quoted argument or script word may grow in a message before it is cut.
inline constexpr std::size_t kExcerptLength = 80;

// `s` escaped as above (newlines too) and cut to about `max` characters with "..." at the end, for
// echoing a user's argument or word back in a one-line message. Never cuts inside a UTF-8 sequence
// or an escape.
std::string excerpt(std::string_view s, std::size_t max = kExcerptLength);

}  // namespace eng
