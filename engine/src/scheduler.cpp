#include "engine/detail/scheduler.hpp"

#include <algorithm>
#include <cmath>

#include "engine/component.hpp"
#include "engine/engine.hpp"
#include "engine/log.hpp"

namespace eng::detail {
namespace {

// A wait ends in the first frame whose elapsed time reaches its length. Elapsed times are sums of
// frame steps (1/50 s three times is a hair under 0.06 s), so both the heap's due test and the
// exact elapsed test allow the same slack: a microsecond, far below any frame's length.
constexpr double kSlack = 1e-6;

// Stale entries (stopped routines, cancelled calls) stay in a heap until they surface; a heap that
// holds more than twice the live ones plus this many is swept, so restarting a wait every frame
// while paused keeps memory flat.
constexpr std::size_t kPruneFloor = 64;

template <class Stale>
void prune_heap(std::vector<TimedEntry>& heap, std::size_t live, Stale stale) {
    if (heap.size() <= kPruneFloor || heap.size() <= 2 * live) return;
    std::erase_if(heap, stale);
    std::make_heap(heap.begin(), heap.end(), std::greater<>{});
}

// A free slot of `slots` (a cleared record keeps its place and is reused before the list grows).
template <class T>
std::uint32_t take_slot(std::vector<std::uint32_t>& free, std::vector<T>& slots) {
    if (free.empty()) {
        slots.emplace_back();
        return static_cast<std::uint32_t>(slots.size() - 1);
    }
    const std::uint32_t index = free.back();
    free.pop_back();
    return index;
}

std::string what_of(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
    }
    return "unknown exception";
}

void push_heap_entry(std::vector<TimedEntry>& heap, TimedEntry e) {
    heap.push_back(e);
    std::push_heap(heap.begin(), heap.end(), std::greater<>{});
}

TimedEntry pop_heap_entry(std::vector<TimedEntry>& heap) {
    std::pop_heap(heap.begin(), heap.end(), std::greater<>{});
    TimedEntry e = heap.back();
    heap.pop_back();
    return e;
}

}  // namespace

void park_current_impl(WaitKind, double, std::function<bool()>, std::shared_ptr<void>);

RoutineScheduler::RoutineScheduler() {
    records_.emplace_back();
}  // index 0 means "none"

RoutineScheduler::~RoutineScheduler() {
    stop_all();
}

void RoutineScheduler::stop_all() {
    for (std::uint32_t i = 1; i < records_.size(); ++i)
        if (records_[i].in_use && !records_[i].running) release(i);
    game_heap_.clear();
    real_heap_.clear();
    frame_list_.clear();
    until_list_.clear();
}

bool RoutineScheduler::valid(std::uint32_t index, std::uint32_t generation) const {
    return index > 0 && index < records_.size() && records_[index].in_use &&
           records_[index].generation == generation;
}

RoutineHandle RoutineScheduler::create(Behaviour& owner, std::string name, Routine routine) {
    auto handle = routine.release();
    if (!handle) return {};
    const std::uint32_t index = take_slot(free_, records_);
    Record& r = records_[index];
    r.handle = handle;
    r.owner = Ref<Behaviour>(owner);
    r.name = std::move(name);
    r.in_use = true;
    r.running = false;
    r.stopped = false;
    r.predicate = nullptr;
    r.external = nullptr;
    ++live_;
    return RoutineHandle{index, r.generation};
}

void RoutineScheduler::run_first(RoutineHandle h) {
    if (valid(h.index, h.generation)) resume(h.index);
}

void RoutineScheduler::resume(std::uint32_t index) {
    std::uint32_t saved = current_;
    current_ = index;
    records_[index].running = true;
    Routine::Handle handle = records_[index].handle;
    handle.resume();
    // The record vector may have grown inside the resume: index again, never hold a reference.
    current_ = saved;
    Record& r = records_[index];
    r.running = false;
    if (handle.done()) {
        if (auto error = handle.promise().error)
            log::error("Routine '" + r.name + "' failed: " + what_of(error));
        release(index);
    } else if (r.stopped) {
        release(index);
    }
}

void RoutineScheduler::release(std::uint32_t index) {
    Record& r = records_[index];
    if (!r.in_use) return;
    auto handle = r.handle;
    r.handle = {};
    r.in_use = false;
    r.predicate = nullptr;
    r.external = nullptr;
    ++r.generation;
    free_.push_back(index);
    --live_;
    // Destroying the frame runs the locals' destructors; they may stop other routines, so the
    // record is already free by then.
    if (handle) handle.destroy();
}

