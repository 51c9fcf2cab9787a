// Paths and the cheetahs that follow them, on a small scene of a path, its followers and the
// player.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/animation.hpp"
#include "engine/log.hpp"
#include "game/story/waypoints.hpp"
#include "support/engine_fixture.hpp"

namespace {

using eng::GameObject;
using eng::Vec3;

class PathTest : public test::EngineTest {
  protected:
    waypoints* path = nullptr;
    GameObject* player = nullptr;
    std::vector<GameObject*> points;

    // A path through `at`, and the player at `player_at`; `cast` adds the followers.
    void build(std::vector<Vec3> at, Vec3 player_at, std::function<void(eng::Scene&)> cast = {}) {
        // A scene name per build, so each build is the one registered under its name.
        load(
            [=, this](eng::Scene& s) {
                points.clear();
                player = &s.create("Player");
                player->set_tag("Animal");
                player->transform().set_position(player_at);
                GameObject& p = s.create("Path");
                path = &p.add_component<waypoints>();
                for (std::size_t i = 0; i < at.size(); ++i) {
                    points.push_back(&s.create("Point" + std::to_string(i), &p));
                    points.back()->transform().set_position(at[i]);
                }
                if (cast) cast(s);
            },
            "path" + std::to_string(builds_++));
    }
    int builds_ = 0;

    template <class Follower>
    static Follower& follower(eng::Scene& s, const std::string& name, waypoints* along) {
        GameObject& o = s.create(name);
        o.add_component<eng::Animator>();
        auto& f = o.add_component<Follower>();
        f.waypoints = along;
        return f;
    }

