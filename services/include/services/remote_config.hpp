#pragma once
// The remote-configuration service: a services initialisation to await, one fetch of the game's
// configuration, and a fetch-completed event raised on the main thread in a later frame. The values
// come from the server when it can be reached, else from the last values fetched (kept in the data
// folder), else nothing is known and every getter returns its default.
//
// Registered with the engine as a module under this interface type:
//     eng::Engine::current().module<svc::RemoteConfig>()
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "engine/engine.hpp"
#include "engine/routine.hpp"
#include "services/event.hpp"

namespace svc {

enum class ConfigOrigin { Default = 0, Cached = 1, Remote = 2 };

enum class ConfigRequestStatus { Success, Failed };

struct ConfigResponse {
    ConfigOrigin origin = ConfigOrigin::Default;
    ConfigRequestStatus status = ConfigRequestStatus::Success;
    std::string body;
    std::map<std::string, std::string> headers;
};

// Empty: nothing about the player or the app is sent, but the fetch takes both records.
struct UserAttributes {};
struct AppAttributes {};

// How the services initialisation ended: empty on success, else the failure's message.
using InitOutcome = std::optional<std::string>;

class RemoteConfig : public eng::EngineModule {
  public:
    // Starts the initialisation; the result completes on the main thread.
    virtual eng::Async<InitOutcome> initialize_services() = 0;

    // Asks for one fetch; `fetch_completed` follows a frame or more later, on the main thread.
    virtual void fetch_configs(UserAttributes user, AppAttributes app) = 0;
    Event<ConfigResponse> fetch_completed;

    // The values the last completed fetch made current. A key that is absent, or holds a value of
    // another type, reads as the default.
    virtual bool get_bool(std::string_view key, bool def = false) const = 0;
    virtual float get_float(std::string_view key, float def = 0) const = 0;
    virtual std::string get_string(std::string_view key, std::string_view def = {}) const = 0;
};

}  // namespace svc
