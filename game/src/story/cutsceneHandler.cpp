/*
 * Passes a skip request on to the cutscene manager's Skip_Button, and does nothing when there is
 * no manager instance.
 */
#include "game/story/cutsceneHandler.hpp"

#include "game/story/cutscenemanager_gamemanager.hpp"

void cutsceneHandler::Cutscene_Skip() {
    if (auto manager = cutscenemanager_gamemanager::instance) manager->Skip_Button();
}

const eng::MethodTable& cutsceneHandler::methods() const {
    static const auto t = eng::MethodTable::of<cutsceneHandler>({
        {"Cutscene_Skip", &cutsceneHandler::Cutscene_Skip},
    });
    return t;
}
