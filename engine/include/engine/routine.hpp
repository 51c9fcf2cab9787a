#pragma once
// Timed routines are C++20 coroutines returning `Routine`. A routine is started on a behaviour
// (`start_routine`), runs at once up to its first wait and is then resumed by the engine in the
// routine phase of the frame its wait ends in. Waits never end in the frame they began in: a
// routine parked during a frame is looked at from the next frame on, as with a mature engine's
// "yield" semantics.
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace eng {

class Routine {
  public:
    struct promise_type {
        std::exception_ptr error;
        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Routine& operator=(Routine&& other) noexcept {
        if (this != &other) {
            if (handle_) handle_.destroy();
            handle_ = std::exchange(other.handle_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() {
        if (handle_) handle_.destroy();
    }
    Handle release() { return std::exchange(handle_, {}); }

  private:
    Handle handle_;
};

// Names one running routine; empty when a start was refused. Stale once the routine ended.
struct RoutineHandle {
    std::uint32_t index = 0;
    std::uint32_t generation = 0;
    explicit operator bool() const { return index != 0; }
    bool operator==(const RoutineHandle&) const = default;
};

namespace detail {
enum class WaitKind { GameSeconds, RealSeconds, NextFrame, Until, External };
// Parks the routine that is running now; called from the awaiters below.
void park_current(WaitKind kind, double seconds, std::function<bool()> predicate,
                  std::shared_ptr<void> external);
}  // namespace detail

struct WaitAwaiter {
    detail::WaitKind kind;
    double seconds = 0;
    std::function<bool()> predicate;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<>) {
        detail::park_current(kind, seconds, std::move(predicate), nullptr);
    }
    void await_resume() const noexcept {}
};

// Game time: stands still while the time scale is 0.
inline WaitAwaiter wait_seconds(double s) {
    return {detail::WaitKind::GameSeconds, s, {}};
}
// Real time: runs on during a pause.
inline WaitAwaiter wait_real_seconds(double s) {
    return {detail::WaitKind::RealSeconds, s, {}};
}
inline WaitAwaiter next_frame() {
    return {detail::WaitKind::NextFrame, 0, {}};
}
// Polled once a frame in the routine phase.
inline WaitAwaiter wait_until(std::function<bool()> predicate) {
    return {detail::WaitKind::Until, 0, std::move(predicate)};
}

// Ends once the named routine has ended (or at once if it is not running): one routine waits for
// another started beside it. Polled once a frame, like `wait_until`.
WaitAwaiter wait_for(RoutineHandle routine);

// Await a named Async (`auto task = f(); co_await task;`), never a temporary: GCC 12 skips the
// destructors of a co_await expression's temporaries when it completes without suspending.
//
// An asynchronous result completed on the main thread (work that finishes elsewhere posts its
// completion through the main-thread queue). Routines await it; others read it or add a callback.
template <class T>
class Async {
  public:
    struct State {
        bool done = false;
        T value{};
        std::vector<std::function<void()>> waiters;
    };
    Async() : state_(std::make_shared<State>()) {}

    bool done() const { return state_->done; }
    const T& value() const { return state_->value; }
    // Main thread only. Completing twice keeps the first result.
    void complete(T value) const {
        if (state_->done) return;
        state_->done = true;
        state_->value = std::move(value);
        auto waiters = std::move(state_->waiters);
        for (auto& w : waiters) w();
    }
    void on_done(std::function<void()> fn) const {
        if (state_->done)
            fn();
        else
            state_->waiters.push_back(std::move(fn));
    }

    struct Awaiter {
        std::shared_ptr<State> state;
        bool await_ready() const noexcept { return state->done; }
        void await_suspend(std::coroutine_handle<>) {
            detail::park_current(
                detail::WaitKind::External, 0, [s = state] { return s->done; }, state);
        }
        const T& await_resume() const noexcept { return state->value; }
    };
    Awaiter operator co_await() const& { return Awaiter{state_}; }
    // `co_await make_async()` would leak the task's state under GCC 12 (see above): name it first.
    Awaiter operator co_await() const&& = delete;

  private:
    std::shared_ptr<State> state_;
};

}  // namespace eng
