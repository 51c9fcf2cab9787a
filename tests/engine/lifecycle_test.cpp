/*
 * Checks the order and timing of behaviour hooks, and what survives destruction and scene loads.
 * Scenes are described by builder lambdas. Recorder components write "name.hook" lines to a shared
 * journal, and the tests compare that journal, or counts from it, with the expected sequence. Many
 * tests run one frame and then clear the journal, so that only the hooks under test remain in it.
 * Frames advance 1/64 s unless a test sets its own clock.
 */
#include <gtest/gtest.h>

#include "support/engine_fixture.hpp"

using namespace test;
using eng::GameObject;
using eng::Ref;
using eng::Scene;
using Lines = std::vector<std::string>;

TEST_F(EngineTest, SceneLoadWakesInSceneOrderAndStartsBeforeFirstUpdate) {
    load([](Scene& s) {
        auto& a = s.create("a");
        a.add_component<Recorder>();
        auto& b = s.create("b", &a);
        b.add_component<Recorder>();
        auto& off = s.create("off", &a);
        off.add_component<Recorder>();
        off.set_active(false);
        auto& disabled = s.create("c");
        disabled.add_component<Recorder>().set_enabled(false);
    });
    // The hooks run after the builder has finished, so its later set_active and set_enabled calls
    // already count. The inactive "off" gets no hook at all, while the disabled "c" is still woken
    // but gets neither enable nor start.
    EXPECT_EQ(journal().lines, (Lines{"a.awake", "a.enable", "b.awake", "b.enable", "c.awake"}));
    journal().clear();
    frames(1);
    EXPECT_EQ(journal().lines, (Lines{"a.start", "b.start", "a.update", "b.update"}));
}

TEST_F(EngineTest, ActivationInsideStartWakesAtOnceAndStartsNextFrame) {
    Ref<GameObject> hidden;
    load([&](Scene& s) {
        auto& h = s.create("hidden");
        h.add_component<Recorder>();
        h.set_active(false);
        hidden = h;
        auto& shower = s.create("shower");
        auto& r = shower.add_component<Recorder>();
        // The lambda captures a local Ref by reference and runs later, inside frames(1), so
        // `hidden` has to outlive the frames and not just the load.
        r.on_start = [&](Recorder&) {
            hidden->set_active(true);
            // Findable by type at once, woken before set_active returned.
            EXPECT_EQ(journal().lines.back(), "hidden.enable");
            EXPECT_EQ(eng::find_objects_of_type<Recorder>().size(), 2u);
        };
    });
    journal().clear();
    frames(1);
    EXPECT_EQ(journal().lines,
              (Lines{"shower.start", "hidden.awake", "hidden.enable", "shower.update"}));
    journal().clear();
    frames(1);
    // "hidden" comes first in the scene, so once started it updates ahead of "shower", even though
    // it woke later.
    EXPECT_EQ(journal().lines, (Lines{"hidden.start", "hidden.update", "shower.update"}));
}

TEST_F(EngineTest, EnableAndActivationEdgesRunHooksOnce) {
    Recorder* r = nullptr;
    load([&](Scene& s) { r = &s.create("x").add_component<Recorder>(); });
    frames(1);
    journal().clear();
    GameObject& x = r->game_object();
    x.set_active(true);  // already active: nothing
    r->set_enabled(true);
    // A component counts as enabled only while its own flag and its object's activity are both
    // true, and a hook runs when that combined state changes. Here it drops once, on this line,
    // and comes back only with the last set_active(true), so seven calls leave two journal lines.
    r->set_enabled(false);
    r->set_enabled(false);
    x.set_active(false);   // disabled component: no second disable
    r->set_enabled(true);  // inactive object: no enable yet
    x.set_active(true);
    EXPECT_EQ(journal().lines, (Lines{"x.disable", "x.enable"}));
}