void RoutineScheduler::stop(RoutineHandle h) {
    if (!valid(h.index, h.generation)) return;
    Record& r = records_[h.index];
    if (r.running)
        r.stopped = true;  // ends at its next wait
    else
        release(h.index);
}

bool RoutineScheduler::running(RoutineHandle h) const {
    return valid(h.index, h.generation);
}

std::string_view RoutineScheduler::name_of(RoutineHandle h) const {
    return valid(h.index, h.generation) ? std::string_view(records_[h.index].name)
                                        : std::string_view();
}

void RoutineScheduler::park_current(WaitKind kind, double seconds, std::function<bool()> predicate,
                                    std::shared_ptr<void> external) {
    if (current_ == 0) {
        log::error("A routine waited outside the routine scheduler; it will never resume");
        return;
    }
    Record& r = records_[current_];
    r.wait = kind;
    r.seconds = seconds;
    r.parked_frame = frame;
    r.predicate = std::move(predicate);
    r.external = std::move(external);
    TimedEntry e{0, ++seq_, current_, r.generation};
    switch (kind) {
        case WaitKind::GameSeconds:
            r.start = time;
            e.due = time + seconds;
            push_heap_entry(game_heap_, e);
            break;
        case WaitKind::RealSeconds:
            r.start = real_time;
            e.due = real_time + seconds;
            push_heap_entry(real_heap_, e);
            break;
        case WaitKind::NextFrame:
            frame_list_.push_back(e);
            break;
        case WaitKind::Until:
        case WaitKind::External:
            until_list_.push_back(e);
            break;
    }
}

void RoutineScheduler::drain_heap(std::vector<TimedEntry>& heap, WaitKind kind, double now) {
    deferred_.clear();
    while (!heap.empty() && heap.front().due <= now + kSlack) {
        TimedEntry e = pop_heap_entry(heap);
        if (!valid(e.index, e.generation)) continue;
        Record& r = records_[e.index];
        if (r.wait != kind) continue;
        if (!r.owner) {  // its behaviour is gone: the routine goes with it, unresumed
            release(e.index);
            continue;
        }
        if (r.parked_frame >= frame || now - r.start < r.seconds - kSlack) {
            deferred_.push_back(e);
            continue;
        }
        resume(e.index);
    }
    for (const auto& e : deferred_) push_heap_entry(heap, e);
}

void RoutineScheduler::drain_list(std::vector<TimedEntry>& list, WaitKind kind) {
    // The waiting entries move to a list kept between frames, and `list` takes that one's emptied
    // room, so the waits parked again this frame cost no allocation.
    draining_.clear();
    draining_.swap(list);
    for (const auto& e : draining_) {
        if (!valid(e.index, e.generation)) continue;
        Record& r = records_[e.index];
        if (r.wait != kind && !(kind == WaitKind::Until && r.wait == WaitKind::External)) continue;
        if (!r.owner) {
            release(e.index);
            continue;
        }
        if (r.parked_frame >= frame) {
            list.push_back(e);
            continue;
        }
        if (kind == WaitKind::Until) {
            // The predicate is moved out while it runs: it may start routines (the records may
            // move) or stop its own.
            auto predicate = std::move(r.predicate);
            bool ready = false;
            try {
                ready = !predicate || predicate();
            } catch (...) {
                // Any exception, of any type: it ends this routine only, as one from its body does.
                if (valid(e.index, e.generation)) {
                    log::error("Routine '" + records_[e.index].name +
                               "' failed: " + what_of(std::current_exception()));
                    release(e.index);
                }
                continue;
            }
            if (!valid(e.index, e.generation)) continue;
            if (!ready) {
                records_[e.index].predicate = std::move(predicate);
                list.push_back(e);
                continue;
            }
        }
        resume(e.index);
    }
}

void RoutineScheduler::resume_due(std::uint64_t f, double t, double rt) {
    frame = f;
    time = t;
    real_time = rt;
    auto stale = [this](WaitKind kind) {
        return [this, kind](const TimedEntry& e) {
            return !valid(e.index, e.generation) || records_[e.index].wait != kind;
        };
    };
    prune_heap(game_heap_, live_, stale(WaitKind::GameSeconds));
    prune_heap(real_heap_, live_, stale(WaitKind::RealSeconds));
    drain_heap(game_heap_, WaitKind::GameSeconds, t);
    drain_heap(real_heap_, WaitKind::RealSeconds, rt);
    drain_list(frame_list_, WaitKind::NextFrame);
    drain_list(until_list_, WaitKind::Until);
}

}  // namespace eng::detail

