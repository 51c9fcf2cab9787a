/*
 * Runs one job at a time on its own thread while the caller blocks until it is done. A mutex
 * guards the single job slot, and has_job_ stays true from hand-over to completion, so both sides
 * wait on it.
 */
#include "services/callback_thread.hpp"

#include <exception>
#include <string>

#include "engine/log.hpp"

namespace svc {

CallbackThread::CallbackThread(const char* what) : what_(what) {
    thread_ = std::thread([this] {
        std::unique_lock lock(mutex_);
        for (;;) {
            cv_.wait(lock, [this] { return has_job_ || stop_; });
            if (stop_) return;
            auto job = std::move(job_);
            lock.unlock();
            try {
                job();
            } catch (const std::exception& e) {
                eng::log::error(std::string("A ") + what_ + " event handler failed: " + e.what());
            }
            lock.lock();
            // Cleared after the handler has returned or its exception has been logged, because
            // this is what releases run_and_wait().
            has_job_ = false;
            cv_.notify_all();
        }
    });
}

CallbackThread::~CallbackThread() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    cv_.notify_all();
    thread_.join();
}

void CallbackThread::run_and_wait(std::function<void()> job) {
    std::unique_lock lock(mutex_);
    job_ = std::move(job);
    has_job_ = true;
    cv_.notify_all();
    cv_.wait(lock, [this] { return !has_job_; });
}

}  // namespace svc