TEST_F(EngineTest, DestroyHappensAtEndOfFrameAndIsSkippedByFindAtOnce) {
    Ref<GameObject> victim;
    Ref<Recorder> rec;
    load([&](Scene& s) {
        auto& v = s.create("victim");
        v.set_tag("prey");
        rec = v.add_component<Recorder>();
        s.create("child", &v).add_component<Recorder>();
        victim = v;
    });
    frames(1);
    journal().clear();
    engine.destroy(*victim);
    engine.destroy(*victim);  // harmless
    EXPECT_TRUE(victim);      // still there until the end of the frame
    EXPECT_EQ(engine.find_with_tag("prey"), nullptr);
    // The child's Recorder is skipped as well: marking the parent for destruction hides the whole
    // subtree from searches.
    EXPECT_EQ(eng::find_object_of_type<Recorder>(), nullptr);
    frames(1);
    // Refs to the object and to its component both turn false once the object is gone, with nobody
    // resetting them.
    EXPECT_FALSE(victim);
    EXPECT_FALSE(rec);
    // It worked through the frame it was destroyed in.
    EXPECT_EQ(journal().lines, (Lines{"victim.update", "child.update", "victim.disable",
                                      "victim.destroy", "child.disable", "child.destroy"}));
}

TEST_F(EngineTest, ObjectDestroyedInItsOwnAwakeGetsNoStartOrUpdate) {
    load([](Scene& s) {
        auto& r = s.create("doomed").add_component<Recorder>();
        // The destroy is only a request at this point, so enable still follows awake, and disable
        // and destroy come at the end of the frame. Start and update are held back because the
        // object is already marked.
        r.on_awake = [](Recorder& self) { eng::destroy(self.game_object()); };
    });
    frames(2);
    EXPECT_EQ(journal().lines,
              (Lines{"doomed.awake", "doomed.enable", "doomed.disable", "doomed.destroy"}));
}

// A singleton slot like the game's `instance` fields.
struct Manager : eng::Behaviour {
    static inline Ref<Manager> instance;
    void awake() override {
        if (!instance) instance = this;
    }
};

struct Neighbour : eng::Behaviour {
    // Starts out true so that the later check for false also proves that on_destroy ran.
    static inline bool saw_manager = true;
    void on_destroy() override { saw_manager = static_cast<bool>(Manager::instance); }
};

TEST_F(EngineTest, SceneUnloadKillsRefsBeforeHooksAndEmptiesSingletons) {
    engine.register_scene("one", [](Scene& s) {
        // The neighbour is created before the manager, so its hook finding the manager gone can't
        // be explained by the manager's having been torn down earlier in scene order.
        s.create("n").add_component<Neighbour>();
        s.create("m").add_component<Manager>();
    });
    engine.register_scene("two", [](Scene& s) { s.create("m2").add_component<Manager>(); });
    engine.load_scene_now("one");
    Manager* first = Manager::instance.get();
    ASSERT_NE(first, nullptr);
    engine.load_scene("two");
    frames(1);
    EXPECT_FALSE(Neighbour::saw_manager);  // the manager read as gone inside the neighbour's hook
    ASSERT_TRUE(Manager::instance);
    EXPECT_EQ(Manager::instance->game_object().name(), "m2");
    // The slot is static and outlives this test, so it is emptied by hand.
    Manager::instance.reset();
}

TEST_F(EngineTest, UnknownSceneIsLoggedAndChangesNothing) {
    load([](Scene& s) { s.create("keep"); });
    engine.load_scene("nowhere");
    // Loading by number is held to the same rule as loading by name: the active scene stays as it
    // was.
    engine.load_scene(7);
    frames(1);
    EXPECT_EQ(engine.active_scene()->name(), "test");
    EXPECT_TRUE(
        eng::log::contains("Scene 'nowhere' couldn't be loaded: it is not in the build list"));
}

