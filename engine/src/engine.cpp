#include "engine/engine.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "engine/detail/scheduler.hpp"
#include "engine/log.hpp"

namespace eng {

std::size_t detail::next_module_slot() {
    static std::atomic<std::size_t> next{0};
    return next.fetch_add(1, std::memory_order_relaxed);
}

Engine::Engine(std::unique_ptr<FrameClock> clock)
    : clock_(clock ? std::move(clock) : std::make_unique<ManualFrameClock>(1.0 / 60.0)),
      persistent_(std::make_unique<Scene>("DontDestroyOnLoad", -1)),
      routines_(std::make_unique<detail::RoutineScheduler>()),
      invokes_(std::make_unique<detail::InvokeScheduler>()) {
    persistent_->live_ = true;
    wall_clock_ = std::make_unique<SystemWallClock>();
    device_.on_focus_changed = [this](bool focus) { send_focus(focus); };
    current_ = this;
}

Engine::~Engine() {
    if (scene_) unload(*scene_);
    scene_.reset();
    if (persistent_) unload(*persistent_);
    persistent_.reset();
    routines_->stop_all();
    invokes_->clear();
    module_walk_.clear();
    modules_.clear();
    if (prefs_.dirty()) prefs_.flush();  // at exit, whatever the last frame did
    if (current_ == this) current_ = nullptr;
}

void Engine::set_clock(std::unique_ptr<FrameClock> clock) {
    clock_ = std::move(clock);
}

void Engine::set_time_scale(float scale) {
    time_scale_ = std::isfinite(scale) ? std::max(0.0f, scale) : 1.0f;
}

void Engine::rebuild_module_walk() {
    std::vector<std::size_t> order(modules_.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return module_orders_[a] < module_orders_[b];
    });
    module_walk_.clear();
    for (auto i : order) module_walk_.push_back(modules_[i].get());
    module_walk_stale_ = false;
}

// ---------------------------------------------------------------- scenes

void Engine::register_scene(std::string name, SceneBuilder builder) {
    build_list_.push_back(name);
    builders_[std::move(name)] = std::move(builder);
}

bool Engine::has_scene(std::string_view name) const {
    return builders_.find(name) != builders_.end();
}

bool Engine::loadable(std::string_view name) const {
    if (has_scene(name)) return true;
    log::error("Scene '" + std::string(name) + "' couldn't be loaded: it is not in the build list");
    return false;
}

void Engine::load_scene(std::string_view name) {
    if (loadable(name)) requested_scene_ = std::string(name);
}

void Engine::load_scene(int build_index) {
    if (build_index < 0 || build_index >= static_cast<int>(build_list_.size())) {
        log::error("Scene with build index " + std::to_string(build_index) +
                   " couldn't be loaded: the build list has " + std::to_string(build_list_.size()) +
                   " scenes");
        return;
    }
    requested_scene_ = build_list_[static_cast<std::size_t>(build_index)];
}

std::unique_ptr<Scene> Engine::build(std::string_view name) {
    auto it = builders_.find(name);
    int index = static_cast<int>(std::find(build_list_.begin(), build_list_.end(), name) -
                                 build_list_.begin());
    auto scene = std::make_unique<Scene>(std::string(name), index);
    it->second(*scene);
    return scene;
}

void Engine::load_scene_now(std::string_view name) {
    if (!loadable(name)) return;
    if (in_frame_) {
        // Inside a frame the hooks being dispatched would be freed under the loop: the load waits
        // for the end of this frame, as load_scene does.
        log::warn("Scene '" + std::string(name) +
                  "' is loaded at the end of the frame: load_scene_now was called inside a frame");
        requested_scene_ = std::string(name);
        return;
    }
    replace_scene(name);
}

void Engine::replace_scene(std::string_view name) {
    if (scene_) {
        unload(*scene_);
        scene_.reset();
    }
    scene_ = build(name);
    make_live(*scene_);
}

