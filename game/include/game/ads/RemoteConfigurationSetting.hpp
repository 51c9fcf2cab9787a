#pragma once
// Brings the ad switches and the in-game ad interval from the remote configuration. Sits on the
// persistent ads object next to the ads manager; the scene's values hold until the first fetch
// completes, and every completed fetch overwrites all of them.
#include <string>

#include "engine/component.hpp"
#include "engine/object.hpp"
#include "engine/routine.hpp"
#include "services/remote_config.hpp"

class RemoteConfigurationSetting : public eng::Behaviour {
  public:
    // Empty records: the fetch sends nothing about the player or the app.
    using UserAttributes = svc::UserAttributes;
    using AppAttributes = svc::AppAttributes;

    static const eng::Ref<RemoteConfigurationSetting>& instance() { return instance_; }
    static void reset_run_state() { instance_.reset(); }

    bool adInitialization = false;
    bool bannerad = false;
    bool bannerad2 = false;
    bool mediumbanner = false;
    bool adaptiveBanner = false;
    bool interstitialad = false;
    bool admobinterstitial = false;
    bool appopenad = false;
    bool admobappopenadd = false;
    bool isappopenClose = false;
    bool doubleAppopen = false;
    float ingameadTime = 0;  // seconds of game time between open-world interstitials

    void start() override;
    void on_destroy() override;

  private:
    static inline eng::Ref<RemoteConfigurationSetting> instance_;

    eng::Routine Start();
    eng::Async<svc::InitOutcome> InitializeRemoteConfigAsync();
    void OnRemoteConfigFetched(svc::ConfigResponse response);

    svc::RemoteConfig* subscribed_ = nullptr;
    svc::Event<svc::ConfigResponse>::Token fetch_token_ = 0;
};
