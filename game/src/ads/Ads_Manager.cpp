// Bodies follow in the next steps.
#pragma GCC diagnostic ignored "-Wunused-parameter"
#include "game/ads/Ads_Manager.hpp"

#include "game/ads/RemoteConfigurationSetting.hpp"

void Ads_Manager::awake() {}
void Ads_Manager::start() {}
void Ads_Manager::on_disable() {}
void Ads_Manager::on_destroy() {}
void Ads_Manager::InitializeMaxlovin() {}
void Ads_Manager::LoadAllAds() {}
void Ads_Manager::InitializeSmallBanner() {}
void Ads_Manager::LoadSmallBanner() {}
void Ads_Manager::ShowSmallBanner() {}
void Ads_Manager::HideSmallBanner() {}
void Ads_Manager::ResetBannerPos(svc::AdViewPosition position) {}
void Ads_Manager::InitializeSmallBanner2() {}
void Ads_Manager::LoadSmallBanner2() {}
void Ads_Manager::ShowSmallBanner2() {}
void Ads_Manager::HideSmallBanner2() {}
void Ads_Manager::ResetBanner2Pos(svc::AdViewPosition position) {}
void Ads_Manager::InitializeMediumBanner() {}
void Ads_Manager::LoadMediumBanner() {}
void Ads_Manager::ShowMediumBanner() {}
void Ads_Manager::HideMediumBanner() {}
void Ads_Manager::ResetMediumBannerPos(svc::AdViewPosition position) {}
void Ads_Manager::SetBannerPos(int position) {}
void Ads_Manager::DestroyBannerAd() {}
void Ads_Manager::LoadInterstitial() {}
void Ads_Manager::ShowInterstitial() {}
void Ads_Manager::LoadRewardedVideo() {}
void Ads_Manager::ShowRewardedVideo(RewardUserDelegate callback) {}
bool Ads_Manager::isDealayCompleteForInterAds() {
    return false;
}
void Ads_Manager::setTime1ForInterAds() {}
void Ads_Manager::ShowAdmobInterstitial() {}
void Ads_Manager::SetUserConsent(bool given) {}
void Ads_Manager::OnSdkInitialized() {}
void Ads_Manager::OnBannerAdLoadedEvent(std::string adUnitId, svc::AdInfo adInfo) {}
void Ads_Manager::OnBannerAdFailedEvent(std::string adUnitId, svc::AdError errorInfo) {}
void Ads_Manager::OnBannerAdClickedEvent(std::string adUnitId, svc::AdInfo adInfo) {}
void Ads_Manager::OnBannerAdLoadedEvent2(std::string adUnitId, svc::AdInfo adInfo) {}
void Ads_Manager::OnBannerAdFailedEvent2(std::string adUnitId, svc::AdError errorInfo) {}
void Ads_Manager::OnBannerAdClickedEvent2(std::string adUnitId, svc::AdInfo adInfo) {}
void Ads_Manager::OnMRecAdLoadedEvent(std::string adUnitId, svc::AdInfo adInfo) {}
void Ads_Manager::OnMRecAdFailedEvent(std::string adUnitId, svc::AdError errorInfo) {}
void Ads_Manager::OnMRecAdClickedEvent(std::string adUnitId, svc::AdInfo adInfo) {}
void Ads_Manager::InitializeInterstitialAds() {}
void Ads_Manager::InitializeRewardedAds() {}
void Ads_Manager::OnInterstitialLoadedEvent(std::string adUnitId, svc::AdInfo adInfo) {}
void Ads_Manager::OnInterstitialFailedEvent(std::string adUnitId, svc::AdError errorInfo) {}
void Ads_Manager::InterstitialFailedToDisplayEvent(std::string adUnitId, svc::AdError errorInfo,
                                                   svc::AdInfo adInfo) {}
void Ads_Manager::OnInterstitialDismissedEvent(std::string adUnitId, svc::AdInfo adInfo) {}
void Ads_Manager::OnInterstitialAdClickedEvent(std::string adUnitId, svc::AdInfo adInfo) {}
void Ads_Manager::OnRewardedAdLoadedEvent(std::string adUnitId, svc::AdInfo adInfo) {}
void Ads_Manager::OnRewardedAdFailedEvent(std::string adUnitId, svc::AdError errorInfo) {}
void Ads_Manager::OnRewardedAdFailedToDisplayEvent(std::string adUnitId, svc::AdError errorInfo,
                                                   svc::AdInfo adInfo) {}
void Ads_Manager::OnRewardedAdClickedEvent(std::string adUnitId, svc::AdInfo adInfo) {}
void Ads_Manager::OnRewardedAdDismissedEvent(std::string adUnitId, svc::AdInfo adInfo) {}
void Ads_Manager::OnRewardedAdReceivedRewardEvent(std::string adUnitId, svc::AdReward reward,
                                                  svc::AdInfo adInfo) {}
svc::MediationSdk* Ads_Manager::sdk() const {
    return nullptr;
}
bool Ads_Manager::online() const {
    return false;
}
bool Ads_Manager::remote_on(bool RemoteConfigurationSetting::*flag) const {
    return false;
}
const eng::MethodTable& Ads_Manager::methods() const {
    static const eng::MethodTable t;
    return t;
}
