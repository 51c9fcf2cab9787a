#include "game/shell/sprite_merge_imag.hpp"

void sprite_merge_imag::awake() {
    if (!instance) instance = this;
}

void sprite_merge_imag::change() {
    if (!imagecomponent) return;
    // Both up: the level panel's sprite wins. Neither: the image keeps what it shows.
    if (gunpanel && gunpanel->active_in_hierarchy()) imagecomponent->sprite = gunselection;
    if (levelpanel && levelpanel->active_in_hierarchy()) imagecomponent->sprite = levelselection;
}

const eng::MethodTable& sprite_merge_imag::methods() const {
    static const auto t = eng::MethodTable::of<sprite_merge_imag>({
        {"change", &sprite_merge_imag::change},
    });
    return t;
}
