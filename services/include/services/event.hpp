#pragma once
// A list of handlers an outside service calls back. Services raise their events from their own
// threads as well as from the main thread, so the list is guarded and a raise works on a copy: a
// handler may subscribe or unsubscribe while an event is being raised without deadlocking.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "engine/engine.hpp"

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
    // A subscription that belongs to `owner`: the handler runs on the main thread (raised on
    // another thread, it is handed over through the engine's queue, its arguments copied), only
    // while the owner lives, and the subscription ends when the owner is torn down. So no
    // component needs its own hand-over code, and no handler outlives its component.
    template <class Owner>
    Token listen_to(Owner& owner, void (Owner::*handler)(Args...)) {
        eng::Ref<Owner> ref(&owner);
        Token t = subscribe([ref, handler](Args... args) {
            auto run = [handler, ... args = std::move(args)](Owner& o) mutable {
                (o.*handler)(std::move(args)...);
            };
            if (!eng::Engine::current().is_main_thread())
                eng::post_to(ref, std::move(run));
            else if (Owner* o = ref.get())
                run(*o);
        });
        std::weak_ptr<void> alive = alive_;
        owner.on_teardown([this, alive, t] {
            if (alive.lock()) unsubscribe(t);
        });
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
    // Read by an owner's teardown: an event gone before its subscriber is left alone.
    std::shared_ptr<void> alive_ = std::make_shared<int>(0);
    mutable std::mutex mutex_;
    std::vector<Entry> handlers_;
    Token next_ = 0;
};

}  // namespace svc
