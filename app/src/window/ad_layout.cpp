#include "app/window/ad_layout.hpp"

#include <algorithm>
#include <cmath>

namespace app::win {
namespace {

// The offset of a box `size` wide in a span `room` wide at `place` (0 start, 1 middle, 2 end).
int align(int place, int room, int size) {
    return place <= 0 ? 0 : place == 1 ? (room - size) / 2 : room - size;
}

int dp(int v, float px_per_dp) {
    return static_cast<int>(std::lround(static_cast<float>(v) * px_per_dp));
}

}  // namespace

float pixels_per_dp(int points_w, int pixels_w) {
    if (points_w <= 0 || pixels_w <= 0) return 1;
    return std::max(1.0f, static_cast<float>(pixels_w) / static_cast<float>(points_w));
}

AdScreen layout_ads(const std::vector<term::AdView>& views,
                    const std::optional<term::ShownAd>& full, PixelRect window, PixelRect game,
                    float px_per_dp, int cell_w, int cell_h, bool controls) {
    AdScreen out;
    if (game.w > 0 && game.h > 0)
        for (const term::AdView& v : views) {
            AdBox box;
            box.medium = v.medium;
            box.direct = v.direct;
            const int w = v.full_width ? game.w : std::min(game.w, dp(v.width_dp, px_per_dp));
            const int h = std::min(game.h, dp(v.height_dp, px_per_dp));
            box.rect = {game.x + align(v.column, game.w, w), game.y + align(v.row, game.h, h), w,
                        h};
            box.lines.push_back(v.medium ? "Medium rectangle ad" : "Banner ad");
            box.lines.push_back(std::to_string(v.full_width ? game.w : v.width_dp) + " x " +
                                std::to_string(v.height_dp) +
                                (v.direct ? " (direct network)" : ""));
            out.views.push_back(std::move(box));
        }
    if (!full) return out;

    FullScreenAdBox f;
    f.rect = window;
    f.kind = full->kind;
    f.network = full->network;
    f.rewarded = full->rewarded;
    if (controls) {
        // The close control in the top right corner, where a phone's ad puts it; watching to the
        // end in the middle below the ad's name; the failure, a tester's control, at the bottom.
        const int pad = std::max(cell_w, cell_h / 2);
        auto control = [&](AdAction action, std::string label, int x_place, int y) {
            const int w = static_cast<int>(label.size() + 4) * cell_w, h = cell_h * 2;
            const int x = window.x + std::clamp(align(x_place, window.w, w) + (x_place == 2   ? -pad
                                                                               : x_place == 0 ? pad
                                                                                              : 0),
                                                0, std::max(0, window.w - w));
            f.controls.push_back({{x, y, w, h}, action, std::move(label)});
        };
        control(AdAction::Close, full->rewarded ? "Skip, no reward   C" : "Close   C", 2,
                window.y + pad);
        control(AdAction::Complete,
                full->rewarded ? "Watch to the end, earn the reward   Enter"
                               : "Watch to the end   Enter",
                1, window.y + window.h * 3 / 5);
        control(AdAction::Fail, "Make it fail to show   X", 1,
                window.y + window.h - pad - cell_h * 2);
    }
    out.full = std::move(f);
    return out;
}

AdScreen::Hit AdScreen::hit(int x, int y) const {
    if (full) {
        // The controls first; anywhere else on the ad is the ad's own, and nothing under it sees
        // it.
        for (const AdControl& c : full->controls)
            if (c.rect.contains(x, y)) return {true, c.action};
        return {true, std::nullopt};
    }
    for (const AdBox& b : views)
        if (b.rect.contains(x, y)) return {true, std::nullopt};
    return {};
}

}  // namespace app::win
