// The analytics and attribution reports as files, and the direct network's settings.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/log.hpp"
#include "services/reports.hpp"
#include "services/sim_direct_ads.hpp"
#include "support/temp_dir.hpp"

namespace {

// Gives an empty list when the file cannot be opened, so a missing file shows as a failed
// comparison.
std::vector<std::string> read_lines(const std::filesystem::path& file) {
    std::vector<std::string> out;
    std::ifstream in(file);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

}  // namespace

// The line break inside the text must be written as an escape, or one event would spread over two
// lines. Parameters stay in the order given, with z_first ahead of a_last, so the expected text
// would break if they were sorted.
TEST(ReportFilesTest, EachEventIsOneLineOnDiskAtOnceWithNumbersKeptAsNumbers) {
    test_support::TempDir dir;
    svc::FileAnalytics analytics(dir / "analytics.jsonl");
    svc::FileAttribution attribution(dir / "attribution.jsonl");
    analytics.log_event(
        "ad_impression",
        {{"z_first", std::string("text \"quoted\"\n")}, {"value", 0.0012}, {"a_last", 1e-7}});
    // Readable before anything is closed: flushed per event.
    EXPECT_EQ(
        read_lines(dir / "analytics.jsonl"),
        (std::vector<std::string>{
            "{\"event\":\"ad_impression\",\"parameters\":{\"z_first\":\"text \\\"quoted\\\"\\n\","
            "\"value\":0.0012,\"a_last\":1e-07}}"}));
    attribution.track_ad_revenue({"Net", 3, 0.02, "USD", {{"ad_unit", "u"}, {"ad_type", "INTER"}}});
    // The second report must be added after the first rather than replace it, and empty extras are
    // allowed.
    attribution.track_ad_revenue({"Net", 3, 0.5, "USD", {}});
    auto lines = read_lines(dir / "attribution.jsonl");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0],
              "{\"ad_revenue\":{\"network\":\"Net\",\"mediation_network\":3,\"revenue\":0.02,"
              "\"currency\":\"USD\",\"extras\":{\"ad_unit\":\"u\",\"ad_type\":\"INTER\"}}}");
    // Reading a double throws if the revenue was written as text, so this checks the type as well
    // as the value.
    EXPECT_DOUBLE_EQ(nlohmann::json::parse(lines[1])["ad_revenue"]["revenue"].get<double>(), 0.5);
}

TEST(ReportFilesTest, AFileThatCannotBeWrittenIsReportedOnceAndTheGameGoesOn) {
    test_support::TempDir dir;
    // The log history is shared by the tests of the process, so older lines have to go before
    // warnings are counted.
    eng::log::clear();
    // The parent folder does not exist and is not created, so the file cannot be opened. Three
    // events then have to leave a single warning.
    svc::FileAnalytics analytics(dir / "missing folder" / "analytics.jsonl");
    for (int i = 0; i < 3; ++i) analytics.log_event("ad_impression", {{"value", 1.0}});
    int warnings = 0;
    for (auto& l : eng::log::history())
        warnings += l.text.find("cannot be written") != std::string::npos;
    EXPECT_EQ(warnings, 1);
}

TEST(ReportFilesTest, WithoutAFileReportsAreTakenQuietly) {
    // How a run that must not write its data folder (--no-save) is given its reports.
    eng::log::clear();
    // A default-constructed path stands for no file at all, which is a chosen mode and not an
    // error, so the log must stay empty.
    svc::FileAnalytics analytics{std::filesystem::path()};
    analytics.log_event("ad_impression", {{"value", 1.0}});
    EXPECT_TRUE(eng::log::history().empty());
}

TEST(DirectAdsSettingsTest, ReadsEveryKeyAndNamesTheOneThatIsWrong) {
    auto s = svc::DirectAdsSettings::from_json(nlohmann::json::parse(R"({
        "init_seconds": 0.5, "seed": 9, "auto_finish_seconds": 3,
        "adapters": [{"name": "A", "ready": false, "description": "slow"}],
        "interstitial": {"fill": false, "error": "No fill.", "load_seconds": 2},
        "app_open": {"display_fails": true, "revenue_micros": 70}})"));
    EXPECT_EQ(s.init_seconds, 0.5);
    EXPECT_EQ(s.seed, 9u);
    ASSERT_EQ(s.adapters.size(), 1u);
    // Adapters are kept as pairs of name and status, and the JSON flag ready: false becomes the
    // state NotReady.
    EXPECT_EQ(s.adapters[0].second.state, svc::AdapterStatus::State::NotReady);
    EXPECT_FALSE(s.interstitial.fill);
    EXPECT_TRUE(s.app_open.display_fails);
    EXPECT_EQ(s.app_open.revenue_micros, 70);

    // Each text breaks one rule, and the message must give the full path to the setting. Types are
    // strict, so 1 does not pass for true. An entry of the adapters list is reported without its
    // index, as direct_ads.adapters.name.
    struct Case {
        const char* json;
        const char* message;
    } bad[] = {
        {R"({"banner": {"fil": true}})", "direct_ads.banner.fil: unknown setting"},
        {R"({"interstitial": {"fill": 1}})",
         "direct_ads.interstitial.fill: expected true or false"},
        {R"({"adapters": [{"ready": true}]})",
         "direct_ads.adapters.name: expected a non-empty text"},
        {R"({"speed": 1})", "direct_ads.speed: unknown setting"},
        {R"({"app_open": {"load_seconds": -1}})",
         "direct_ads.app_open.load_seconds: expected a number from 0 to 3600"},
        {"[]", "direct_ads: expected an object"},
    };
    for (const auto& c : bad) {
        SCOPED_TRACE(c.json);
        try {
            svc::DirectAdsSettings::from_json(nlohmann::json::parse(c.json));
            // Runs only if nothing was thrown; the trace above adds the text that got through.
            ADD_FAILURE() << "accepted";
        } catch (const std::invalid_argument& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}