TEST_F(EngineTest, PersistentObjectsSurviveLoadsAndAreFound) {
    engine.register_scene("a", [](Scene& s) {
        auto& keep = s.create("keeper");
        keep.set_tag("keep");
        keep.add_component<Recorder>();
        s.create("child", &keep);
    });
    engine.register_scene("b", [](Scene& s) { s.create("other"); });
    engine.load_scene_now("a");
    // Only the root is marked, and its child is expected to come along with it.
    engine.dont_destroy_on_load(*engine.find_path("keeper"));
    engine.load_scene("b");
    frames(2);
    ASSERT_NE(engine.find_with_tag("keep"), nullptr);
    EXPECT_NE(engine.find_path("keeper/child"), nullptr);
    EXPECT_EQ(journal().count("keeper.destroy"), 0);
    // The load of "b" takes place during these two frames, and the keeper still gets its update in
    // both.
    EXPECT_EQ(journal().count("keeper.update"), 2);
}

TEST_F(EngineTest, FindSkipsInactiveObjects) {
    load([](Scene& s) {
        auto& a = s.create("a");
        a.set_tag("t");
        a.set_active(false);
        auto& b = s.create("b");
        b.set_tag("t");
        // "c" is active itself but sits under the inactive "a", so the tag search has to skip it
        // too. Activity is judged through the whole chain of parents.
        s.create("c", &a).set_tag("t");
    });
    auto all = engine.find_objects_with_tag("t");
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0]->name(), "b");
    EXPECT_NE(engine.find_path("a/c"), nullptr);  // paths see inactive objects
}

TEST_F(EngineTest, TimeScaleHoldsGameTimeAndCarriesAcrossLoads) {
    load([](Scene& s) { s.create("x"); });
    frames(4);
    EXPECT_DOUBLE_EQ(engine.time(), 4 * kStep);
    engine.set_time_scale(0);
    frames(4);
    EXPECT_DOUBLE_EQ(engine.time(), 4 * kStep);
    // Eight frames have run in total: four at scale 1 and four at scale 0. Game time counts only
    // the first four, unscaled time counts them all.
    EXPECT_DOUBLE_EQ(engine.unscaled_time(), 8 * kStep);
    engine.load_scene("test");
    frames(1);
    EXPECT_EQ(engine.time_scale(), 0.0f);
}

// A hook override that also runs the base class's body stays in that hook's dispatch; the classes
// that declare no per-frame hook are left out of it from the start.
namespace {
struct ChainsToBase : eng::Behaviour {
    int updates = 0, fixed = 0, lates = 0;
    void update() override {
        eng::Behaviour::update();
        ++updates;
    }
    void fixed_update() override {
        eng::Behaviour::fixed_update();
        ++fixed;
    }
    void late_update() override {
        eng::Behaviour::late_update();
        ++lates;
    }
};
struct InheritsUpdate : ChainsToBase {};
struct NoFrameHooks : eng::Behaviour {
    void start() override {}
};
// hooks_of yields a mask of the hooks a class does not override, worked out at compile time.
// ChainsToBase overrides three of the four per-frame hooks, which leaves only the GUI bit.
static_assert(eng::Behaviour::hooks_of<ChainsToBase>() == eng::Behaviour::kSkipGui);
// An override inherited from a base other than Behaviour counts as the class's own, otherwise
// InheritsUpdate would never be updated.
static_assert(eng::Behaviour::hooks_of<InheritsUpdate>() == eng::Behaviour::kSkipGui);
static_assert(eng::Behaviour::hooks_of<NoFrameHooks>() ==
              (eng::Behaviour::kSkipUpdate | eng::Behaviour::kSkipFixed |
               eng::Behaviour::kSkipLate | eng::Behaviour::kSkipGui));
}  // namespace

TEST_F(EngineTest, OverrideCallingTheBaseHookKeepsBeingCalled) {
    ChainsToBase* direct = nullptr;
    InheritsUpdate* inherited = nullptr;
    load([&](Scene& s) {
        direct = &s.create("a").add_component<ChainsToBase>();
        inherited = &s.create("b").add_component<InheritsUpdate>();
    });
    frames(4);  // 4/64 s: three fixed steps of 0.02 s
    // Both objects have to give the same counts, since InheritsUpdate reaches the very same
    // overrides through its base.
    for (ChainsToBase* b : {direct, static_cast<ChainsToBase*>(inherited)}) {
        EXPECT_EQ(b->updates, 4);
        EXPECT_EQ(b->lates, 4);
        EXPECT_EQ(b->fixed, 3);
    }
}

