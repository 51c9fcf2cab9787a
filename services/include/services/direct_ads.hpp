#pragma once
// The direct ad network's own vocabulary: where its banner sits and how big it is, and the ad
// objects it hands out. Only the names are here so far; the SDK itself comes with the direct
// network's start-up.
namespace svc {

enum class DirectBannerPosition { Top, Bottom, TopLeft, TopRight, BottomLeft, BottomRight, Center };

enum class DirectBannerSize { Banner, SmartBanner, Leaderboard, AnchoredAdaptive };

class DirectBannerView;
class DirectInterstitialAd;
class DirectAppOpenAd;

}  // namespace svc
