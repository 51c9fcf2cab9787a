/*
 * Shows four rendering counters as text on the screen. The recorders live from on_enable to
 * on_disable, update turns their last values into one string, and on_gui only draws that string.
 */
#include "game/shell/GameStats.hpp"

#include <string>

void GameStats::on_enable() {
    batchCount = eng::StatRecorder::start_new(eng::stat::kBatches);
    setPassCallsRecorder = eng::StatRecorder::start_new(eng::stat::kSetPassCalls);
    drawCallsRecorder = eng::StatRecorder::start_new(eng::stat::kDrawCalls);
    verticesRecorder = eng::StatRecorder::start_new(eng::stat::kVertices);
}

// Pairs with on_enable, which starts new recorders each time, so the old ones must be given up
// here.
void GameStats::on_disable() {
    batchCount.dispose();
    setPassCallsRecorder.dispose();
    drawCallsRecorder.dispose();
    verticesRecorder.dispose();
}

void GameStats::update() {
    // A counter the front end does not count has no line: no figure beats a wrong one.
    std::string text;
    auto line = [&text](const char* label, const eng::StatRecorder& r) {
        if (r.valid()) text += label + std::to_string(r.last_value()) + "\n";
    };
    line("Batches:", batchCount);
    line("SetPass Calls: ", setPassCallsRecorder);
    line("Draw Calls: ", drawCallsRecorder);
    line("Vertices: ", verticesRecorder);
    statsText = std::move(text);
}

void GameStats::on_gui(eng::Gui& gui) {
    gui.text_area(kArea, statsText);
}
