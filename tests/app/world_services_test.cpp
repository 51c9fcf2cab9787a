// The world layer as the executable installs it: how many threads build navigation meshes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "app/app.hpp"
#include "app/settings.hpp"
#include "engine/navigation.hpp"
#include "support/quiet_log.hpp"
#include "support/temp_dir.hpp"

namespace {

// Gives each test its own temporary data folder and headless options. The members are built before
// the constructor body runs, and the folder outlives every engine a test makes on it.
class WorldServicesTest : public test_support::QuietLogTest {
  protected:
    WorldServicesTest() {
        app::register_modules();
        o.headless = true;
    }
    // A null settings pointer stands for having no settings at all. The name "s.json" is only a
    // label here: it is what the expected error messages begin with.
    std::unique_ptr<eng::Engine> build(const nlohmann::json* settings) {
        app::RunContext context{dir.path(), true, 1, false};
        return app::build_engine(o, context, settings, "s.json");
    }
    test_support::TempDir dir;
    app::Options o;
};

}  // namespace

TEST_F(WorldServicesTest, MeshesBuildOnTheAvailableCoresUpToEightUnlessTheSettingsSayHowMany) {
    // The temporary engine lives until the end of the full expression, so the reference into it is
    // still valid when threads is read.
    EXPECT_EQ(eng::Navigation::of(*build(nullptr)).settings.threads, 0);  // automatic
    nlohmann::json three = {{"navigation", {{"build_threads", 3}}}};
    EXPECT_EQ(eng::Navigation::of(*build(&three)).settings.threads, 3);
    const int cores = eng::available_cores();
    ASSERT_GE(cores, 1);
    // Zero asks for the automatic count: 4 cores give 4 workers and 16 give 8.
    EXPECT_EQ(eng::NavMeshData::build_workers(0, 4096), std::min(cores, 8));
    EXPECT_EQ(eng::NavMeshData::build_workers(0, 100), 1);  // small meshes stay on one thread
    EXPECT_EQ(eng::NavMeshData::build_workers(3, 4096), 3);
    // The second argument caps even an explicit request: 3 workers asked for with a size of 2
    // become 2.
    EXPECT_EQ(eng::NavMeshData::build_workers(3, 2), 2);
}

// Each section is placed under "navigation" and must make the build throw a SettingsError with
// exactly the expected text, covering both ends of the range, wrong types and an unknown key.
TEST_F(WorldServicesTest, ABadThreadCountIsOneClearMessage) {
    struct Case {
        nlohmann::json section;
        std::string message;
    };
    const Case cases[] = {
        {{{"build_threads", 0}},
         "s.json: \"navigation\": \"build_threads\": expected a whole number from 1 to 8, got 0"},
        {{{"build_threads", 9}},
         "s.json: \"navigation\": \"build_threads\": expected a whole number from 1 to 8, got 9"},
        {{{"build_threads", "4"}},
         "s.json: \"navigation\": \"build_threads\": expected a whole number from 1 to 8, got "
         "\"4\""},
        {{{"threads", 4}},
         "s.json: \"navigation\": unknown key \"threads\" (known: "
         "\"build_threads\")"},
        {4, "s.json: \"navigation\": expected an object, got 4"},
        // A wrong value is named by its type, never printed whole.
        {{{"build_threads", {{"a", {1, 2, 3}}}}},
         "s.json: \"navigation\": \"build_threads\": expected a whole number from 1 to 8, got an "
         "object"},
    };
    for (const auto& c : cases) {
        nlohmann::json settings = {{"navigation", c.section}};
        try {
            build(&settings);
            // Reached only if the bad section was accepted; the failure is recorded and the
            // remaining cases still run.
            ADD_FAILURE() << c.section.dump();
        } catch (const app::SettingsError& e) {
            // One side is a std::string, so this compares the text and not the pointers.
            EXPECT_EQ(e.what(), c.message);
        }
    }
}