    static bool runs(const eng::Behaviour& f) {
        return f.game_object().get_component<eng::Animator>()->get_bool("run");
    }
};

TEST_F(PathTest, GetnextwaypointGivesTheFirstTheNextOrNothingAfterTheLast) {
    build({{0, 0, 0}, {0, 0, 10}, {0, 0, 20}}, {0, 0, -5});
    const eng::Ref<GameObject> none;
    struct Case {
        const char* what;
        eng::Ref<GameObject> current;
        GameObject* expected;
        bool ends;
    };
    const Case cases[] = {
        {"no point", none, points[0], false},
        {"the first", points[0], points[1], false},
        {"the one before the last", points[1], points[2], false},
        {"the last", points[2], nullptr, true},
    };
    for (const auto& c : cases) {
        path->end = false;
        EXPECT_EQ(path->Getnextwaypoint(c.current).get(), c.expected) << c.what;
        EXPECT_EQ(path->end, c.ends) << c.what;
    }

    // A point that is gone reads as no point at all.
    eng::Ref<GameObject> gone = points[1];
    eng::destroy(points[1]);
    frames(1);
    path->end = false;
    EXPECT_EQ(path->Getnextwaypoint(gone).get(), points[0]);
    EXPECT_FALSE(path->end);
}

// Placed on the first point facing the second; each point is met exactly, even when a step is
// longer than what remains, and the follower turns to the next in that frame.
TEST_F(PathTest, AFollowerStartsOnTheFirstPointAndTurnsAtEachPoint) {
    race_tiger* racer = nullptr;
    build({{5, 0, 0}, {5, 0, 10}, {15, 0, 10}}, {0, 0, 0},
          [&](eng::Scene& s) { racer = &follower<race_tiger>(s, "Racer", path); });
    frames(1);  // start places it, then the first step of 20/64
    EXPECT_NEAR(racer->transform().position().z, 20.0f / 64, 1e-5);
    EXPECT_EQ(racer->currentwaypoint.get(), points[1]);
    EXPECT_NEAR(racer->transform().forward().z, 1, 1e-5);
    EXPECT_TRUE(runs(*racer));
    EXPECT_EQ(racer->moveSpeed, 20);

    frames(31);  // 10 units take 32 steps: the last lands on the point
    EXPECT_EQ(racer->transform().position(), Vec3(5, 0, 10));
    EXPECT_EQ(racer->currentwaypoint.get(), points[2]);
    EXPECT_NEAR(racer->transform().forward().x, 1, 1e-5);

    frames(32);
    EXPECT_EQ(racer->transform().position(), Vec3(15, 0, 10));
    EXPECT_TRUE(path->end);
    frames(1);
    EXPECT_FALSE(runs(*racer));
    EXPECT_EQ(racer->moveSpeed, 0);
}

TEST_F(PathTest, OnAOnePointPathTheFollowerStandsFromItsFirstFrame) {
    race_tiger* racer = nullptr;
    build({{3, 0, 7}}, {0, 0, 0},
          [&](eng::Scene& s) { racer = &follower<race_tiger>(s, "Racer", path); });
    frames(5);
    EXPECT_EQ(racer->transform().position(), Vec3(3, 0, 7));
    EXPECT_TRUE(path->end);
    EXPECT_FALSE(runs(*racer));
    EXPECT_EQ(racer->moveSpeed, 0);
}

// A path without points (or no path at all) leaves the follower where it stands, said once.
TEST_F(PathTest, AFollowerWithNowhereToGoStandsAndSaysSoOnce) {
    race_tiger *empty = nullptr, *pathless = nullptr;
    build({}, {0, 0, 0}, [&](eng::Scene& s) {
        empty = &follower<race_tiger>(s, "Empty", path);
        pathless = &follower<race_tiger>(s, "Pathless", nullptr);
        empty->transform().set_position({1, 0, 1});
    });
    frames(100);
    EXPECT_EQ(empty->transform().position(), Vec3(1, 0, 1));
    EXPECT_FALSE(runs(*empty));
    EXPECT_FALSE(runs(*pathless));
    EXPECT_EQ(eng::log::count("Empty has a path without points; it stands still."), 1u);
    EXPECT_EQ(eng::log::count("Pathless has no path; it stands still."), 1u);
}

// The path's end belongs to the path: the faster follower's arrival stops the slower one too.
TEST_F(PathTest, TwoFollowersOnOnePathBothStandOnceTheFirstArrives) {
    race_tiger* fast = nullptr;
    tiger_race_9* slow = nullptr;
    build({{0, 0, 0}, {0, 0, 40}}, {0, 0, 0}, [&](eng::Scene& s) {
        fast = &follower<race_tiger>(s, "Fast", path);
        slow = &follower<tiger_race_9>(s, "Slow", path);
    });
    frames(128);  // 2 s: the faster one is there
    EXPECT_TRUE(path->end);
    frames(1);
    const Vec3 stopped = slow->transform().position();
    EXPECT_LT(stopped.z, 40);
    frames(64);
    EXPECT_EQ(slow->transform().position(), stopped);
    EXPECT_FALSE(runs(*slow));
    EXPECT_FALSE(runs(*fast));
}

// The parents wait for a player farther than their limit, strictly: the mother at 60, the father
// at 75. The racers run wherever the player is.
TEST_F(PathTest, TheParentsWaitBeyondTheirLimitsAndTheRacersNever) {
    struct Case {
        float player_distance;
        bool mother_walks, father_walks;
    };
    const Case cases[] = {
        {60, true, true},
        {61, false, true},
        {75, false, true},
        {76, false, false},
    };
    for (const auto& c : cases) {
        mother_mover* mother = nullptr;
        waypoint_mover* father = nullptr;
        race_tiger* racer = nullptr;
        build({{0, 0, 0}, {0, 0, 100}}, {0, 0, -c.player_distance}, [&](eng::Scene& s) {
            mother = &follower<mother_mover>(s, "Mother", path);
            father = &follower<waypoint_mover>(s, "Father", path);
            racer = &follower<race_tiger>(s, "Racer", path);
        });
        frames(1);
        EXPECT_EQ(runs(*mother), c.mother_walks) << c.player_distance;
        EXPECT_EQ(mother->moveSpeed, c.mother_walks ? 19 : 0) << c.player_distance;
        EXPECT_EQ(runs(*father), c.father_walks) << c.player_distance;
        EXPECT_EQ(father->moveSpeed, c.father_walks ? 23 : 0) << c.player_distance;
        EXPECT_TRUE(runs(*racer)) << c.player_distance;
    }
}

// A disabled follower gets no frames and stays where it is; enabled again it walks on.
TEST_F(PathTest, ADisabledFollowerStaysPut) {
    race_tiger* racer = nullptr;
    build({{0, 0, 0}, {0, 0, 40}}, {0, 0, 0},
          [&](eng::Scene& s) { racer = &follower<race_tiger>(s, "Racer", path); });
    frames(1);
    racer->set_enabled(false);
    const Vec3 held = racer->transform().position();
    frames(64);
    EXPECT_EQ(racer->transform().position(), held);
    racer->set_enabled(true);
    frames(1);
    EXPECT_GT(racer->transform().position().z, held.z);
}

}  // namespace
