#pragma once
// Where the window puts the ads on show, in window pixels: a banner is a strip at its anchored
// edge, the medium rectangle a box at its place, both sized as the networks size them on a phone,
// and a full-screen ad covers the whole window with its controls. Plain data, so the window draws
// it and the pointer is matched against it without a second set of decisions.
#include <optional>
#include <string>
#include <vector>

#include "app/ad_driver.hpp"
#include "app/terminal/ad_views.hpp"
#include "app/terminal/grid.hpp"
#include "app/terminal/snapshot.hpp"

namespace app::win {

using PixelRect = term::Rect;  // x, y, w, h in window pixels, y down

// The ad networks size their views in density-independent pixels (dp). The window takes a dp as
// one of its own points, as desktop toolkits take a logical pixel: one pixel, more on a display
// that draws several pixels a point. `points_w` is the window's width in points, `pixels_w` its
// drawable width.
float pixels_per_dp(int points_w, int pixels_w);

struct AdBox {
    PixelRect rect;
    bool medium = false;
    bool direct = false;
    std::vector<std::string> lines;  // what it says, centred in it
};

// A control of a full-screen ad: a pointer press on it acts on the ad as its key does.
struct AdControl {
    PixelRect rect;
    AdAction action = AdAction::Close;
    std::string label;  // names the key as well ("C")
};

struct FullScreenAdBox {
    PixelRect rect;  // the whole window
    std::string kind;
    std::string network;
    bool rewarded = false;
    std::vector<AdControl> controls;  // none while a script is watched
};

struct AdScreen {
    std::vector<AdBox> views;  // in the order drawn, the last on top
    std::optional<FullScreenAdBox> full;

    // What a pointer press at (x, y) meets: an ad takes the press when it covers the point (a
    // full-screen ad covers everything), and a control's action comes with it.
    struct Hit {
        bool taken = false;
        std::optional<AdAction> action;
    };
    Hit hit(int x, int y) const;
};

// `views` and `full` as read from the engine; `game` is the part of the window the game's own
// screen fills (below the status row, above the sound and keys rows), where the views sit as on
// the phone's screen. `cell_w` x `cell_h` is the window's character cell, which sizes the controls'
// labels. `controls`: the player can act on a full-screen ad (not while a script is watched).
AdScreen layout_ads(const std::vector<term::AdView>& views,
                    const std::optional<term::ShownAd>& full, PixelRect window, PixelRect game,
                    float px_per_dp, int cell_w, int cell_h, bool controls);

}  // namespace app::win
