#include "game/menu/selectionRotaion.hpp"

void selectionRotaion::on_enable() {
    turning_ = start_routine("RotateObjectCoroutine", RotateObjectCoroutine());
}

void selectionRotaion::on_disable() {
    // Disabling the component alone would leave the routine running on its object; the turntable
    // stops with its component, and enabling it again starts a fresh turn.
    stop_routine(turning_);
}

eng::Routine selectionRotaion::RotateObjectCoroutine() {
    for (;;) {
        transform().rotate({0, rotationSpeed * eng::Engine::current().delta(), 0});
        co_await eng::next_frame();
    }
}
