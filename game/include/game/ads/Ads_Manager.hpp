#pragma once
// The game's one ads manager. It lives on the persistent ads object next to the remote
// configuration and drives the mediation SDK (two banners, a medium rectangle, interstitial,
// rewarded and app-open ads) and the direct ad network. Components of every scene find it by type
// and keep it in a field named `mediation`.
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/clock.hpp"
#include "engine/component.hpp"
#include "engine/object.hpp"
#include "game/ads/AdmobId.hpp"
#include "services/direct_ads.hpp"
#include "services/mediation.hpp"

class RemoteConfigurationSetting;

class Ads_Manager : public eng::Behaviour {
  public:
    // A parameterless reward callback. It holds a Ref to the component that offered the ad, so a
    // reward that arrives after that component is gone is dropped instead of calling into it.
    struct RewardUserDelegate {
        eng::Ref<eng::Behaviour> owner;
        std::function<void()> fn;

        // The usual way to build one: a component's own parameterless method.
        //     mediation->ShowRewardedVideo(Ads_Manager::RewardUserDelegate::of(*this,
        //     &X::GiveHealth));
        template <class T>
        static RewardUserDelegate of(T& component, void (T::*method)()) {
            eng::Ref<T> target(&component);
            return {eng::Ref<eng::Behaviour>(&component), [target, method] {
                        if (T* t = target.get()) (t->*method)();
                    }};
        }
        explicit operator bool() const { return static_cast<bool>(fn); }
    };

    enum class AdLoadingStatus { NotLoaded = 0, Loading = 1, Loaded = 2, NoInventory = 3 };
    enum class AdType { NoAds = 0, Ads = 1 };
    enum class BannerSize { Small = 0, Smart = 1, LeaderBoard = 2, Adaptive = 3 };
    enum class BannerPos {
        Top = 0,
        TopLeft = 1,
        TopRight = 2,
        Bottom = 3,
        BottomLeft = 4,
        BottomRight = 5
    };

    using TimePoint = eng::WallClock::TimePoint;

    // ---- fields, in the order the scene sees them
    eng::Ref<RemoteConfigurationSetting> remoteSetting;
    static inline eng::Ref<Ads_Manager> instance;
    bool isShowBanner = false;
    bool isDoubleBannerBanner = false;
    static inline bool OppenApp_Not_Shown = false;

  private:
    static inline RewardUserDelegate NotifyReward;
    // Empty means never stamped: older than any time, so the first spacing test passes.
    static inline std::optional<TimePoint> TimeForAppOpenAds;
    static inline std::optional<TimePoint> TimeForInterAds;

  public:
    static inline bool firstOpen = true;
    static inline bool firstOpen2 = true;
    // The key and ad-unit ids are build configuration: the ads object's builder fills them in from
    // the ad-unit settings file, so none of them sits in the source.
    std::string MaxSdkKey;
    std::string LovinBanner;
    std::string LovinBanner2;
    std::string LovinMRec;
    std::string LovinInterstitial;
    std::string LovinRewarded;
    std::string LovinAppOpen;
    svc::AdViewPosition _BannerPosition = svc::AdViewPosition::TopCenter;
    svc::AdViewPosition _BannerPosition2 = svc::AdViewPosition::TopCenter;
    svc::AdViewPosition _MRecPosition = svc::AdViewPosition::BottomLeft;

  private:
    bool isBannerShowing = false;
    bool isBanner2Showing = false;
    bool isMRecShowing = false;
    int interstitialRetryAttempt = 0;
    int rewardedRetryAttempt = 0;

  public:
    bool isAdmobBanner = false;
    bool isAdmobAppOpen = false;
    static inline AdType adsStatus = AdType::NoAds;
    static inline AdLoadingStatus smallBannerStatus = AdLoadingStatus::NotLoaded;
    static inline AdLoadingStatus iAdStatus = AdLoadingStatus::NotLoaded;

  private:
    svc::DirectBannerPosition AdmobBannerPos = svc::DirectBannerPosition::Top;

  public:
    BannerPos _AdmobBannerPos = BannerPos::Top;
    BannerSize _AdmobBannerSize = BannerSize::Small;

  private:
    std::optional<svc::DirectBannerSize> bannerSize;

  public:
    AdmobId ADMOB_ID;

  private:
    bool isAdmobInitialized = false;
    bool isAdmobBannerInitialized = false;
    std::shared_ptr<svc::DirectBannerView> banner;

  public:
    static inline bool isSmallBannerLoaded = false;

  private:
    std::shared_ptr<svc::DirectInterstitialAd> interstitialAd;
    std::shared_ptr<svc::DirectAppOpenAd> appOpenAd;
    const std::chrono::hours APPOPEN_TIMEOUT{4};
    std::optional<TimePoint> appOpenExpireTime;
    std::shared_ptr<svc::DirectAppOpenAd> appOpenAd2;
    const std::chrono::hours APPOPEN_TIMEOUT2{4};
    std::optional<TimePoint> appOpenExpireTime2;

