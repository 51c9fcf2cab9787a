// Banners and medium rectangles drawn where their network put them.
#include <gtest/gtest.h>

#include "app/terminal/ad_views.hpp"

namespace app::term {
namespace {

int row_of(const Grid& g, const std::string& text) {
    for (int y = 0; y < g.height(); ++y)
        if (g.row(y).find(text) != std::string::npos) return y;
    return -1;
}

TEST(AdViewsTest, EachViewIsABoxAtItsPlaceInTheArea) {
    Grid g(80, 24);
    const Rect area{0, 1, 80, 21};
    draw_ad_views(
        g, {{false, false, 1, 0}, {false, true, 1, 2}, {true, false, 0, 1}, {true, false, 2, 1}},
        area);
    // The mediation banner at the top centre, the direct one at the bottom centre.
    EXPECT_EQ(row_of(g, "Banner ad"), 2);
    EXPECT_EQ(g.row(1).find("+ Ad -"), std::size_t{(80 - 36) / 2});
    EXPECT_EQ(row_of(g, "Banner ad (direct)"), 20);
    // Medium rectangles: centre left and centre right.
    EXPECT_EQ(g.row(8).substr(0, 6), "+ Ad -");
    EXPECT_EQ(g.row(9).substr(0, 21), "| Medium rectangle ad");
    EXPECT_EQ(g.row(8).substr(54, 6), "+ Ad -");
    // A screen too small for a box gets none rather than a broken one.
    Grid tiny(10, 2);
    draw_ad_views(tiny, {{false, false, 1, 0}}, {0, 0, 10, 2});
    EXPECT_EQ(tiny.str(), "\n\n");
}

}  // namespace
}  // namespace app::term