// Modules step in their declared order whatever order they were first used in, and one first
// used from inside a module walk joins from the next walk on.
namespace {
struct LateModule : eng::EngineModule {
    void fixed_step(float) override { journal().add("late.fixed"); }
};
struct EarlyModule : eng::EngineModule {
    // Puts this module ahead of PlainModule, which declares no order, even though the test adds
    // PlainModule first.
    static constexpr int kModuleOrder = 10;
    void fixed_step(float) override {
        journal().add("early.fixed");
        auto& e = eng::Engine::current();
        // fixed_step runs again on every walk, so the lookup keeps LateModule from being added a
        // second time.
        if (!e.module<LateModule>()) e.add_module(std::make_unique<LateModule>());
    }
};
struct PlainModule : eng::EngineModule {
    void fixed_step(float) override { journal().add("plain.fixed"); }
};
}  // namespace

TEST_F(EngineTest, ModulesStepInADeclaredOrderAndMayBeAddedDuringAWalk) {
    load([](Scene& s) { s.create("x"); });
    engine.add_module(std::make_unique<PlainModule>());
    engine.add_module(std::make_unique<EarlyModule>());
    // A frame of 0.02 s holds exactly one fixed step, so two frames make two module walks. Two
    // frames of 1/64 s would come to only 0.03125 s, enough for a single step.
    engine.set_clock(std::make_unique<eng::ManualFrameClock>(0.02));
    frames(2);
    // The first walk adds LateModule but doesn't call it. The second walk does, after the two that
    // were there before it.
    EXPECT_EQ(journal().lines,
              (Lines{"early.fixed", "plain.fixed", "early.fixed", "plain.fixed", "late.fixed"}));
}

// Parenting across scenes moves the subtree with its ownership: under a persistent object it
// survives the next load with it; a persistent object put under a scene object dies with that
// scene.
TEST_F(EngineTest, ReparentingAcrossScenesMovesOwnershipWithTheSubtree) {
    Ref<GameObject> keeper, visitor, visitor_child, kept, host;
    engine.register_scene("a", [&](Scene& s) {
        keeper = s.create("keeper");
        visitor = s.create("visitor");
        visitor->add_component<Recorder>();
        visitor_child = s.create("child", visitor.get());
        kept = s.create("kept");
        kept->add_component<Recorder>();
    });
    engine.register_scene("b", [&](Scene& s) { host = s.create("host"); });
    engine.load_scene_now("a");
    engine.dont_destroy_on_load(*keeper);
    engine.dont_destroy_on_load(*kept);
    // The visitor is never marked persistent itself. It changes scene purely by getting a parent
    // there, and its child moves with it.
    visitor->set_parent(keeper.get());
    engine.load_scene("b");
    frames(1);
    ASSERT_TRUE(visitor);
    ASSERT_TRUE(visitor_child);
    EXPECT_EQ(&visitor->scene(), &engine.persistent_scene());
    EXPECT_EQ(&visitor_child->scene(), &engine.persistent_scene());
    EXPECT_EQ(engine.find_path("keeper/visitor/child"), visitor_child.get());
    EXPECT_EQ(journal().count("visitor.destroy"), 0);

    Ref<GameObject> moved = kept;  // the builder of "a" writes `kept` again
    // The opposite direction: a persistent object given a parent in the active scene belongs to
    // that scene from here on, so the next load destroys it.
    moved->set_parent(host.get());
    EXPECT_EQ(&moved->scene(), engine.active_scene());
    engine.load_scene("a");
    frames(1);
    EXPECT_FALSE(moved);
    EXPECT_EQ(journal().count("kept.destroy"), 1);
    EXPECT_TRUE(visitor);
}

