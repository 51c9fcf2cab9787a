#include "game/ads/RemoteConfigurationSetting.hpp"

#include "engine/engine.hpp"
#include "engine/log.hpp"
#include "game/ads/Ads_Manager.hpp"

namespace {
svc::RemoteConfig* service() {
    eng::Engine* e = eng::Engine::current_or_null();
    return e ? e->module<svc::RemoteConfig>() : nullptr;
}
}  // namespace

void RemoteConfigurationSetting::start() {
    start_routine("Start", Start());
}

void RemoteConfigurationSetting::on_destroy() {
    svc::RemoteConfig* s = service();
    if (s && s == subscribed_) s->fetch_completed.unsubscribe(fetch_token_);
    subscribed_ = nullptr;
}

eng::Routine RemoteConfigurationSetting::Start() {
    instance_ = this;
    // Held in a local rather than awaited as a temporary: GCC 12 does not destroy temporaries of a
    // co_await expression that completes without suspending, which leaks the task's state.
    eng::Async<svc::InitOutcome> init = InitializeRemoteConfigAsync();
    svc::InitOutcome failure = co_await init;
    // A failed initialisation is only reported: the fetch goes ahead and then answers from the
    // cache or the defaults.
    if (failure)
        eng::log::error("Remote services failed to initialize: " + *failure);
    else
        eng::log::info("Remote services initialized successfully");
    svc::RemoteConfig* s = service();
    if (!s) co_return;
    eng::Ref<RemoteConfigurationSetting> self(this);
    subscribed_ = s;
    fetch_token_ = s->fetch_completed.subscribe([self](svc::ConfigResponse response) {
        if (auto* me = self.get()) me->OnRemoteConfigFetched(std::move(response));
    });
    s->fetch_configs(UserAttributes{}, AppAttributes{});
}

// Completes when the services' initialisation has ended either way, with the failure's message
// when it failed; it never ends in an exception.
eng::Async<svc::InitOutcome> RemoteConfigurationSetting::InitializeRemoteConfigAsync() {
    if (svc::RemoteConfig* s = service()) return s->initialize_services();
    eng::Async<svc::InitOutcome> none;
    none.complete(std::string("no remote-configuration service"));
    return none;
}

void RemoteConfigurationSetting::OnRemoteConfigFetched(svc::ConfigResponse response) {
    switch (response.origin) {
        case svc::ConfigOrigin::Remote:
            eng::log::info("Using remote configuration values.");
            break;
        case svc::ConfigOrigin::Cached:
            eng::log::info("Using cached configuration values.");
            break;
        case svc::ConfigOrigin::Default:
            eng::log::info("Using default configuration values.");
            break;
    }
    svc::RemoteConfig* s = service();
    if (!s) return;
    adInitialization = s->get_bool("adInitialization", false);
    bannerad = s->get_bool("bannerad", false);
    bannerad2 = s->get_bool("bannerad2", false);
    mediumbanner = s->get_bool("mediumbanner", false);
    adaptiveBanner = s->get_bool("adaptiveBanner", false);
    appopenad = s->get_bool("appopenad", false);
    admobappopenadd = s->get_bool("admobappopenadd", false);
    doubleAppopen = s->get_bool("doubleAppopen", false);
    interstitialad = s->get_bool("interstitialad", false);
    admobinterstitial = s->get_bool("admobinterstitial", false);
    isappopenClose = s->get_bool("isappopenClose", false);
    ingameadTime = s->get_float("ingameadTime", 0);

    Ads_Manager* ads = get_component<Ads_Manager>();
    if (admobappopenadd && ads) ads->isAdmobAppOpen = true;
    if (adInitialization && ads) ads->LoadAllAds();
    eng::log::info("Fetched value for 'someKey': " + s->get_string("someKey", "defaultValue"));
}
