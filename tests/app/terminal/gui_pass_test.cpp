// The terminal's part in the diagnostic overlays: the immediate-mode items at their nearest
// cells, the statistics counted of what is painted, and the key that shows the overlays.
#include <gtest/gtest.h>

#include <string>

#include "app/terminal/gui_pass.hpp"
#include "app/terminal/terminal_ui.hpp"
#include "scenes/scenes.hpp"
#include "support/engine_fixture.hpp"

namespace app::term {
namespace {

TEST(GuiPassTest, ItemsStandAtTheCellsNearestTheirPixels) {
    Grid grid(80, 24);
    eng::Gui gui;
    gui.label({0, 0, 1920, 21}, "16.7 ms (60 fps)");
    // 500 px of 1920 is column 20.8, 30 px of 1080 row 0.67: drawn from column 21, row 1, on a
    // backdrop as wide as its longest line needs, however narrow the rectangle.
    gui.text_area({500, 30, 250, 100}, "Batches:7\nSetPass Calls: 12\n");
    gui.label({1900, 1070, 100, 10}, "cut at the edge");
    draw_immediate(grid, gui, 1920, 1080);
    EXPECT_EQ(grid.row(0).substr(0, 17), "16.7 ms (60 fps) ");
    EXPECT_EQ(grid.at(0, 0).style.fg, Color::White);
    EXPECT_EQ(grid.row(1).substr(21, 10), " Batches:7");
    EXPECT_FALSE(grid.at(20, 1).style.reverse);
    EXPECT_EQ(grid.row(2).substr(21, 18), " SetPass Calls: 12");
    EXPECT_TRUE(grid.at(21, 1).style.reverse);
    EXPECT_TRUE(grid.at(38, 2).style.reverse);  // the rectangle's 10 columns grew to fit
    EXPECT_EQ(grid.row(23).substr(79), "c");    // 1070 px rounds past the last row: kept on it

    // An empty text area is still a box; control bytes in a text are never sent on.
    Grid empty(80, 24);
    eng::Gui quiet;
    quiet.text_area({500, 30, 250, 100}, "");
    quiet.label({0, 540, 100, 10}, "a\x1b[2Jb");
    draw_immediate(empty, quiet, 1920, 1080);
    EXPECT_TRUE(empty.at(21, 1).style.reverse);
    EXPECT_TRUE(empty.at(30, 2).style.reverse);
    EXPECT_EQ(empty.row(12).substr(0, 6), "a?[2Jb");
}

TEST(GuiPassTest, PaintCountsBatchesCellsAndStyleChanges) {
    Grid before(10, 3), after(10, 3);
    after.text(0, 0, "ab");
    after.text(5, 0, "cd", {Color::Red});
    after.text(2, 2, "xyz", {Color::Red});
    const auto spans = changed_spans(before, after);
    const PaintCounts n = count_paint(after, spans);
    EXPECT_EQ(n.batches, 3);
    EXPECT_EQ(n.draw_calls, 7);
    EXPECT_EQ(n.set_pass_calls, 2);  // plain, then red for the rest
    EXPECT_EQ(count_paint(after, changed_spans(after, after)).draw_calls, 0);

    eng::RenderStatistics stats;
    auto vertices = eng::StatRecorder::start_new(stats, eng::stat::kVertices);
    auto draws = eng::StatRecorder::start_new(stats, eng::stat::kDrawCalls);
    offer_paint_stats(stats);
    report_paint(stats, n);
    EXPECT_FALSE(vertices.valid());  // a terminal has no vertices to count
    EXPECT_EQ(draws.last_value(), 7);
    EXPECT_EQ(eng::StatRecorder::start_new(stats, eng::stat::kBatches).last_value(), 3);
    EXPECT_EQ(eng::StatRecorder::start_new(stats, eng::stat::kSetPassCalls).last_value(), 2);
}

class Note : public eng::Behaviour {
  public:
    void on_gui(eng::Gui& gui) override { gui.label({0, 540, 400, 20}, "overlay on"); }
};

class OverlaysKeyTest : public test::EngineTest {
  protected:
    void load_scene(const std::string& name) {
        load(
            [](eng::Scene& s) {
                eng::GameObject& canvas = s.create("Canvas");
                eng::GameObject& o = s.create("Overlays", &canvas);
                o.add_component<Note>();
                o.set_active(false);
            },
            name);
    }
    bool shown() { return engine.find_path(scenes::kOverlaysPath)->active_self(); }
    std::string row(int y) { return ui.compose(engine, 80, 24, now += 1).row(y); }
    TerminalUi ui;
    double now = 0;
};

TEST_F(OverlaysKeyTest, KeyTogglesTheOverlaysAndTheChoiceHoldsAcrossScenes) {
    load_scene("one");
    frames(1);
    EXPECT_EQ(row(12).find("overlay on"), std::string::npos);
    ui.key(engine, TerminalUi::kOverlaysKey, now);
    EXPECT_FALSE(shown());  // in the next frame's input phase
    frames(1);
    EXPECT_TRUE(shown());
    frames(1);  // started
    EXPECT_EQ(row(12).substr(0, 10), "overlay on");
    load_scene("two");
    EXPECT_FALSE(shown());
    row(12);  // the first screen of the new scene hands it the choice
    frames(2);
    EXPECT_TRUE(shown());
    ui.key(engine, TerminalUi::kOverlaysKey, now);
    frames(1);
    EXPECT_FALSE(shown());
    EXPECT_EQ(row(12).find("overlay on"), std::string::npos);
}

}  // namespace
}  // namespace app::term