  public:
    // ---- life cycle
    void awake() override;
    void start() override;
    void on_disable() override;
    const eng::MethodTable& methods() const override;

    // ---- mediation start-up and banners
    void InitializeMaxlovin();
    void LoadAllAds();
    void InitializeSmallBanner();
    void LoadSmallBanner();
    void ShowSmallBanner();
    void HideSmallBanner();
    void ResetBannerPos(svc::AdViewPosition position);
    void InitializeSmallBanner2();
    void LoadSmallBanner2();
    void ShowSmallBanner2();
    void HideSmallBanner2();
    void ResetBanner2Pos(svc::AdViewPosition position);
    void InitializeMediumBanner();
    void LoadMediumBanner();
    void ShowMediumBanner();
    void HideMediumBanner();
    void ResetMediumBannerPos(svc::AdViewPosition position);
    void SetBannerPos(int position);
    void DestroyBannerAd();

    // ---- interstitial and rewarded ads
    void LoadInterstitial();
    void ShowInterstitial();
    void LoadRewardedVideo();
    // The callback runs later, on the main thread, when the player earns the reward; never at once.
    void ShowRewardedVideo(RewardUserDelegate callback);
    bool isDealayCompleteForInterAds();
    void setTime1ForInterAds();

    // ---- app-open ads and the focus rule
    void LoadAppOpen();
    void ShowAppOpen();
    bool isDealayCompleteForAppOpenAds();
    void setTime1ForAds();
    void OnAppOpenDismissedEvent(std::string adUnitId, svc::AdInfo adInfo);
    void OnAppOpenClickedEvent(std::string adUnitId, svc::AdInfo adInfo);
    // A return to the game: at most one app-open ad in 15 s, none right after another ad.
    void on_application_focus(bool focus) override;

    // ---- the direct network: banner and interstitial
    void LoadAdmobSmallBanner();
    void LoadAdmobBannerAd(const std::string& adUnitId);
    void ShowAdmobSmallBanner(BannerPos position);
    void ShowAdmobSmallBanner();
    void HideAdmobSmallBanner();
    bool IsBannerAdAvailable() const { return banner != nullptr; }
    bool IsAdmobSmallBannerReady() const { return isSmallBannerLoaded; }
    void LoadAdmobInterstitial();
    void LoadInterAd(const std::string& adUnitId);
    void ShowAdmobInterstitial();
    void DestroyInterstitialAd();
    bool IsInterstitialAdAvailable() const { return IsInterstitialAdReady(); }
    bool IsInterstitialAdReady() const { return interstitialAd && interstitialAd->can_show(); }

    // ---- the direct network's two app-open slots
    void LoadAdmobAppOpenAd();
    void LoadAdmobAppOpenAd2();
    void LoadAdmobOpenAd(const std::string& adUnitId);
    void LoadAdmobOpenAd2(const std::string& adUnitId);
    void ShowAdmobAppOpenAd();
    void ShowAdmobAppOpenAd2();
    bool IsAppOpenAdAvailable() const;
    bool IsAppOpenAdAvailable2() const;
    void DestroyAppOpenAd();
    void DestroyAppOpenAd2();

    // Passes the player's consent to the mediation SDK (the consent panel calls this on OK).
    void SetUserConsent(bool given);

    // For tests and the front end: the retry counts and loaded flags kept by this manager.
    int interstitial_retry_attempt() const { return interstitialRetryAttempt; }
    int rewarded_retry_attempt() const { return rewardedRetryAttempt; }
    bool banner_loaded() const { return isBannerShowing; }
    bool banner2_loaded() const { return isBanner2Showing; }
    bool mrec_loaded() const { return isMRecShowing; }
    svc::DirectBannerPosition admob_banner_position() const { return AdmobBannerPos; }
    std::optional<svc::DirectBannerSize> admob_banner_size() const { return bannerSize; }
    bool events_subscribed() const { return subscribed_; }
    bool admob_initialized() const { return isAdmobInitialized; }
    const std::shared_ptr<svc::DirectAppOpenAd>& admob_app_open(int slot) const {
        return slot == 2 ? appOpenAd2 : appOpenAd;
    }
    const std::shared_ptr<svc::DirectInterstitialAd>& admob_interstitial() const {
        return interstitialAd;
    }
    static bool reward_callback_stored() { return static_cast<bool>(NotifyReward); }
    // Seconds before a failed load is tried again, by the failures since the last good load.
    static double retry_delay(int failures);
    // Puts every class-wide value back to its launch state: a new run (each test is one).
    static void reset_run_state();

