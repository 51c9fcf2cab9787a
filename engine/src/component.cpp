/*
 * Connects a component to the engine that runs it: allocation, enabling, calls by method name,
 * timed routines and delayed invokes. A behaviour keeps its own flag, routine handles and
 * cleanups, while the engine's schedulers hold the running work. Calls that stop or ask about that
 * work do nothing without an engine; starting a routine or an invoke needs a current one.
 */
#include "engine/component.hpp"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "engine/detail/pool.hpp"
#include "engine/detail/scheduler.hpp"
#include "engine/engine.hpp"
#include "engine/game_object.hpp"
#include "engine/log.hpp"

namespace eng {

// Out of line, all four: the compiler sees no pairing of `new` and `delete` to question.
void* Component::operator new(std::size_t size) {
    return ::operator new(size);
}
void* Component::operator new(std::size_t size, std::align_val_t align) {
    return ::operator new(size, align);
}
void Component::operator delete(void* p) noexcept {
    detail::release_component(p);
}
// Memory from the aligned new must go back through the aligned delete, so it does not pass through
// release_component().
void Component::operator delete(void* p, std::align_val_t align) noexcept {
    ::operator delete(p, align);
}

Transform& Component::transform() const {
    return owner_->transform();
}

std::string Component::type_name() const {
    const char* mangled = typeid(*this).name();
    int status = 0;
    // __cxa_demangle allocates its result with malloc, hence std::free as the deleter.
    std::unique_ptr<char, void (*)(void*)> demangled(
        abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
    std::string name = status == 0 && demangled ? demangled.get() : mangled;
    // Drops the namespaces: eng::Animator becomes Animator.
    auto colon = name.rfind("::");
    return colon == std::string::npos ? name : name.substr(colon + 2);
}

Behaviour::~Behaviour() {
    // Cleanups still left run here, when the derived class's members are already destroyed, so
    // they must not touch those.
    run_cleanups();
    if (hook_part_ >= 0)
        if (auto* e = Engine::current_or_null()) e->unlist(*this);
}

void Behaviour::set_enabled(bool on) {
    if (enabled_ == on) return;
    enabled_ = on;
    auto* engine = Engine::current_or_null();
    // Without an engine, or in a scene that is not live yet, only the flag changes and the engine
    // is not told.
    if (!engine || !owner_ready()) return;
    if (on)
        engine->behaviour_enabled(*this);
    else
        engine->behaviour_disabled(*this);
}

bool Behaviour::owner_ready() const {
    const Component& self = *this;
    return self.has_owner() && game_object().scene().live();
}

bool Behaviour::is_active_and_enabled() const {
    return enabled_ && has_owner() && game_object().active_in_hierarchy();
}

const MethodTable& Behaviour::methods() const {
    // One shared empty table, so call_method() and can_invoke() can search a behaviour that offers
    // no methods without a special case.
    static const MethodTable empty;
    return empty;
}

bool Behaviour::call_method(std::string_view name, const Arg& arg) {
    const Method* m = methods().find(name);
    if (!m) {
        log::error(type_name() + " has no method named '" + std::string(name) + "'");
        return false;
    }
    m->call(*this, arg);
    return true;
}

bool Behaviour::dying() const {
    return !alive() || (has_owner() && game_object().dying());
}

RoutineHandle Behaviour::start_routine(std::string name, Routine routine) {
    // A behaviour torn down (its on_disable or on_destroy in a destroy or a scene unload) would
    // leave the routine resuming on freed memory: it starts none.
    if (dying()) {
        log::warn("Routine '" + name + "' couldn't be started because the object '" +
                  (has_owner() ? game_object().name() : std::string("?")) + "' is being destroyed");
        return {};
    }
    if (!has_owner() || !game_object().active_in_hierarchy()) {
        log::warn("Routine '" + name + "' couldn't be started because the object '" +
                  (has_owner() ? game_object().name() : std::string("?")) + "' is inactive");
        return {};
    }
    auto& sched = Engine::current().routines();
    // Forget handles of routines that ended, so the list stays about as long as the live ones;
    // done only when it has doubled, so many routines on one behaviour stay cheap to start.
    if (routines_.size() >= compact_at_) {
        std::erase_if(routines_, [&](RoutineHandle r) { return !sched.running(r); });
        // With 20 handles still running, the next sweep comes at 40; the floor of 8 keeps a
        // behaviour with few routines from sweeping at every start.
        compact_at_ = std::max<std::size_t>(8, routines_.size() * 2);
    }
    auto h = sched.create(*this, std::move(name), std::move(routine));
    // Listed before its first stretch runs, so a stop_all_routines() called from within that
    // stretch finds this routine too.
    if (h) routines_.push_back(h);
    sched.run_first(h);  // runs to its first wait at once
    return h;
}

void Behaviour::stop_routine(RoutineHandle handle) {
    if (auto* e = Engine::current_or_null()) e->routines().stop(handle);
}

void Behaviour::stop_routine(std::string_view name) {
    auto* e = Engine::current_or_null();
    if (!e) return;
    auto mine = routines_;  // a stop may run locals' destructors, which may start routines
    for (auto h : mine)
        if (e->routines().name_of(h) == name) e->routines().stop(h);
}

void Behaviour::on_teardown(std::function<void()> cleanup) {
    if (!cleanup) return;
    if (!cleanups_) cleanups_ = std::make_unique<std::vector<std::function<void()>>>();
    cleanups_->push_back(std::move(cleanup));
}

void Behaviour::run_cleanups() {
    if (!cleanups_) return;
    // Moved out first: a cleanup that registers another adds to a new list instead of growing the
    // one being walked, and a second call does not run these again.
    auto cleanups = std::move(cleanups_);
    for (auto& c : *cleanups) c();
}

void Behaviour::stop_all_routines() {
    auto* e = Engine::current_or_null();
    if (!e) return;
    // The list is taken before the first stop, since a stopped routine's destructors may start new
    // ones; those go into the emptied list and are not stopped by this loop.
    auto mine = std::move(routines_);
    routines_.clear();
    for (auto h : mine) e->routines().stop(h);
}

bool Behaviour::is_running(RoutineHandle handle) const {
    auto* e = Engine::current_or_null();
    return e && e->routines().running(handle);
}

// Refuses a missing method or a dying behaviour. Unlike start_routine(), it does not ask whether
// the object is active, so an inactive one can still schedule.
bool Behaviour::can_invoke(std::string_view name) const {
    if (!methods().find(name)) {
        log::error(type_name() + " has no method named '" + std::string(name) + "' to invoke");
        return false;
    }
    if (dying()) {
        log::warn(type_name() + " couldn't invoke '" + std::string(name) +
                  "' because it is being destroyed");
        return false;
    }
    return true;
}

void Behaviour::invoke(std::string_view name, double delay) {
    // The -1 stands where invoke_repeating() passes its period: this call does not repeat.
    if (can_invoke(name)) Engine::current().invokes().schedule(*this, std::string(name), delay, -1);
}

void Behaviour::invoke_repeating(std::string_view name, double delay, double period) {
    if (can_invoke(name))
        Engine::current().invokes().schedule(*this, std::string(name), delay, period);
}

void Behaviour::cancel_invoke(std::string_view name) {
    // An empty name is what the overload below passes to cancel everything, so here it is turned
    // away rather than widened to all invokes.
    if (name.empty()) return;
    if (auto* e = Engine::current_or_null()) e->invokes().cancel(*this, name);
}

void Behaviour::cancel_invoke() {
    if (auto* e = Engine::current_or_null()) e->invokes().cancel(*this, {});
}

bool Behaviour::is_invoking(std::string_view name) const {
    auto* e = Engine::current_or_null();
    return e && !name.empty() && e->invokes().pending(*this, name);
}

}  // namespace eng
