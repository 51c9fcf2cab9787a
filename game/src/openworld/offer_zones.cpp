/*
 * Opens a manager's panel when the player's animal enters a trigger zone. Each handler drops other
 * colliders first, then gets its manager through manager_of and does nothing if that is null. The
 * coin and attack zones also leave their own object in the manager's CoinsCollider, so it refers
 * to the zone entered last.
 */
#include "game/openworld/offer_zones.hpp"

#include <string>

#include "engine/game_object.hpp"
#include "engine/log.hpp"
#include "game/openworld/Gamemanager_open.hpp"
#include "game/story/gamemanager_porani.hpp"

namespace {

bool is_player(const eng::Collider& other) {
    return other.game_object().compare_tag("Animal");
}

// The manager a zone works for, or null with one warning per zone when its scene has none.
template <class Manager>
Manager* manager_of(const eng::Behaviour& zone, bool& warned) {
    // Looked up on each entry and not kept, so a manager that appears after the warning is still
    // found.
    if (Manager* m = Manager::instance.get()) return m;
    if (!warned)
        eng::log::warn("The zone " + zone.game_object().path() +
                       " has no manager in its scene and does nothing.");
    warned = true;
    return nullptr;
}

}  // namespace

void ModeCollider::on_trigger_enter(eng::Collider& other) {
    if (!is_player(other)) return;
    // This flag has to match the scene: it alone picks the manager type, and there is no fallback
    // to the other one.
    if (familyScene) {
        if (auto* gm = manager_of<gamemanager_porani>(*this, warned_)) gm->OpenWorldPanel();
        return;
    }
    if (auto* gm = manager_of<Gamemanager_open>(*this, warned_)) gm->ModePanelON();
}

void pileofcoins::on_trigger_enter(eng::Collider& other) {
    if (!is_player(other)) return;
    if (familyScene) {
        if (auto* gm = manager_of<gamemanager_porani>(*this, warned_)) {
            gm->CoinsPanelOn();
            gm->CoinsCollider = &game_object();
        }
        return;
    }
    if (auto* gm = manager_of<Gamemanager_open>(*this, warned_)) {
        gm->coins_panel();
        gm->DifferentSoundsOF();
        gm->CoinsCollider = &game_object();
    }
}

void attackesfreeopen::on_trigger_enter(eng::Collider& other) {
    if (!is_player(other)) return;
    if (auto* gm = manager_of<Gamemanager_open>(*this, warned_)) {
        gm->Attack_Panel_ON();
        gm->DifferentSoundsOF();
        gm->CoinsCollider = &game_object();
    }
}