void Engine::make_live(Scene& scene) {
    // Flags first (the builder may have reparented freely), then the hooks in scene order.
    auto mark = [](auto& self, GameObject& o, bool parent_up) -> void {
        o.active_in_hierarchy_ = parent_up && o.active_self_;
        for (auto* c : o.children_) self(self, *c, o.active_in_hierarchy_);
    };
    for (auto* r : scene.roots()) mark(mark, *r, true);
    scene.live_ = true;
    if (int part = part_of(scene); part >= 0) hooks_[part].dirty = true;
    std::vector<Ref<GameObject>> order;
    scene.visit([&](GameObject& o) { order.emplace_back(o); });
    for (auto& r : order)
        if (auto* o = r.get(); o && o->active_in_hierarchy()) wake(*o);
    each_module([&](EngineModule& m) { m.scene_loaded(scene); });
    if (on_scene_loaded) on_scene_loaded(scene);
}

void Engine::kill_subtree(GameObject& o) {
    o.dying_ = true;
    o.destroy_pending_ = true;
    o.kill_refs();
    for (auto& c : o.components_) c->kill_refs();
    for (auto* c : o.children_)
        if (!c->unlinked_) kill_subtree(*c);
}

void Engine::teardown_subtree(GameObject& o) {
    // Refs are already null; the objects themselves are still there for the hooks to look at.
    // The loops walk what the object had when its teardown began: a hook that adds a component or
    // a child to a dying object moves nothing under them, and what it added (never woken, as the
    // object is dying) goes with the object.
    const std::size_t n = o.components_.size();
    for (std::size_t i = 0; i < n; ++i) {
        auto* b = dynamic_cast<Behaviour*>(o.components_[i].get());
        if (!b) continue;
        b->stop_all_routines();
        invokes_->cancel(*b, {});
        if (b->enable_notified_) {
            b->enable_notified_ = false;
            b->on_disable();
        }
    }
    for (std::size_t i = 0; i < n; ++i)
        if (auto* b = dynamic_cast<Behaviour*>(o.components_[i].get())) {
            if (b->awoken_) b->on_destroy();
            b->run_cleanups();
        }
    const std::vector<GameObject*> children = o.children_;
    for (auto* c : children)
        if (!c->unlinked_) teardown_subtree(*c);
}

void Engine::unload(Scene& scene) {
    each_module([&](EngineModule& m) { m.scene_unloading(scene); });
    // Everything in the scene dies first, so a hook that reaches into a neighbour (a scene
    // singleton, say) finds it gone rather than half torn down.
    for (auto* r : scene.roots()) kill_subtree(*r);
    // No longer live: objects and components a teardown hook adds to it are never woken.
    scene.live_ = false;
    auto roots = scene.roots();
    for (auto* r : roots) teardown_subtree(*r);
    // Its behaviours are freed with it: the lists let go of them all at once.
    if (int part = part_of(scene); part >= 0) clear_hook_lists(part);
}

void Engine::dont_destroy_on_load(GameObject& object) {
    GameObject* root = &object;
    while (root->parent()) root = root->parent();
    if (&root->scene() == persistent_.get()) return;
    Scene& from = root->scene();
    from.remove_root(*root);
    persistent_->add_root(*root);
    auto move = [&](auto& self, GameObject& o) -> void {
        if (auto owned = from.release(o)) persistent_->adopt(std::move(owned));
        for (auto* c : o.children_) self(self, *c);
    };
    move(move, *root);
    mark_order_dirty();
}

GameObject& Engine::create_object(std::string name, GameObject* parent) {
    Scene& s = parent ? parent->scene() : *scene_;
    return s.create(std::move(name), parent);
}

void Engine::destroy(GameObject& object) {
    if (object.destroy_pending_) return;
    auto mark = [](auto& self, GameObject& o) -> void {
        o.destroy_pending_ = true;
        for (auto* c : o.children_) self(self, *c);
    };
    mark(mark, object);
    to_destroy_.emplace_back(object);
}