  private:
    // The mediation SDK's ready event.
    void OnSdkInitialized();

    void OnBannerAdLoadedEvent(std::string adUnitId, svc::AdInfo adInfo);
    void OnBannerAdFailedEvent(std::string adUnitId, svc::AdError errorInfo);
    void OnBannerAdClickedEvent(std::string adUnitId, svc::AdInfo adInfo);
    void OnBannerAdLoadedEvent2(std::string adUnitId, svc::AdInfo adInfo);
    void OnBannerAdFailedEvent2(std::string adUnitId, svc::AdError errorInfo);
    void OnBannerAdClickedEvent2(std::string adUnitId, svc::AdInfo adInfo);
    void OnMRecAdLoadedEvent(std::string adUnitId, svc::AdInfo adInfo);
    void OnMRecAdFailedEvent(std::string adUnitId, svc::AdError errorInfo);
    void OnMRecAdClickedEvent(std::string adUnitId, svc::AdInfo adInfo);

    void InitializeInterstitialAds();
    void InitializeRewardedAds();
    void OnInterstitialLoadedEvent(std::string adUnitId, svc::AdInfo adInfo);
    void OnInterstitialFailedEvent(std::string adUnitId, svc::AdError errorInfo);
    void InterstitialFailedToDisplayEvent(std::string adUnitId, svc::AdError errorInfo,
                                          svc::AdInfo adInfo);
    void OnInterstitialDismissedEvent(std::string adUnitId, svc::AdInfo adInfo);
    void OnInterstitialAdClickedEvent(std::string adUnitId, svc::AdInfo adInfo);
    void OnRewardedAdLoadedEvent(std::string adUnitId, svc::AdInfo adInfo);
    void OnRewardedAdFailedEvent(std::string adUnitId, svc::AdError errorInfo);
    void OnRewardedAdFailedToDisplayEvent(std::string adUnitId, svc::AdError errorInfo,
                                          svc::AdInfo adInfo);
    void OnRewardedAdClickedEvent(std::string adUnitId, svc::AdInfo adInfo);
    void OnRewardedAdDismissedEvent(std::string adUnitId, svc::AdInfo adInfo);
    void OnRewardedAdReceivedRewardEvent(std::string adUnitId, svc::AdReward reward,
                                         svc::AdInfo adInfo);

    void InitializeAdmob();
    void MediationAdapterConsent(const std::string& adapterName);
    svc::DirectAdRequest CreateAdRequest() const { return {}; }
    svc::DirectAdsSdk* direct() const;
    // Both app-open slots run the same steps on their own fields.
    struct AppOpenSlot {
        std::shared_ptr<svc::DirectAppOpenAd>& ad;
        std::optional<TimePoint>& expiry;
        std::chrono::hours lifetime;
        bool& first;
    };
    AppOpenSlot app_open_slot(int n);
    bool slot_available(int n) const;
    void load_slot(int n);
    void load_slot_ad(int n, const std::string& adUnitId);
    void show_slot(int n);
    void destroy_slot(int n);
    void take_slot_ad(int n, std::shared_ptr<svc::DirectAppOpenAd> ad);
    void take_interstitial(std::shared_ptr<svc::DirectInterstitialAd> ad);
    void subscribe_banner_view();
    bool admob_banner_may_show() const;

    void InitializeAppOppen();
    void OnAppOpenLoadedEvent(std::string adUnitId, svc::AdInfo adInfo);
    // Every paid mediation impression: one analytics event and one attribution report.
    void OnAdRevenuePaidEvent(std::string adUnitId, svc::AdInfo adInfo);

    bool switched_on(bool RemoteConfigurationSetting::*own) const;
    bool view_gates(bool need_online, bool RemoteConfigurationSetting::*own, bool loaded) const;
    void show_banner_unit(const std::string& unit, bool RemoteConfigurationSetting::*own,
                          bool loaded, const char* line);
    void move_banner_unit(const std::string& unit, bool RemoteConfigurationSetting::*own,
                          bool loaded, svc::AdViewPosition position, const char* line);
    void banner_loaded(const std::string& unit, const std::string& own, bool& flag,
                       void (Ads_Manager::*show)());
    void banner_failed(const std::string& unit, const std::string& own, bool& flag,
                       const svc::AdError& error);
    void banner_clicked();

    svc::MediationSdk* sdk() const;
    bool online() const;
    bool remote_on(bool RemoteConfigurationSetting::*flag) const;

    // Subscribes a handler to one of the SDK's events, handing its work to the main thread.
    template <class Group, class Owner, class... A>
    void listen(Group svc::MediationSdk::*group, svc::Event<A...> Owner::*event,
                void (Ads_Manager::*handler)(A...));

    bool duplicate_ = false;
    bool subscribed_ = false;
};