namespace eng {
WaitAwaiter wait_for(RoutineHandle routine) {
    return wait_until([routine] {
        auto* e = Engine::current_or_null();
        return !e || !e->routines().running(routine);
    });
}
}  // namespace eng

namespace eng::detail {

void park_current(WaitKind kind, double seconds, std::function<bool()> predicate,
                  std::shared_ptr<void> external) {
    Engine::current().routines().park_current(kind, seconds, std::move(predicate),
                                              std::move(external));
}

// ---------------------------------------------------------------- delayed calls

void InvokeScheduler::schedule(Behaviour& owner, std::string name, double delay, double period) {
    const std::uint32_t index = take_slot(free_, calls_);
    Call& c = calls_[index];
    c.owner = Ref<Behaviour>(owner);
    c.owner_key = &owner;
    c.name = std::move(name);
    c.start = time;
    c.delay = std::max(0.0, delay);
    c.period = period;
    c.scheduled_frame = frame;
    c.in_use = true;
    ++live_;
    by_owner_[&owner].push_back(index);
    push_heap_entry(heap_, {time + c.delay, ++seq_, index, c.generation});
}

void InvokeScheduler::release(std::uint32_t index) {
    Call& c = calls_[index];
    if (!c.in_use) return;
    auto it = by_owner_.find(c.owner_key);
    if (it != by_owner_.end()) {
        auto& v = it->second;
        v.erase(std::remove(v.begin(), v.end(), index), v.end());
        if (v.empty()) by_owner_.erase(it);
    }
    c.in_use = false;
    c.owner.reset();
    c.name.clear();
    ++c.generation;
    free_.push_back(index);
    --live_;
}

void InvokeScheduler::cancel(const Behaviour& owner, std::string_view name) {
    auto it = by_owner_.find(&owner);
    if (it == by_owner_.end()) return;
    std::vector<std::uint32_t> mine = it->second;
    for (auto index : mine)
        if (name.empty() || calls_[index].name == name) release(index);
}

bool InvokeScheduler::pending(const Behaviour& owner, std::string_view name) const {
    auto it = by_owner_.find(&owner);
    if (it == by_owner_.end()) return false;
    for (auto index : it->second)
        if (name.empty() || calls_[index].name == name) return true;
    return false;
}

void InvokeScheduler::clear() {
    for (std::uint32_t i = 0; i < calls_.size(); ++i) release(i);
    heap_.clear();
}

void InvokeScheduler::run_due(std::uint64_t f, double t) {
    frame = f;
    time = t;
    prune_heap(heap_, live_, [this](const TimedEntry& e) {
        return !calls_[e.index].in_use || calls_[e.index].generation != e.generation;
    });
    deferred_.clear();
    while (!heap_.empty() && heap_.front().due <= t + kSlack) {
        TimedEntry e = pop_heap_entry(heap_);
        if (e.index >= calls_.size()) continue;
        Call& c = calls_[e.index];
        if (!c.in_use || c.generation != e.generation) continue;
        if (c.scheduled_frame >= f || t - c.start < c.delay - kSlack) {
            deferred_.push_back(e);
            continue;
        }
        Behaviour* owner = c.owner.get();
        if (!owner) {  // destroyed: its calls go with it
            release(e.index);
            continue;
        }
        std::string name = c.name;
        if (c.period > 0) {
            // Fires at most once a frame: the next due time is counted from this one, and a period
            // shorter than a frame simply fires every frame without piling up.
            c.start = std::max(c.start + c.delay, t - c.period);
            c.delay = c.period;
            c.scheduled_frame = f;
            deferred_.push_back({c.start + c.delay, ++seq_, e.index, c.generation});
        } else {
            release(e.index);
        }
        owner->call_method(name);
    }
    for (const auto& e : deferred_) {
        // A call cancelled from inside another one this frame must not come back.
        const Call& c = calls_[e.index];
        if (c.in_use && c.generation == e.generation) push_heap_entry(heap_, e);
    }
}

}  // namespace eng::detail