void Engine::carry_out_destroys() {
    // Each destroyed object is torn down where it stands (its world pose still right for its
    // hooks) and only marked unlinked; then every parent's child list and every scene's root
    // list is swept once, and the objects are freed, each in O(1): destroying k objects costs
    // O(k) plus one pass over the lists they were in, not O(k * n).
    std::vector<GameObject*> doomed;
    while (!to_destroy_.empty()) {
        auto batch = std::move(to_destroy_);
        to_destroy_.clear();
        for (auto& ref : batch) {
            GameObject* o = ref.get();
            if (!o || o->dying_) continue;
            kill_subtree(*o);
            teardown_subtree(*o);
            o->unlinked_ = true;
            doomed.push_back(o);
        }
    }
    if (doomed.empty()) return;
    std::vector<GameObject*> parents;
    std::vector<Scene*> scenes;
    for (auto* o : doomed) {
        if (o->parent_)
            parents.push_back(o->parent_);
        else
            scenes.push_back(o->scene_);
    }
    auto unique = [](auto& v) {
        std::sort(v.begin(), v.end());
        v.erase(std::unique(v.begin(), v.end()), v.end());
    };
    unique(parents);
    unique(scenes);
    auto unlinked = [](const GameObject* g) { return g->unlinked_; };
    for (auto* p : parents) std::erase_if(p->children_, unlinked);
    for (auto* sc : scenes) std::erase_if(sc->roots_, unlinked);
    std::vector<GameObject*> subtree;
    for (auto* o : doomed) {
        o->parent_ = nullptr;
        Scene& s = *o->scene_;
        subtree.clear();
        auto collect = [&](auto& self, GameObject& g) -> void {
            subtree.push_back(&g);
            for (auto* c : g.children_)
                if (!c->unlinked_) self(self, *c);  // one destroyed on its own is freed on its own
        };
        collect(collect, *o);
        for (auto* g : subtree) {
            auto owned = s.release(*g);
            if (owned) owned->components_.clear();
        }
    }
}

// ---------------------------------------------------------------- lifecycle

void Engine::wake(GameObject& o) {
    // One component at a time: awake, then on_enable, as a scene load does it. A hook may turn the
    // object off or destroy it; then the rest of its components wait for the next activation.
    for (std::size_t i = 0; i < o.components_.size(); ++i) {
        if (!o.active_in_hierarchy_ || o.dying_) return;
        auto* b = dynamic_cast<Behaviour*>(o.components_[i].get());
        if (!b) continue;
        if (!b->awoken_) {
            b->awoken_ = true;
            b->awake();
            if (!o.active_in_hierarchy_ || o.dying_) return;
        }
        if (b->enabled_ && !b->enable_notified_) {
            b->enable_notified_ = true;
            b->on_enable();
            if (!b->started_ && !b->start_pending_) {
                queue_start(*b);
            }
        }
    }
}

void Engine::object_activated(GameObject& root) {
    std::vector<GameObject*> woke;
    auto mark = [&](auto& self, GameObject& o, bool parent_up) -> void {
        bool was = o.active_in_hierarchy_;
        o.active_in_hierarchy_ = parent_up && o.active_self_;
        if (o.active_in_hierarchy_ && !was) woke.push_back(&o);
        if (o.active_in_hierarchy_)
            for (auto* c : o.children_) self(self, *c, true);
    };
    mark(mark, root, true);
    std::vector<Ref<GameObject>> refs(woke.begin(), woke.end());
    for (auto& r : refs)
        if (auto* o = r.get(); o && o->active_in_hierarchy_) wake(*o);
}

void Engine::object_deactivated(GameObject& root) {
    std::vector<GameObject*> slept;
    auto mark = [&](auto& self, GameObject& o) -> void {
        if (!o.active_in_hierarchy_) return;
        o.active_in_hierarchy_ = false;
        slept.push_back(&o);
        for (auto* c : o.children_) self(self, *c);
    };
    mark(mark, root);
    std::vector<Ref<GameObject>> refs(slept.begin(), slept.end());
    for (auto& r : refs) {
        GameObject* o = r.get();
        if (!o) continue;
        for (std::size_t i = 0; i < o->components_.size(); ++i) {
            auto* b = dynamic_cast<Behaviour*>(o->components_[i].get());
            if (!b) continue;
            b->stop_all_routines();
            if (b->enable_notified_) {
                b->enable_notified_ = false;
                b->on_disable();
            }
        }
    }
}