// Spawning and destroying keep the update order the scene order, whether a behaviour lands at
// the end (appended), in the middle (laid out again) or leaves a hole; the persistent set's come
// after the active scene's.
TEST_F(EngineTest, UpdateOrderFollowsTheSceneThroughSpawnsAndDestroys) {
    load([](Scene& s) {
        for (int i = 0; i < 4; ++i) {
            auto& g = s.create("g" + std::to_string(i));
            g.add_component<Recorder>();
            s.create("g" + std::to_string(i) + "c", &g).add_component<Recorder>();
        }
    });
    // Created outside a builder, so it lands in the active scene first and is then moved to the
    // persistent set. It stays alive through both rounds below, and its update is expected last.
    auto& keep = engine.create_object("keep");
    keep.add_component<Recorder>();
    engine.dont_destroy_on_load(keep);
    // Derives the right order from the scene tree itself, walking the active scene and then the
    // persistent set, so the steps below need no hand-written lists. Inactive objects and those
    // waiting to be destroyed are left out because they get no update.
    auto expected = [&] {
        Lines out;
        for (const Scene* s : {static_cast<const Scene*>(engine.active_scene()),
                               static_cast<const Scene*>(&engine.persistent_scene())})
            s->visit([&](GameObject& o) {
                if (!o.active_in_hierarchy() || o.destroy_pending()) return;
                for (auto* r : o.get_components<Recorder>()) out.push_back(r->id() + ".update");
            });
        return out;
    };
    // Keeps only the update lines, since starts, disables and destroys in the journal have no
    // place in the comparison.
    auto updates = [&] {
        Lines out;
        for (auto& l : journal().lines)
            if (l.ends_with(".update")) out.push_back(l);
        return out;
    };
    // Not reset between rounds, so each spawned object has a name of its own. The leading "s" is
    // what the last step selects by.
    int n = 0;
    auto spawn = [&](GameObject* parent) {
        auto& o = engine.create_object("s" + std::to_string(n++), parent);
        o.add_component<Recorder>();
        return &o;
    };
    using Op = std::function<void()>;
    // The steps build on one another within a round, so their order matters: "g1", "g2" and "g0"
    // must still exist when they are looked up, and "g0" is therefore destroyed only after it has
    // been given its second Recorder.
    const std::vector<Op> ops{
        [&] { spawn(nullptr); },                                     // at the end
        [&] { spawn(spawn(nullptr)); },                              // at the end, nested
        [&] { spawn(engine.find_path("g1")); },                      // in the middle
        [&] { engine.destroy(engine.find_path("g2")); },             // a hole
        [&] { engine.find_path("g0")->add_component<Recorder>(); },  // before its child's
        [&] {
            // A removal at the front and an addition at the end fall in the same frame, so the
            // order has to absorb both at once.
            engine.destroy(engine.find_path("g0"));
            spawn(nullptr);
        },
        [&] {
            // Destroying while walking the roots works because objects leave the scene only at the
            // end of the frame. The object spawned under "g1" is no root and stays.
            for (auto* r : engine.active_scene()->roots())
                if (r->name()[0] == 's') engine.destroy(*r);
        },
    };
    for (std::size_t round = 0; round < 2; ++round) {
        // Rebuilds g0 to g3 from the builder, so the second round repeats the steps on a fresh
        // scene, with "keep" carried over from the first.
        engine.load_scene_now("test");
        frames(1);
        for (std::size_t i = 0; i < ops.size(); ++i) {
            SCOPED_TRACE("round " + std::to_string(round) + ", step " + std::to_string(i));
            ops[i]();
            frames(1);  // destroys are carried out at its end
            journal().clear();
            frames(1);  // everything just added has started
            // Whole lists are compared, so a missing or doubled update fails as surely as a
            // misplaced one.
            EXPECT_EQ(updates(), expected());
        }
    }
}
