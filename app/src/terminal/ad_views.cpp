/*
 * Collects the ads that two ad services have on screen and draws them as labelled frames in a
 * terminal grid. read_ad_views turns both services' own positions and sizes into a common AdView,
 * with a column and row from 0 to 2. draw_ad_views asks ad_view_rect for the cells of a view and
 * skips one that does not fit.
 */
#include "app/terminal/ad_views.hpp"

#include <algorithm>
#include <optional>

#include "services/direct_ads.hpp"
#include "services/mediation.hpp"

namespace app::term {
namespace {

// Column and row of the mediation SDK's nine places.
void place(svc::AdViewPosition p, AdView& v) {
    using P = svc::AdViewPosition;
    switch (p) {
        case P::TopLeft:
            v.column = 0, v.row = 0;
            break;
        case P::TopCenter:
            v.column = 1, v.row = 0;
            break;
        case P::TopRight:
            v.column = 2, v.row = 0;
            break;
        case P::Centered:
            v.column = 1, v.row = 1;
            break;
        case P::CenterLeft:
            v.column = 0, v.row = 1;
            break;
        case P::CenterRight:
            v.column = 2, v.row = 1;
            break;
        case P::BottomLeft:
            v.column = 0, v.row = 2;
            break;
        case P::BottomCenter:
            v.column = 1, v.row = 2;
            break;
        case P::BottomRight:
            v.column = 2, v.row = 2;
            break;
    }
}

void place(svc::DirectBannerPosition p, AdView& v) {
    using P = svc::DirectBannerPosition;
    switch (p) {
        case P::Top:
            v.column = 1, v.row = 0;
            break;
        case P::Bottom:
            v.column = 1, v.row = 2;
            break;
        case P::TopLeft:
            v.column = 0, v.row = 0;
            break;
        case P::TopRight:
            v.column = 2, v.row = 0;
            break;
        case P::BottomLeft:
            v.column = 0, v.row = 2;
            break;
        case P::BottomRight:
            v.column = 2, v.row = 2;
            break;
        case P::Center:
            v.column = 1, v.row = 1;
            break;
    }
}

// The sizes the networks make their views in: a standard banner 320x50 (or the width the game
// set), a medium rectangle 300x250, the direct network's leaderboard 728x90; adaptive and smart
// banners span the screen's width.
void size(const svc::ShownAdView& shown, AdView& v) {
    // Needs v.medium to be set already. The fixed size wins here, so a width or adaptive flag on a
    // medium rectangle is ignored.
    if (v.medium) {
        v.width_dp = 300, v.height_dp = 250;
        return;
    }
    if (shown.adaptive) v.full_width = true;
    // The range is checked before the cast to int; a width outside 1 to 4096 leaves the default in
    // place.
    if (shown.width && *shown.width >= 1 && *shown.width <= 4096)
        v.width_dp = static_cast<int>(*shown.width);
}

void size(svc::DirectBannerSize s, AdView& v) {
    switch (s) {
        case svc::DirectBannerSize::Banner:
            // A plain banner keeps the default size of AdView.
            break;
        case svc::DirectBannerSize::Leaderboard:
            v.width_dp = 728, v.height_dp = 90;
            break;
        case svc::DirectBannerSize::SmartBanner:
        case svc::DirectBannerSize::AnchoredAdaptive:
            v.full_width = true;
            break;
    }
}

constexpr Style kAdFrame{Color::Yellow, true};
constexpr Style kAdText{Color::Yellow};

}  // namespace

std::vector<AdView> read_ad_views(eng::Engine& engine) {
    std::vector<AdView> out;
    // A service that is not installed gives a null pointer and adds no views. Mediation views come
    // first in the list, so direct banners are drawn after them.
    if (auto* sdk = engine.module<svc::MediationSdk>())
        for (const auto& shown : sdk->ad_views_on_screen()) {
            AdView v;
            v.medium = shown.format == svc::AdFormat::MRec;
            place(shown.position, v);
            size(shown, v);
            out.push_back(v);
        }
    if (auto* direct = engine.module<svc::DirectAdsSdk>())
        for (const auto& shown : direct->banners_on_screen()) {
            AdView v;
            v.direct = true;
            place(shown.position, v);
            size(shown.size, v);
            out.push_back(v);
        }
    return out;
}

std::optional<Rect> ad_view_rect(const AdView& v, Rect area) {
    // The size in cells depends on the medium flag and the area, not on width_dp or height_dp. In
    // an 80 by 24 area at 0,0, a bottom centre banner gets x (80 - 36) / 2 = 22 and y 24 - 3 = 21.
    const int w = std::min(area.w, v.medium ? 26 : 36);
    const int h = std::min(area.h, v.medium ? 7 : 3);
    // Below three rows there is no line between the borders for the label, and the minimum width
    // of 4 keeps the text width r.w - 4 in draw_ad_views from going negative.
    if (w < 4 || h < 3) return std::nullopt;
    const int x = area.x + (v.column == 0 ? 0 : v.column == 1 ? (area.w - w) / 2 : area.w - w);
    const int y = area.y + (v.row == 0 ? 0 : v.row == 1 ? (area.h - h) / 2 : area.h - h);
    return Rect{x, y, w, h};
}

void draw_ad_views(Grid& grid, const std::vector<AdView>& views, Rect area) {
    for (const AdView& v : views) {
        const auto place = ad_view_rect(v, area);
        if (!place) continue;
        const Rect& r = *place;
        const int h = r.h;
        grid.frame(r, "Ad", kAdFrame);
        std::string what = v.medium ? "Medium rectangle ad" : "Banner ad";
        if (v.direct) what += " (direct)";
        grid.text(r.x + 2, r.y + 1, what, kAdText, r.w - 4);
        // The size goes on the fourth row of the frame. With a height of 4 that row is the bottom
        // border, so at least 5 is needed.
        if (v.medium && h >= 5) grid.text(r.x + 2, r.y + 3, "300 x 250", kAdText, r.w - 4);
    }
}

}  // namespace app::term
