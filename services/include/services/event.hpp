#pragma once
// A list of handlers an outside service calls back. Services raise their events from their own
// threads as well as from the main thread, so the list is guarded and a raise works on a copy: a
// handler may subscribe or unsubscribe while an event is being raised without deadlocking.
#include <cstdint>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

namespace svc {

template <class... Args>
class Event {
  public:
    using Handler = std::function<void(Args...)>;
    using Token = std::uint64_t;

    // Handlers run in the order they were added. Returns a token for unsubscribe().
    Token subscribe(Handler handler) {
        std::lock_guard lock(mutex_);
        Token t = ++next_;
        handlers_.push_back({t, std::move(handler)});
        return t;
    }
    void unsubscribe(Token token) {
        std::lock_guard lock(mutex_);
        std::erase_if(handlers_, [token](const Entry& e) { return e.token == token; });
    }
    void clear() {
        std::lock_guard lock(mutex_);
        handlers_.clear();
    }
    std::size_t size() const {
        std::lock_guard lock(mutex_);
        return handlers_.size();
    }
    // Calls every handler on the calling thread.
    void raise(Args... args) const {
        std::vector<Entry> copy;
        {
            std::lock_guard lock(mutex_);
            copy = handlers_;
        }
        for (auto& e : copy) e.handler(args...);
    }

  private:
    struct Entry {
        Token token;
        Handler handler;
    };
    mutable std::mutex mutex_;
    std::vector<Entry> handlers_;
    Token next_ = 0;
};

}  // namespace svc