void Engine::behaviour_enabled(Behaviour& b) {
    if (!b.game_object().active_in_hierarchy() || b.game_object().dying_) return;
    if (!b.awoken_) {
        b.awoken_ = true;
        b.awake();
    }
    if (b.enabled_ && !b.enable_notified_ && b.game_object().active_in_hierarchy()) {
        b.enable_notified_ = true;
        b.on_enable();
        if (!b.started_ && !b.start_pending_) {
            queue_start(b);
        }
    }
}

void Engine::behaviour_disabled(Behaviour& b) {
    if (b.enable_notified_) {
        b.enable_notified_ = false;
        b.on_disable();
    }
}

void Engine::component_added(Component& c) {
    GameObject& o = c.game_object();
    auto* added = dynamic_cast<Behaviour*>(&c);
    if (added && o.scene().live())
        if (int part = part_of(o.scene()); part >= 0 && !hooks_[part].dirty) {
            if (last_in_order(o))
                list_behaviour(part, *added);
            else
                hooks_[part].dirty = true;
        }
    if (!o.scene().live() || !o.active_in_hierarchy() || o.dying_) return;
    if (auto* b = dynamic_cast<Behaviour*>(&c)) behaviour_enabled(*b);
}

void Engine::queue_start(Behaviour& b) {
    b.start_pending_ = true;
    // A component woken by another's start waits for the next frame's starts.
    (running_starts_ ? starts_next_frame_ : pending_starts_).emplace_back(b);
}

void Engine::run_pending_starts() {
    auto batch = std::move(pending_starts_);
    pending_starts_.clear();
    running_starts_ = true;
    struct Leave {
        bool& flag;
        ~Leave() { flag = false; }
    } leave{running_starts_};
    for (auto& ref : batch) {
        Behaviour* b = ref.get();
        if (!b) continue;
        GameObject& o = b->game_object();
        if (o.destroy_pending_) {
            b->start_pending_ = false;
            continue;
        }
        if (!b->enabled_ || !o.active_in_hierarchy()) {
            b->start_pending_ = false;  // started again when it is next enabled
            continue;
        }
        b->start_pending_ = false;
        b->started_ = true;
        b->start();
    }
}

int Engine::part_of(const Scene& s) const {
    if (&s == scene_.get()) return 0;
    if (&s == persistent_.get()) return 1;
    return -1;
}

void Engine::list_behaviour(int part, Behaviour& b) {
    HookLists& h = hooks_[part];
    b.hook_part_ = static_cast<std::int8_t>(part);
    b.hook_generation_ = h.generation;
    for (int k = 0; k < 4; ++k) {
        if (b.skip_ & (1u << k)) {
            b.hook_slot_[k] = Behaviour::kNoSlot;
            continue;
        }
        b.hook_slot_[k] = static_cast<std::uint32_t>(h.list[k].size());
        h.list[k].push_back(&b);
    }
}

void Engine::unlist(Behaviour& b) {
    const int part = b.hook_part_;
    b.hook_part_ = -1;
    if (part < 0 || b.hook_generation_ != hooks_[part].generation) return;
    HookLists& h = hooks_[part];
    for (int k = 0; k < 4; ++k)
        if (std::uint32_t slot = b.hook_slot_[k]; slot != Behaviour::kNoSlot) {
            if (slot < h.list[k].size() && h.list[k][slot] == &b) {
                h.list[k][slot] = nullptr;
                ++h.holes;
            }
            b.hook_slot_[k] = Behaviour::kNoSlot;
        }
}

void Engine::clear_hook_lists(int part) {
    HookLists& h = hooks_[part];
    for (auto& l : h.list) l.clear();
    h.holes = 0;
    ++h.generation;  // every behaviour's slots in them are stale at once
    h.dirty = true;
}

void Engine::rebuild_hook_lists(int part) {
    clear_hook_lists(part);
    HookLists& h = hooks_[part];
    if (const Scene* s = part == 0 ? scene_.get() : persistent_.get(); s && s->live())
        s->visit([&](GameObject& o) {
            for (auto& c : o.components_)
                if (auto* b = dynamic_cast<Behaviour*>(c.get())) list_behaviour(part, *b);
        });
    h.dirty = false;
}

