#pragma once
// An SDK's own callback thread for the simulated services: it runs one job at a time, handed over
// by the main thread, which waits until the job is done. The hand-over keeps a simulated SDK's
// events in a fixed order and frame (a run replays exactly) while each event really is raised on
// another thread, so the game's hand-back to the main thread is exercised for real.
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace svc {

class CallbackThread {
  public:
    // `what` names the SDK in the error line of a job that throws.
    explicit CallbackThread(const char* what);
    ~CallbackThread();
    CallbackThread(const CallbackThread&) = delete;
    CallbackThread& operator=(const CallbackThread&) = delete;

    void run_and_wait(std::function<void()> job);
    bool on_this_thread() const { return std::this_thread::get_id() == thread_.get_id(); }

  private:
    const char* what_;
    std::mutex mutex_;
    std::condition_variable cv_;
    std::function<void()> job_;
    bool has_job_ = false, stop_ = false;
    std::thread thread_;
};

}  // namespace svc
