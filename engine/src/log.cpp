/*
 * Sends log lines to an optional sink and to stderr, and keeps a bounded history that can be
 * searched. The level helpers go through write, and one mutex guards the shared state for writers,
 * settings and readers alike.
 */
#include "engine/log.hpp"

#include <cstdio>
#include <deque>
#include <mutex>

#include "engine/text.hpp"

namespace eng::log {
namespace {

constexpr std::size_t kHistoryLimit = 20000;

struct State {
    std::mutex mutex;
    std::deque<LogLine> lines;
    Sink sink;
    bool echo = true;
};

// Built on first use, so logging also works while other static objects are being constructed.
State& state() {
    static State s;
    return s;
}

const char* prefix(LogLevel level) {
    switch (level) {
        case LogLevel::Info:
            return "";
        case LogLevel::Warning:
            return "warning: ";
        case LogLevel::Error:
            return "error: ";
    }
    return "";
}

}  // namespace

// The sink runs with the mutex held, so it must not call back into this log: std::mutex cannot be
// locked twice by one thread.
void write(LogLevel level, std::string_view text) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    LogLine line{level, std::string(text)};
    // Lines quote stored keys, settings and script words, any of which may hold a terminal's
    // escape sequence: what leaves for a stream is escaped, the history keeps the exact text.
    if (s.sink || s.echo) {
        const LogLine shown{level, escape_controls(text)};
        if (s.sink) s.sink(shown);
        if (s.echo) std::fprintf(stderr, "%s%s\n", prefix(level), shown.text.c_str());
    }
    s.lines.push_back(std::move(line));
    // One line in and at most one out, so the oldest line goes once the limit is passed.
    if (s.lines.size() > kHistoryLimit) s.lines.pop_front();
}

void info(std::string_view text) {
    write(LogLevel::Info, text);
}
void warn(std::string_view text) {
    write(LogLevel::Warning, text);
}
void error(std::string_view text) {
    write(LogLevel::Error, text);
}

void set_sink(Sink sink) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.sink = std::move(sink);
}

void set_echo(bool to_stderr) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.echo = to_stderr;
}

// Returns a copy, which the caller can walk without the lock.
std::vector<LogLine> history() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    return {s.lines.begin(), s.lines.end()};
}

// Takes no lock itself because count does.
bool contains(std::string_view text) {
    return count(text) > 0;
}

// Matches whole lines, without the level prefix and against the unescaped text.
std::size_t count(std::string_view text) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    std::size_t n = 0;
    for (const auto& l : s.lines) n += (l.text == text);
    return n;
}

void clear() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.lines.clear();
}

}  // namespace eng::log