void Engine::compact_hook_lists(int part) {
    HookLists& h = hooks_[part];
    for (int k = 0; k < 4; ++k) {
        auto& l = h.list[k];
        std::erase(l, nullptr);
        for (std::size_t i = 0; i < l.size(); ++i)
            l[i]->hook_slot_[k] = static_cast<std::uint32_t>(i);
    }
    h.holes = 0;
}

bool Engine::last_in_order(const GameObject& o) const {
    // Nothing of the object's subtree below it has a behaviour, and the object and each of its
    // ancestors is the last of its siblings: then its behaviours come last in scene order.
    auto has_behaviour = [](auto& self, const GameObject& g) -> bool {
        for (auto& c : g.components_)
            if (dynamic_cast<const Behaviour*>(c.get())) return true;
        for (auto* c : g.children_)
            if (self(self, *c)) return true;
        return false;
    };
    for (auto* c : o.children_)
        if (has_behaviour(has_behaviour, *c)) return false;
    for (const GameObject* g = &o; g; g = g->parent_) {
        const auto& siblings = g->parent_ ? g->parent_->children_ : g->scene_->roots_;
        if (siblings.empty() || siblings.back() != g) return false;
    }
    return true;
}

template <class Call>
void Engine::dispatch(int hook, Call call) {
    // A dispatch started from inside another (a hook drawing the GUI, say) walks the lists as they
    // are: laying them out again would pull them from under the outer loop.
    if (dispatch_depth_ == 0)
        for (int part = 0; part < 2; ++part) {
            HookLists& h = hooks_[part];
            if (h.dirty)
                rebuild_hook_lists(part);
            else if (h.holes > 64 && h.holes * 2 > h.list[0].size() + h.list[1].size() +
                                                       h.list[2].size() + h.list[3].size())
                compact_hook_lists(part);
        }
    ++dispatch_depth_;
    struct Leave {
        int& depth;
        ~Leave() { --depth; }
    } leave{dispatch_depth_};
    // Indexing, not iterators, and a fixed count: a hook may add behaviours, which are appended
    // (reallocating the list) or mark it for laying out again; those wait for the next phase.
    // The enable flag is true exactly while the behaviour is enabled on an active object, so it
    // is the one test beside "started". Both flags are read and tested at once (`&`, not `&&`):
    // one branch an update instead of two, besides the well-predicted one for a hole.
    for (int part = 0; part < 2; ++part) {
        auto& list = hooks_[part].list[hook];
        for (std::size_t i = 0, n = list.size(); i < n; ++i) {
            Behaviour* b = list[i];
            if (!b || !(b->started_ & b->enable_notified_)) continue;
            call(b);
        }
    }
}

GameObject* Engine::find_with_tag(std::string_view tag) const {
    GameObject* found = nullptr;
    each_active([&](GameObject& o) {
        if (!found && o.compare_tag(tag)) found = &o;
    });
    return found;
}

std::vector<GameObject*> Engine::find_objects_with_tag(std::string_view tag) const {
    std::vector<GameObject*> out;
    each_active([&](GameObject& o) {
        if (o.compare_tag(tag)) out.push_back(&o);
    });
    return out;
}

GameObject* Engine::find_path(std::string_view path) const {
    if (scene_)
        if (auto* o = scene_->find(path); o && !o->dying_) return o;
    if (auto* o = persistent_->find(path); o && !o->dying_) return o;
    return nullptr;
}

void Engine::send_focus(bool focus) {
    // Walks the scenes rather than the cached order, which may be mid-dispatch when a hook
    // changes the focus; the targets are Refs, so one destroyed by another's hook is skipped.
    std::vector<Ref<Behaviour>> targets;
    auto collect = [&](const Scene* s) {
        if (!s) return;
        s->visit([&](GameObject& o) {
            for (auto& c : o.components_)
                if (auto* b = dynamic_cast<Behaviour*>(c.get()); b && b->is_active_and_enabled())
                    targets.emplace_back(*b);
        });
    };
    collect(scene_.get());
    collect(persistent_.get());
    for (auto& r : targets)
        if (auto* b = r.get(); b && b->is_active_and_enabled()) b->on_application_focus(focus);
}

