#pragma once
// Render statistics, read the way a mature engine's profiler offers them: named counters that the
// front end fills in for every frame it draws, and recorders that keep the last sample of one.
// A front end offers only what it really counts; a recorder on any other counter is not valid, so
// an overlay leaves that line out instead of showing a made-up figure. Main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

// The counters' names, as the overlays ask for them.
namespace stat {
inline constexpr std::string_view kBatches = "Batches Count";
inline constexpr std::string_view kSetPassCalls = "SetPass Calls Count";
inline constexpr std::string_view kDrawCalls = "Draw Calls Count";
inline constexpr std::string_view kVertices = "Vertices Count";
}  // namespace stat

class RenderStatistics {
  public:
    struct Counter {
        std::string name;
        bool offered = false;
        std::int64_t last = 0;  // the value of the last frame drawn
    };

    // The front end names what it counts when it opens, and withdraws it all when it closes.
    void offer(std::string_view name);
    void withdraw_all();
    bool offered(std::string_view name) const;
    // The count of the frame just drawn; ignored for a counter that is not offered.
    void report(std::string_view name, std::int64_t value);

    // The counter of that name, made on first asking, so a recorder may start before the front end
    // has opened and becomes valid once the counter is offered.
    std::shared_ptr<const Counter> counter(std::string_view name);

  private:
    Counter* find(std::string_view name) const;
    std::vector<std::shared_ptr<Counter>> counters_;
};

// Keeps the last sample of one counter. An empty recorder (never started, disposed, or started on
// a counter nobody offers) is not valid and reads 0.
class StatRecorder {
  public:
    StatRecorder() = default;
    // On the current engine's device.
    static StatRecorder start_new(std::string_view name);
    static StatRecorder start_new(RenderStatistics& stats, std::string_view name);

    bool valid() const { return counter_ && counter_->offered; }
    std::int64_t last_value() const { return valid() ? counter_->last : 0; }
    void dispose() { counter_.reset(); }

  private:
    std::shared_ptr<const RenderStatistics::Counter> counter_;
};

}  // namespace eng
