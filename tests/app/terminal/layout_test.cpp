// The terminal's pure decisions: where boxes go, which keys buttons get, which letters animals get,
// how text is cleaned and wrapped, and how the map lays the world onto cells.
#include <gtest/gtest.h>

#include <cmath>

#include "app/terminal/grid.hpp"
#include "app/terminal/layout.hpp"
#include "app/terminal/map_view.hpp"

namespace app::term {
namespace {

using Sizes = std::vector<glm::ivec2>;

TEST(BoxLayoutTest, FillsColumnsFromTheChosenEdge) {
    // A Rect is x, y, width, height: this one covers rows 1 to 21, so a column of boxes has 21
    // rows to fill.
    const Rect area{0, 1, 80, 21};
    struct Case {
        const char* what;
        Sizes sizes;
        bool from_right;
        std::vector<Rect> want;
    };
    // Heights decide when a column ends: 10 + 10 leaves one row of 21, so the box of 5 opens a
    // column at x = 30, the width of the widest box so far. From the right, 12 + 12 is too tall as
    // well, and the second box lands at 80 - 20 - 10 = 50. In the last case 50 + 40 exceeds 80
    // columns, so placement begins again at x = 0.
    const Case cases[] = {
        {"stacked while they fit", {{20, 5}, {30, 10}}, false, {{0, 1, 20, 5}, {0, 6, 30, 10}}},
        {"the next column starts past the widest box",
         {{20, 10}, {30, 10}, {10, 5}},
         false,
         {{0, 1, 20, 10}, {0, 11, 30, 10}, {30, 1, 10, 5}}},
        {"from the right, boxes hug the right edge",
         {{20, 12}, {10, 12}},
         true,
         {{60, 1, 20, 12}, {50, 1, 10, 12}}},
        {"a box too big for the area is cut to it", {{100, 40}}, false, {{0, 1, 80, 21}}},
        {"once the columns run out, boxes start over on top of the first",
         {{50, 21}, {40, 21}},
         false,
         {{0, 1, 50, 21}, {0, 1, 40, 21}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(layout_boxes(c.sizes, area, c.from_right), c.want) << c.what;
}

TEST(BoxLayoutTest, KeepsClearOfTheAdsWhileThatCostsNoColumn) {
    const Rect area{0, 1, 80, 21};
    const Rect banner{22, 1, 36, 3};  // the top-centre banner at 80x24
    struct Case {
        const char* what;
        Sizes sizes;
        bool from_right;
        std::vector<Rect> want;
    };
    // The banner covers columns 22 to 57 and rows 1 to 3. A box 22 wide at x = 0 ends at column 21
    // and just misses it, while one 40 wide has to start at row 4. In the last case the heights 10
    // + 4 + 7 fill all 21 rows, so starting three rows lower would push the third box out of the
    // column.
    const Case cases[] = {
        {"a wide panel under the banner moves below it", {{40, 7}}, false, {{0, 4, 40, 7}}},
        {"a narrow one beside it stays",
         {{11, 4}, {22, 12}},
         false,
         {{0, 1, 11, 4}, {0, 5, 22, 12}}},
        {"from the right, the HUD moves down and the next one stacks under it",
         {{31, 10}, {14, 4}},
         true,
         {{49, 4, 31, 10}, {66, 14, 14, 4}}},
        {"moving down would need another column: the banner covers it instead",
         {{31, 10}, {14, 4}, {19, 7}},
         true,
         {{49, 1, 31, 10}, {66, 11, 14, 4}, {61, 15, 19, 7}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(layout_boxes(c.sizes, area, c.from_right, {banner}), c.want) << c.what;
}

TEST(HotKeyTest, ButtonsTakeLettersOfTheirLabelsAndKeepThemWhileOnScreen) {
    // The book knows a button by its pointer, which is why plain ints whose values are never read
    // can stand for buttons here.
    HotKeyBook book;
    int play, exit, skip1, skip2, jump, resume, restart;
    using B = HotKeyBook::Button;
    // P is the pause key, so Play takes its next letter; a label without a free letter a digit.
    EXPECT_EQ(book.deal({{&play, "Play", true}, {&exit, "Exit", true}, {&skip1, "", true}}),
              (std::vector<char>{'l', 'e', '1'}));
    // The newest panel comes first and picks first; the old ones keep what they had.
    EXPECT_EQ(book.deal({{&skip2, "Skip", true}, {&play, "Play", false}, {&exit, "Exit", true}}),
              (std::vector<char>{'k', 'l', 'e'}))
        << "a covered button keeps its key, shown or not";
    // Gone buttons free their keys for the next ones.
    EXPECT_EQ(book.deal({{&jump, "Jump", true}, {&resume, "Resume", true}}),
              (std::vector<char>{'j', 'r'}));
    // Restart is listed first, but R still belongs to Resume, which stays on screen, so Restart
    // falls to E. Keys already held go before the order of the list.
    EXPECT_EQ(
        book.deal({{&restart, "Restart", true}, {&jump, "Jump", true}, {&resume, "Resume", true}}),
        (std::vector<char>{'e', 'j', 'r'}));
    // This button had '1' in the first deal, but it was absent from later ones and so lost it.
    // Taking no clicks, it gets no new key.
    EXPECT_EQ(book.deal({{&skip1, "Skip", false}}), (std::vector<char>{0}))
        << "no key for a button that takes no clicks";

    // Many buttons: game keys stay free, and past the last key there is none.
    std::vector<int> ids(40);
    std::vector<B> many;
    // The loop variable must be a reference: with a copy, every button would carry the same
    // address and count as one.
    for (int& i : ids) many.push_back({&i, "Quit", true});
    const auto keys = book.deal(many);
    EXPECT_EQ(keys[0], 'u');
    EXPECT_EQ(keys[1], 'i');
    EXPECT_EQ(keys[2], 't');
    EXPECT_EQ(keys[3], '1');
    EXPECT_EQ(keys.back(), 0) << "past the last key, buttons are reached by Tab only";
    for (char k : keys)
        for (char taken : std::string("wasdfnpqWASDFNPQ +-="))
            EXPECT_NE(k, taken) << "a hot key would shadow a game key";
}

TEST(LetterBookTest, DistinctLettersPerNameAndStable) {
    LetterBook book;
    EXPECT_EQ(book.letter_for("Rhino"), 'R');
    EXPECT_EQ(book.letter_for("RaceTiger"), 'A') << "R is taken: the next letter of its own name";
    EXPECT_EQ(book.letter_for("Rhino"), 'R') << "a name keeps its letter";
    EXPECT_EQ(book.letter_for("Pig1"), 'P');
    EXPECT_EQ(book.letter_for("Pig2"), 'I');
    EXPECT_EQ(book.letter_for("Pig3"), 'G');
    EXPECT_EQ(book.letter_for("Pig4"), 'B')
        << "no letter of its own left: the alphabet's first free";
    // Six letters are taken by now, so thirty more names are enough to use up the other twenty.
    // After that a new name gets '?' until forget() empties the book.
    for (int i = 0; i < 30; ++i) book.letter_for("x" + std::to_string(i));
    EXPECT_EQ(book.letter_for("Zebra-late"), '?');
    book.forget();
    EXPECT_EQ(book.letter_for("RaceTiger"), 'R');
}

TEST(TextTest, PrintableReplacesWhatATerminalWouldActOn) {
    EXPECT_EQ(printable("Coins: 5"), "Coins: 5");
    // ESC, BEL and the newline each become one '?', so a text still takes a predictable number of
    // cells and cannot move the cursor.
    EXPECT_EQ(printable("\x1b[2Jgone\a\n"), "?[2Jgone??");
    EXPECT_EQ(printable("caf\xc3\xa9!"), "caf?!") << "one cell for one UTF-8 character";
    EXPECT_EQ(printable("\xa9\xff"), "??") << "stray bytes";
}

TEST(TextTest, WrapsAtBlanksCutsLongWordsKeepsLineBreaks) {
    // The limit is inclusive: "to keep this" is exactly 12 characters. "We show ads to" would be
    // 14, so "to" moves to the next line.
    EXPECT_EQ(wrap("We show ads to keep this game free.", 12),
              (std::vector<std::string>{"We show ads", "to keep this", "game free."}));
    EXPECT_EQ(wrap("abcdefghij", 4), (std::vector<std::string>{"abcd", "efgh", "ij"}));
    // A line break in the text starts a new line, while a run of blanks inside a line shrinks to
    // one.
    EXPECT_EQ(wrap("one\ntwo  three", 20), (std::vector<std::string>{"one", "two three"}));
    EXPECT_TRUE(wrap("", 10).empty());
}

TEST(GridTest, FrameDrawsTitleAndClipsAtTheEdges) {
    Grid g(10, 4);
    g.frame({0, 0, 10, 3}, "Title");
    // Column 8 of 10 leaves room for two characters; the rest is dropped rather than carried to
    // the next row.
    g.text(8, 3, "overflow");
    EXPECT_EQ(g.str(), "+ Title -+\n|        |\n+--------+\n        ov\n");
}

TEST(GridTest, OnlyChangedCellsAreSentAtMostThirtyTimesASecond) {
    Grid shown(10, 3), next(10, 3);
    EXPECT_TRUE(changed_spans(shown, next).empty()) << "nothing changed, nothing is sent";
    next.text(2, 1, "ab");
    next.put(9, 1, 'z');
    next.put(0, 2, ' ', {Color::Red});  // the same character in another colour counts
    // A Span is the row, the first changed column and the column after the last, so "ab" at column
    // 2 gives 2 to 4. Separate changes in a row stay separate spans.
    EXPECT_EQ(changed_spans(shown, next), (std::vector<Span>{{1, 2, 4}, {1, 9, 10}, {2, 0, 1}}));
    EXPECT_EQ(changed_spans(Grid(8, 3), next),
              (std::vector<Span>{{0, 0, 10}, {1, 0, 10}, {2, 0, 10}}))
        << "a resized screen is sent whole";

    PaintPacer pacer;
    int composed = 0;
    // Two frames are 31.25 ms apart, less than a thirtieth of a second, so a paint comes due on
    // the third, after 46.9 ms: frames 0, 3, 6 up to 117, which makes 40.
    for (int frame = 0; frame < 120; ++frame) {  // two seconds at 64 frames a second
        const double now = frame / 64.0;
        if (!pacer.due(now)) continue;
        pacer.composed(now);
        ++composed;
    }
    EXPECT_EQ(composed, 40) << "every third frame at 64 a second";
}

// The map: the middle cell shows the centre; the camera's heading points up; a row spans twice the
// ground of a column.
TEST(MapViewTest, WorldToScreenFollowsTheCameraHeading) {
    const Rect area{0, 1, 80, 21};  // middle cell: column 40, row 11
    struct Case {
        const char* what;
        glm::vec3 camera_forward;
        glm::vec2 world;
        glm::ivec2 cell;
    };
    // The scale of 2 makes a column 2 units and a row 4. Facing +z, z = 54 is 4 past the centre
    // and so one row up; facing -z, x = 106 is 6 off and so three columns left, at 40 - 3 = 37.
    // The offsets are whole cells, so converting back returns the exact point.
    const Case cases[] = {
        {"centre", {0, 0, 1}, {100, 50}, {40, 11}},
        {"facing +z: +z is up", {0, 0, 1}, {100, 54}, {40, 10}},
        {"facing +z: +x is right", {0, 0, 1}, {104, 50}, {42, 11}},
        {"facing +x: +x is up", {1, 0, 0}, {108, 50}, {40, 9}},
        {"facing +x: -z is right", {1, 0, 0}, {100, 46}, {42, 11}},
        {"facing -z: +x is left", {0, 0, -1}, {106, 50}, {37, 11}},
        {"looking straight down keeps +z up", {0, -1, 0}, {100, 54}, {40, 10}},
        {"a tilted camera counts by its heading", {0, -0.8f, 0.6f}, {100, 54}, {40, 10}},
    };
    for (const auto& c : cases) {
        const MapView v = MapView::looking(area, {100, 50}, c.camera_forward, 2);
        EXPECT_EQ(v.to_cell(c.world), c.cell) << c.what;
        const glm::vec2 back = v.to_world(c.cell.x, c.cell.y);
        EXPECT_NEAR(back.x, c.world.x, 1e-4) << c.what;
        EXPECT_NEAR(back.y, c.world.y, 1e-4) << c.what;
    }
}

TEST(MapViewTest, TheViewTurnsInQuartersOnceTheCameraHasSwungWellPast) {
    auto towards = [](float degrees_from_z) {
        const float a = glm::radians(degrees_from_z);
        return glm::vec3(std::sin(a), -0.5f, std::cos(a));
    };
    struct Case {
        const char* what;
        glm::vec2 previous;
        glm::vec3 forward;
        glm::vec2 want;
    };
    // The diagonal is at 45 degrees, but 50 still keeps the old quarter and only 60 changes it.
    // The 40 degree case starts from +x, which makes it 50 degrees away from the quarter held.
    // This gap keeps the map from flipping to and fro when the camera hovers near a diagonal.
    const Case cases[] = {
        {"straight on", {0, 1}, towards(0), {0, 1}},
        {"past the diagonal, but not by the margin", {0, 1}, towards(50), {0, 1}},
        {"well past it", {0, 1}, towards(60), {1, 0}},
        {"and the same swing back holds the new quarter", {1, 0}, towards(40), {1, 0}},
        {"turned round", {0, 1}, towards(180), {0, -1}},
        {"to -x", {0, -1}, towards(-90), {-1, 0}},
        {"straight down keeps it", {-1, 0}, {0, -1, 0}, {-1, 0}},
    };
    for (const auto& c : cases) {
        const glm::vec2 got = quarter_towards(c.previous, c.forward);
        EXPECT_NEAR(got.x, c.want.x, 1e-6) << c.what;
        EXPECT_NEAR(got.y, c.want.y, 1e-6) << c.what;
    }
}

TEST(MapViewTest, DirectionsAndTheEdgeTowardsWhatIsOffTheMap) {
    // With the camera facing +x, screen up is world +x and screen right is world -z. Screen
    // directions count y upwards, whereas cell rows grow downwards.
    const MapView v = MapView::looking({0, 1, 80, 21}, {0, 0}, {1, 0, 0}, 2);
    const glm::vec2 up = v.to_world_direction({0, 1});
    EXPECT_NEAR(up.x, 1, 1e-6);
    EXPECT_NEAR(up.y, 0, 1e-6);
    EXPECT_EQ(heading_arrow(v.to_screen_direction({1, 0})), '^');
    EXPECT_EQ(heading_arrow(v.to_screen_direction({0, -1})), '>');
    EXPECT_EQ(heading_arrow(v.to_screen_direction({-1, 0})), 'v');
    EXPECT_EQ(heading_arrow(v.to_screen_direction({0, 1})), '<');

    EXPECT_EQ(v.edge_towards({40, -30}), glm::ivec2(40, 1)) << "straight up";
    EXPECT_EQ(v.edge_towards({200, 11}), glm::ivec2(79, 11)) << "straight right";
    // From the middle cell (40, 11) the target is 140 columns left and 50 rows down. The bottom is
    // only 10 rows away, a fifth of that, so the line leaves the map 28 columns left, at column
    // 12.
    EXPECT_EQ(v.edge_towards({-100, 61}), glm::ivec2(12, 21)) << "down and left, on the bottom";
    EXPECT_EQ(v.edge_towards({50, 5}), glm::ivec2(50, 5)) << "a visible cell stays";
}

}  // namespace
}  // namespace app::term