void Engine::draw_gui(Gui& gui) {
    dispatch(3, [&](Behaviour* b) { b->on_gui(gui); });
}

// ---------------------------------------------------------------- queues

void Engine::post(std::function<void()> work) {
    std::lock_guard lock(post_mutex_);
    posted_.push_back(std::move(work));
}

void Engine::queue_input(std::function<void()> work) {
    std::lock_guard lock(input_mutex_);
    inputs_.push_back(std::move(work));
}

void Engine::drain_posted() {
    std::vector<std::function<void()>> batch;
    {
        std::lock_guard lock(post_mutex_);
        batch.swap(posted_);
    }
    // One failing job is logged, as a failing routine is, and the rest of the batch still runs.
    for (auto& w : batch) {
        try {
            w();
        } catch (const std::exception& e) {
            log::error(std::string("Posted work failed: ") + e.what());
        } catch (...) {
            log::error("Posted work failed: unknown exception");
        }
    }
}

void Engine::drain_queue(std::mutex& m, std::vector<std::function<void()>>& q) {
    std::vector<std::function<void()>> batch;
    {
        std::lock_guard lock(m);
        batch.swap(q);
    }
    for (auto& w : batch) w();  // work posted meanwhile lands in q, for the next frame
}

// ---------------------------------------------------------------- the frame

void Engine::step() {
    in_frame_ = true;
    ++frame_;
    if (!starts_next_frame_.empty()) {
        pending_starts_.insert(pending_starts_.begin(), starts_next_frame_.begin(),
                               starts_next_frame_.end());
        starts_next_frame_.clear();
    }
    // 2. Clocks, before anything of the frame runs: every phase (posted work, fixed steps, input,
    // updates) sees this frame's number and clocks, so a wait begun in a click or in posted work is
    // timed from this frame like one begun in update.
    double real = std::max(0.0, clock_->next_delta());
    unscaled_delta_ = static_cast<float>(real);
    unscaled_time_ += real;
    double game = std::min(real, kMaxDelta) * time_scale_;
    delta_ = static_cast<float>(game);
    time_ += game;
    routines_->frame = invokes_->frame = frame_;
    routines_->time = invokes_->time = time_;
    routines_->real_time = unscaled_time_;

    // 1. Work handed over from other threads.
    drain_posted();

    // 3. Starts pending since the last update, so a newly loaded scene is started before its
    // first fixed step and trigger event; then the fixed steps, counted in game time (none while
    // paused). Inside them delta() is the fixed step.
    run_pending_starts();
    fixed_accumulator_ += game;
    if (fixed_accumulator_ >= kFixedDelta - 1e-9) {
        const float frame_delta = delta_;
        delta_ = kFixedDelta;
        while (fixed_accumulator_ >= kFixedDelta - 1e-9) {
            fixed_accumulator_ -= kFixedDelta;
            dispatch(1, [](Behaviour* b) { b->fixed_update(); });
            each_module([](EngineModule& m) { m.fixed_step(kFixedDelta); });
        }
        delta_ = frame_delta;
    }

    // 4. Input.
    drain_queue(input_mutex_, inputs_);
    each_module([](EngineModule& m) { m.input_phase(); });

    // 5. Starts, then updates.
    run_pending_starts();
    dispatch(0, [](Behaviour* b) { b->update(); });
    each_module([this](EngineModule& m) { m.after_update(delta_); });

    // 6. Delayed calls, routines, late updates.
    invokes_->run_due(frame_, time_);
    routines_->resume_due(frame_, time_, unscaled_time_);
    dispatch(2, [](Behaviour* b) { b->late_update(); });

    // 7. End of frame.
    end_of_frame();
    in_frame_ = false;
}

void Engine::end_of_frame() {
    carry_out_destroys();
    if (requested_scene_) {
        std::string name = std::move(*requested_scene_);
        requested_scene_.reset();
        replace_scene(name);
    }
    if (prefs_.dirty()) prefs_.flush();
    each_module([](EngineModule& m) { m.end_of_frame(); });
    if (on_frame_end) on_frame_end();
}

}  // namespace eng
