#pragma once
// The routine and delayed-call schedulers behind Behaviour. Both keep due times in heaps so that
// thousands of parked routines or pending calls cost nothing until they are due, and both leave
// stale heap entries in place (checked by generation) instead of searching the heap on a stop.
#include <coroutine>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/object.hpp"
#include "engine/routine.hpp"

namespace eng {
class Behaviour;
}

namespace eng::detail {

struct TimedEntry {
    double due;
    std::uint64_t seq;
    std::uint32_t index;
    std::uint32_t generation;
    bool operator>(const TimedEntry& o) const { return due != o.due ? due > o.due : seq > o.seq; }
};

class RoutineScheduler {
  public:
    RoutineScheduler();
    ~RoutineScheduler();

    // Two steps, so the owner can list the routine before its first segment runs (and maybe
    // deactivates the owner, which must then stop it).
    RoutineHandle create(Behaviour& owner, std::string name, Routine routine);
    void run_first(RoutineHandle h);
    void stop(RoutineHandle h);
    bool running(RoutineHandle h) const;
    // Empty for one that is not running.
    std::string_view name_of(RoutineHandle h) const;
    // The routine phase of a frame.
    void resume_due(std::uint64_t frame, double time, double real_time);
    void park_current(WaitKind kind, double seconds, std::function<bool()> predicate,
                      std::shared_ptr<void> external);
    std::size_t live_count() const { return live_; }
    // Entries held by the timed heaps, stale ones included: what a paused game's memory grows by.
    std::size_t queued_entries() const { return game_heap_.size() + real_heap_.size(); }
    void stop_all();

    // Set by the engine before each phase so that a park knows the frame and clocks.
    std::uint64_t frame = 0;
    double time = 0, real_time = 0;

  private:
    struct Record {
        Routine::Handle handle;
        Ref<Behaviour> owner;
        std::string name;
        std::uint32_t generation = 1;
        bool in_use = false;
        bool running = false;
        bool stopped = false;
        WaitKind wait = WaitKind::NextFrame;
        double start = 0, seconds = 0;
        std::uint64_t parked_frame = 0;
        std::function<bool()> predicate;
        std::shared_ptr<void> external;
    };
    void resume(std::uint32_t index);
    void release(std::uint32_t index);
    bool valid(std::uint32_t index, std::uint32_t generation) const;
    void drain_heap(std::vector<TimedEntry>& heap, WaitKind kind, double now);
    void drain_list(std::vector<TimedEntry>& list, WaitKind kind);

    std::vector<Record> records_;
    std::vector<std::uint32_t> free_;
    std::vector<TimedEntry> game_heap_, real_heap_, frame_list_, until_list_;
    std::vector<TimedEntry> deferred_, draining_;
    std::uint32_t current_ = 0;
    std::uint64_t seq_ = 0;
    std::size_t live_ = 0;
};

class InvokeScheduler {
  public:
    void schedule(Behaviour& owner, std::string name, double delay, double period);
    void cancel(const Behaviour& owner, std::string_view name);  // empty name: all of them
    bool pending(const Behaviour& owner, std::string_view name) const;
    void run_due(std::uint64_t frame, double time);
    std::size_t pending_count() const { return live_; }
    std::size_t queued_entries() const { return heap_.size(); }
    void clear();

    std::uint64_t frame = 0;
    double time = 0;

  private:
    struct Call {
        Ref<Behaviour> owner;
        const Behaviour* owner_key = nullptr;
        std::string name;
        double start = 0, delay = 0, period = -1;
        std::uint64_t scheduled_frame = 0;
        std::uint32_t generation = 1;
        bool in_use = false;
    };
    void release(std::uint32_t index);
    std::vector<Call> calls_;
    std::vector<std::uint32_t> free_;
    std::vector<TimedEntry> heap_;
    std::vector<TimedEntry> deferred_;
    std::unordered_map<const Behaviour*, std::vector<std::uint32_t>> by_owner_;
    std::uint64_t seq_ = 0;
    std::size_t live_ = 0;
};

}  // namespace eng::detail
