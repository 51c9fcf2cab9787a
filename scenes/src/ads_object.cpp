#include "scenes/ads_object.hpp"

#include "game/ads/Ads_Manager.hpp"
#include "game/ads/RemoteConfigurationSetting.hpp"
#include "services/ad_units.hpp"

namespace scenes {

eng::GameObject& add_ads_object(eng::Scene& s) {
    eng::GameObject& o = s.create("AdsManager");
    // The manager first: it wakes before the remote configuration, so a duplicate is gone
    // before that one could start.
    auto& ads = o.add_component<Ads_Manager>();
    auto& remote = o.add_component<RemoteConfigurationSetting>();
    ads.remoteSetting = remote;
    ads.isShowBanner = true;
    ads.isDoubleBannerBanner = true;
    ads._BannerPosition = svc::AdViewPosition::TopCenter;
    ads._BannerPosition2 = svc::AdViewPosition::BottomCenter;
    ads._MRecPosition = svc::AdViewPosition::BottomLeft;
    // The direct network's ids are scene data; these reach only the simulated network.
    ads.ADMOB_ID.ADMOB_APP_ID = "sim-direct-app~0000000001";
    ads.ADMOB_ID.ADMOB_BANNER_AD_ID = "sim-direct-unit/banner01";
    ads.ADMOB_ID.ADMOB_INTERTITIAL_AD_ID = "sim-direct-unit/inters01";
    ads.ADMOB_ID.ADMOB_AppOpen_AD_ID = "sim-direct-unit/appopen1";

    // The key and ids come from the build's ad-unit settings, never from the source.
    if (auto* units = eng::Engine::current().module<svc::AdUnitConfig>()) {
        const svc::AdUnitIds& ids = units->ids();
        ads.MaxSdkKey = ids.sdk_key;
        ads.LovinBanner = ids.banner;
        ads.LovinBanner2 = ids.banner2;
        ads.LovinMRec = ids.mrec;
        ads.LovinInterstitial = ids.interstitial;
        ads.LovinRewarded = ids.rewarded;
        ads.LovinAppOpen = ids.app_open;
    }
    return o;
}

}  // namespace scenes
