#pragma once
// A stand-in for the remote-configuration service. The "server" is a JSON object of key-value pairs
// that the settings give or name a file of; it is reached only while the device is online. Each
// remote fetch is kept in a cache file in the data folder (written atomically), which answers the
// next fetch that cannot reach the server. With neither, the fetch completes with the default
// origin and no values.
//
// The services initialisation and the fetch both complete on the main thread in a later frame.
#include <filesystem>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "services/remote_config.hpp"

namespace svc {

struct RemoteConfigSettings {
    // The server's values: a file, read at each fetch, or values given here. With neither, the
    // server cannot be reached.
    std::filesystem::path values_file;
    std::optional<nlohmann::json> values;
    std::filesystem::path cache_file;  // where the last remote values are kept; empty: no cache
    bool cache_writable = true;        // false: the cache is read, never written or set aside
    std::optional<std::string> init_failure;  // the services initialisation fails with this text
    int init_frames = 2;                      // frames from initialize_services() to its completion
    int fetch_frames = 3;  // frames from fetch_configs() to the fetch-completed event

    // Reads the "remote_config" section of the settings file; relative paths are taken from
    // `base` (the settings file's folder). Errors name the key (std::invalid_argument).
    static RemoteConfigSettings from_json(const nlohmann::json& section,
                                          const std::filesystem::path& base = {});
};

class SimulatedRemoteConfig final : public RemoteConfig {
  public:
    SimulatedRemoteConfig(eng::Engine& engine, RemoteConfigSettings settings);

    RemoteConfigSettings& settings() { return settings_; }

    eng::Async<InitOutcome> initialize_services() override;
    void fetch_configs(UserAttributes user, AppAttributes app) override;
    bool get_bool(std::string_view key, bool def = false) const override;
    float get_float(std::string_view key, float def = 0) const override;
    std::string get_string(std::string_view key, std::string_view def = {}) const override;

    int fetches_requested() const { return fetches_requested_; }

    void end_of_frame() override;

  private:
    const nlohmann::json* value(std::string_view key) const;
    void complete_fetch();
    // The values in `file`, or nothing (with a warning) when it is missing or unfit; a damaged file
    // is renamed out of the way when `set_aside`.
    std::optional<nlohmann::json> read_values(const std::filesystem::path& file, const char* what,
                                              bool set_aside);

    eng::Engine& engine_;
    RemoteConfigSettings settings_;
    nlohmann::json values_ = nlohmann::json::object();
    std::vector<std::pair<int, eng::Async<InitOutcome>>> inits_;  // frames left, task
    std::vector<int> fetches_;                                    // frames left
    int fetches_requested_ = 0;
};

}  // namespace svc
