#pragma once
// Where the game reports what its ads earned: an analytics service (named events with text and
// number parameters) and an attribution service (ad-revenue reports). Both are interfaces a real
// SDK could fill; this build writes each to a JSON-lines file in the data folder, one object a
// line, flushed per event, so a person or a tool can read what the game reported.
//
// Registered with the engine as modules under these interface types:
//     eng::Engine::current().module<svc::Analytics>(), module<svc::Attribution>()
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "engine/engine.hpp"

namespace svc {

// One parameter of an analytics event: a text or a number.
struct EventParameter {
    std::string name;
    std::variant<std::string, double> value;
};

class Analytics : public eng::EngineModule {
  public:
    // Parameters keep the order they are given in.
    virtual void log_event(const std::string& name,
                           const std::vector<EventParameter>& parameters) = 0;
};

struct AdRevenueReport {
    std::string network_name;
    int mediation_network = 0;  // one of Attribution's mediation-platform values
    double revenue = 0;
    std::string currency;
    std::vector<std::pair<std::string, std::string>> extras;  // in the order added
};

class Attribution : public eng::EngineModule {
  public:
    // The attribution service's list of mediation platforms; the game's mediation SDK is number 3.
    static constexpr int kMediationSdkPlatform = 3;
    virtual void track_ad_revenue(const AdRevenueReport& report) = 0;
};

// Appends whole lines to one file and flushes each; safe to call from any thread. A file that
// cannot be written is reported once and the lines are dropped: reports never stop the game.
class JsonLinesFile {
  public:
    // An empty `file` takes every line and writes none.
    explicit JsonLinesFile(std::filesystem::path file) : file_(std::move(file)) {}
    void append(const std::string& line);
    const std::filesystem::path& path() const { return file_; }

  private:
    std::filesystem::path file_;
    std::mutex mutex_;
    std::ofstream out_;
    bool failed_ = false;
};

// {"event":"ad_impression","parameters":{"ad_platform":"...","value":0.0012,...}}
class FileAnalytics final : public Analytics {
  public:
    explicit FileAnalytics(std::filesystem::path file) : out_(std::move(file)) {}
    void log_event(const std::string& name, const std::vector<EventParameter>& parameters) override;
    const std::filesystem::path& path() const { return out_.path(); }

  private:
    JsonLinesFile out_;
};

// {"ad_revenue":{"network":"...","mediation_network":3,"revenue":0.0012,"currency":"USD",
//   "extras":{"ad_unit":"...","ad_type":"..."}}}
class FileAttribution final : public Attribution {
  public:
    explicit FileAttribution(std::filesystem::path file) : out_(std::move(file)) {}
    void track_ad_revenue(const AdRevenueReport& report) override;
    const std::filesystem::path& path() const { return out_.path(); }

  private:
    JsonLinesFile out_;
};

}  // namespace svc
