#pragma once
// The engine's log: plain lines with a level, safe to write from any thread. Tests and the runner
// capture it (`expect log "TEXT"`), so every line is also kept in a bounded in-memory history.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

enum class LogLevel { Info, Warning, Error };

struct LogLine {
    LogLevel level;
    std::string text;
};

namespace log {

void info(std::string_view text);
void warn(std::string_view text);
void error(std::string_view text);
void write(LogLevel level, std::string_view text);

// Where lines go besides the history: stderr by default; the runner and the terminal front end swap
// it. The sink is called under the log's lock, so it must not log itself. What the sink and the
// echo get has its control characters escaped (engine/text.hpp); the history keeps the exact text.
using Sink = std::function<void(const LogLine&)>;
void set_sink(Sink sink);
void set_echo(bool to_stderr);

// Every line written since the last clear, oldest first (bounded: the oldest lines fall off).
std::vector<LogLine> history();
bool contains(std::string_view text);  // some line reads exactly `text`
std::size_t count(std::string_view text);
void clear();

}  // namespace log
}  // namespace eng
