#include "game/menu/Loading.hpp"

#include "engine/format.hpp"

void Loading::on_enable() {
    t = 0;
    start_routine("loadtext", loadtext());
}

void Loading::on_disable() {
    stop_all_routines();
}

eng::Routine Loading::loadtext() {
    // One step per pass, up to 100; at least two digits, as in "07%".
    do {
        ++t;
        if (loadingtext) loadingtext->text = eng::format_00(t) + "%";
        co_await eng::wait_seconds(kStepSeconds);
    } while (t < 100);
}
