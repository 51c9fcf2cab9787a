/*
 * Keeps named counters that may be looked up before anything offers them. A lookup creates the
 * entry, an offer opens it to reports, and withdrawal closes and zeroes it without removing it, so
 * a pointer from counter() stays current across both.
 */
#include "engine/render_stats.hpp"

#include "engine/engine.hpp"

namespace eng {

RenderStatistics::Counter* RenderStatistics::find(std::string_view name) const {
    for (const auto& c : counters_)
        if (c->name == name) return c.get();
    return nullptr;
}

std::shared_ptr<const RenderStatistics::Counter> RenderStatistics::counter(std::string_view name) {
    for (const auto& c : counters_)
        if (c->name == name) return c;
    counters_.push_back(std::make_shared<Counter>(Counter{std::string(name)}));
    return counters_.back();
}

void RenderStatistics::offer(std::string_view name) {
    counter(name);
    // counter() has just made sure the entry exists, so find() cannot return null here.
    find(name)->offered = true;
}

void RenderStatistics::withdraw_all() {
    for (auto& c : counters_) {
        c->offered = false;
        c->last = 0;
    }
}

bool RenderStatistics::offered(std::string_view name) const {
    const Counter* c = find(name);
    return c && c->offered;
}

void RenderStatistics::report(std::string_view name, std::int64_t value) {
    // A value for an unknown or withdrawn name is dropped; reporting never creates a counter.
    if (Counter* c = find(name); c && c->offered) c->last = value;
}

StatRecorder StatRecorder::start_new(std::string_view name) {
    return start_new(Engine::current().device().render_statistics(), name);
}

StatRecorder StatRecorder::start_new(RenderStatistics& stats, std::string_view name) {
    StatRecorder r;
    r.counter_ = stats.counter(name);
    return r;
}

}  // namespace eng
