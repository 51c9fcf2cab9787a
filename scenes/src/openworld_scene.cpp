// The open world: a large stony terrain with rocks and water, the player, the HUD with the coin
// label, the damage meter, the attack and pause buttons, the manager's panels (all hidden at load),
// the hurt flash, the minimap, the coin image the animals show while they pay, and the sounds.
// "Animals" and "Zones" are the roots the prey, wanderers, attackers and offer zones go under.
#include <string>

#include <cmath>
#include <memory>

#include "animals.hpp"
#include "engine/animation.hpp"
#include "engine/audio.hpp"
#include "engine/engine.hpp"
#include "engine/height_field.hpp"
#include "engine/physics.hpp"
#include "engine/rendering.hpp"
#include "engine/ui.hpp"
#include "game/ads/AdDisplay.hpp"
#include "game/ads/AdTimer.hpp"
#include "game/openworld/Attack_controller_Particles_Character.hpp"
#include "game/openworld/Gamemanager_open.hpp"
#include "game/openworld/Player_movement_controller_open.hpp"
#include "game/openworld/Sounds_shuffel.hpp"
#include "game/openworld/attack_uses_buttons.hpp"
#include "game/openworld/offer_zones.hpp"
#include "game/openworld/waterParticles.hpp"
#include "kit.hpp"
#include "scenes/scenes.hpp"
#include "services/animal_controller.hpp"
#include "services/minimap.hpp"
#include "zones.hpp"

namespace scenes {

namespace {

using namespace kit;

eng::Slider& meter(eng::Scene& s, std::string name, eng::GameObject& parent) {
    auto& m = s.create(std::move(name), &parent).add_component<eng::Slider>();
    m.min_value = 0;
    m.max_value = 100;
    m.interactable = false;
    return m;
}

// A labelled button whose clicks play the click sound first, then call `methods` on the manager.
eng::Button& button(eng::Scene& s, std::string name, eng::GameObject& parent, std::string text,
                    Gamemanager_open& gm, std::initializer_list<const char*> methods) {
    eng::Button& b =
        wire(kit::button(s, std::move(name), parent, std::move(text)), gm, "Button_Sounds_Play");
    for (const char* m : methods) wire(b, gm, m);
    return b;
}

// Gentle rolling ground, 6 to 14 units high, never steeper than the animals can walk.
float ground_height(float x, float z) {
    return 10.0f + 3.0f * std::sin(x / 40.0f) * std::cos(z / 55.0f) +
           1.0f * std::sin(x / 17.0f + z / 23.0f);
}

constexpr float kWorldSize = 500;

eng::Vec3 on_ground(float x, float z, float above = 0) {
    return {x, ground_height(x, z) + above, z};
}

eng::GameObject& world(eng::Scene& s, Gamemanager_open& gm, int population) {
    eng::GameObject& terrain = s.create("Terrain");
    terrain.set_tag("Stone");
    constexpr int kSamples = 126;  // 4-unit cells
    terrain.add_component<eng::Terrain>().data =
        std::make_shared<eng::HeightField>(eng::HeightField::from_function(
            kSamples, kSamples, kWorldSize / (kSamples - 1), ground_height));
    terrain.add_component<eng::TerrainCollider>();

    // Solid rocks the animals walk around (the navigation mesh keeps clear of them).
    struct Spot {
        float x, z, size;
    };
    eng::GameObject& rocks = s.create("Rocks");
    const Spot rock_spots[] = {{140, 210, 6}, {260, 120, 9}, {330, 300, 5},
                               {90, 380, 8},  {410, 420, 7}, {200, 60, 6}};
    int n = 0;
    for (const Spot& r : rock_spots) {
        eng::GameObject& rock = s.create("Rock" + std::to_string(n++), &rocks);
        rock.transform().set_position(on_ground(r.x, r.z, r.size / 2 - 1));
        rock.add_component<eng::BoxCollider>().set_size({r.size, r.size, r.size});
    }

    // Water volumes: triggers the splash effect reacts to.
    eng::GameObject& waters = s.create("Water");
    const Spot pools[] = {{200, 260, 24}, {380, 150, 30}};
    n = 0;
    for (const Spot& w : pools) {
        eng::GameObject& pool = s.create("Pool" + std::to_string(n++), &waters);
        pool.set_tag("water");
        pool.transform().set_position(on_ground(w.x, w.z));
        auto& volume = pool.add_component<eng::BoxCollider>();
        volume.set_size({w.size, 2, w.size});
        volume.set_trigger(true);
    }

    gm.allMaterials = skin_materials();
    PlayerRig rig = cheetah_player(s, gm.allMaterials[0], on_ground(250, 250, 1));
    gm.playerSkin = &rig.body;

    // Roots for the open world's animals and offer zones.
    populate_openworld(s, s.create("Animals"), ground_height, population);
    s.create("Zones");
    return rig.player;
}

// The three offer panels the zones open; each pauses the game until its close button or payout.
// One offer button a row at least; the free attacks let the player choose between two.
struct OfferButton {
    const char* name;
    const char* text;
    const char* method;
};
struct OfferPanel {
    const char* name;
    const char* title;
    const char* text;
    OfferButton offers[2];  // an unused slot has no name
    const char* close;
    eng::Ref<eng::GameObject> Gamemanager_open::*field;
};
const OfferPanel kOfferPanels[] = {
    {"_modePanel",
     "Story mode",
     "Watch an ad to play the story from your level",
     {{"WatchButton", "Watch ad", "Family_Mode"}},
     "cross_ModePanel",
     &Gamemanager_open::_modePanel},
    {"_pileofGold",
     "Pile of gold",
     "Watch an ad for 1000 coins",
     {{"WatchButton", "Watch ad", "pilecoinsRewarded"}},
     "cross_pileofgold",
     &Gamemanager_open::_pileofGold},
    {"_freeAttackes",
     "Free attacks",
     "Watch an ad for 5 uses of",
     {{"FireStoneButton", "Fire stone", "firestoneattackRewarded"},
      {"FrontSpikesButton", "Front spikes", "frontspikesRewarded"}},
     "cross_freeattackes",
     &Gamemanager_open::_freeAttackes},
};

void offer_panels(eng::Scene& s, Gamemanager_open& gm, eng::GameObject& canvas) {
    for (const OfferPanel& row : kOfferPanels) {
        eng::GameObject& p = panel(s, row.name, canvas, false);
        label(s, "Title", p, row.title);
        label(s, "Text", p, row.text);
        for (const OfferButton& offer : row.offers)
            if (offer.name) button(s, offer.name, p, offer.text, gm, {offer.method});
        button(s, "CloseButton", p, "Close", gm, {row.close});
        gm.*row.field = &p;
        // A dialog with a backdrop, as the other pausing panels are: while it holds the game
        // paused nothing under it (pause, attacks, jump) takes the pointer.
        kit::dress(canvas, {{row.name, row.title, {}, true}});
    }
}

// The zones that open them, east of the start, out of the way of a walk across the plain, each with
// its trigger volume.
void offer_zones(eng::Scene& s, eng::GameObject& zones) {
    auto zone = [&](const char* name, float x, float z) -> eng::GameObject& {
        eng::GameObject& o = s.create(name, &zones);
        o.transform().set_position(on_ground(x, z, 1));
        auto& volume = o.add_component<eng::BoxCollider>();
        volume.set_size({5, 4, 5});
        volume.set_trigger(true);
        o.add_component<svc::MinimapMarker>().icon = "offer";
        return o;
    };
    zone("ModeZone", 320, 250).add_component<ModeCollider>();
    zone("CoinPile", 320, 270).add_component<pileofcoins>();
    zone("FreeAttacks", 320, 230).add_component<attackesfreeopen>();
}

// What a special attack's press reaches: the controller's attack pose, the player's attack (which
// finds the nearest animal) and the effect that strengthens the blow on it.
struct AttackRig {
    svc::AnimalController& controller;
    Player_movement_controller_open& attack;
    Attack_controller_Particles_Character& effects;
};

// The player's effects, hidden until an attack or a landing shows them for a moment.
Attack_controller_Particles_Character& attack_effects(eng::Scene& s, eng::GameObject& player,
                                                      Player_movement_controller_open& attack) {
    auto& fx = player.add_component<Attack_controller_Particles_Character>();
    fx.otherScript = attack;
    fx.frontSpikeAttack = effect(s, "FrontSpikesEffect", &player, Fx::Spikes);
    fx.fireStone1 = effect(s, "FireStoneFlames", &player, Fx::Fire);
    fx.fireStone2 = effect(s, "FireStoneGlow", &player, Fx::Glow);
    fx.swardSplash = effect(s, "ClawSplash", &player, Fx::Blood);
    fx.landParticles = effect(s, "LandingDust", &player, Fx::Dust);
    return fx;
}

// The two special-attack buttons: the button's own label, then the uses left (child 0), the ad
// badge (child 1) and the cool-down overlay (child 2). A press strikes through the event trigger,
// which the button switches off while it cools or has no uses; the click takes the use.
template <class AttackButton>
void special_attack(eng::Scene& s, eng::GameObject& parent, const char* name, const char* text,
                    eng::GameObject& notice, const AttackRig& rig, const char* effect,
                    eng::Ref<eng::Text> AttackButton::*uses_label) {
    eng::Button& b = kit::button(s, name, parent, text);
    eng::GameObject& o = b.game_object();
    eng::Text& uses = label(s, "Uses", o, "");
    image(s, "AdBadge", o, "watch_ad_badge").game_object().set_active(false);
    image(s, "Cooldown", o, "cooldown_overlay").game_object().set_active(false);
    auto& events = o.add_component<eng::EventTrigger>();
    events.pointer_down.push_back({eng::Ref<eng::Behaviour>(&rig.controller), "attack_press", {}});
    events.pointer_down.push_back({eng::Ref<eng::Behaviour>(&rig.attack), "Attack", 1});
    events.pointer_down.push_back({eng::Ref<eng::Behaviour>(&rig.effects), effect, {}});
    events.pointer_up.push_back({eng::Ref<eng::Behaviour>(&rig.controller), "attack_release", {}});
    events.pointer_up.push_back({eng::Ref<eng::Behaviour>(&rig.attack), "Attack", 0});
    auto& attack = o.add_component<AttackButton>();
    attack.button = &o;
    attack.nointernet = &notice;
    attack.*uses_label = &uses;
    wire(b, attack, "Button_Function");
}

void special_attacks(eng::Scene& s, eng::GameObject& root, eng::GameObject& canvas,
                     const AttackRig& rig) {
    eng::GameObject& notice = panel(s, "_specialNoInternet", canvas, false);
    label(s, "Text", notice, "No internet connection");
    special_attack<buttonwaitfrontspikes>(s, root, "FrontSpikes", "Front spikes", notice, rig,
                                          "FrontSpikes", &buttonwaitfrontspikes::spikesText);
    special_attack<buttonwaitstonefire>(s, root, "FireStone", "Fire stone", notice, rig,
                                        "FireStone", &buttonwaitstonefire::stoneText);
}

}  // namespace

void build_openworld(eng::Scene& s) {
    build_openworld_with_population(s, 0);
}

void build_openworld_with_population(eng::Scene& s, int animals) {
    eng::GameObject& manager = s.create("Gamemanager");
    auto& gm = manager.add_component<Gamemanager_open>();

    eng::GameObject& player = world(s, gm, animals);
    auto& controller = *player.get_component<svc::AnimalController>();
    auto& attack_controller = player.add_component<Player_movement_controller_open>();
    attack_controller.animator = player.get_component<eng::Animator>();
    attack_controller.rb = player.get_component<eng::Rigidbody>();
    auto& effects = attack_effects(s, player, attack_controller);

    // The ambient clips take turns while their object is shown; the manager switches it.
    eng::AudioSource& ambient = sound(s, "DifferentSounds", nullptr, "jungle_ambience", 60);
    auto& shuffle = ambient.game_object().add_component<Sounds_shuffel>();
    shuffle.clips = {ambient.clip, eng::make_clip("birds_at_the_water", 35),
                     eng::make_clip("savanna_wind", 45)};
    gm.differentSounds = &ambient.game_object();

    // The player splashes as it runs into a pool.
    auto& splash = player.add_component<waterParticles>();
    player.add_component<eng::AudioSource>();
    splash.waterClip = eng::make_clip("water_splash", 0.8f);
    splash.wParticles.push_back(&effect(s, "WaterSplash", &player, Fx::Splash));

    // The attack sound plays its clip each time its object is shown.
    eng::GameObject& tiger = s.create("TigerSound");
    tiger.set_active(false);
    auto& tiger_source = tiger.add_component<eng::AudioSource>();
    tiger_source.play_on_awake = true;
    gm.tiger_sound = &tiger;
    gm.button_sounds = &sound(s, "ButtonSounds", nullptr, "click", 0.2f);

    eng::GameObject& canvas = s.create("Canvas");
    diagnostic_overlays(s, canvas);

    // HUD
    eng::GameObject& hud = s.create("HUD", &canvas);
    hud.add_component<BannerAdzgameplay>();
    image(s, "CoinIcon", hud, "coin");
    gm.coinText = &label(s, "CoinText", hud, "0");
    gm.playerHealth = &meter(s, "Health", hud);
    eng::GameObject& attack = s.create("AttackButton", &hud);
    attack.add_component<eng::Text>().text = "Attack";
    // The controller takes the press first, so whatever else reacts to it sees the attack playing.
    auto& attack_trigger = attack.add_component<eng::EventTrigger>();
    attack_trigger.pointer_down.push_back(
        {eng::Ref<eng::Behaviour>(&controller), "attack_press", {}});
    attack_trigger.pointer_down.push_back(
        {eng::Ref<eng::Behaviour>(&attack_controller), "Attack", 1});
    attack_trigger.pointer_down.push_back(
        {eng::Ref<eng::Behaviour>(&gm), "Attack_Sounds", eng::make_clip("cheetah_roar", 1.5f)});
    attack_trigger.pointer_up.push_back(
        {eng::Ref<eng::Behaviour>(&controller), "attack_release", {}});
    attack_trigger.pointer_up.push_back(
        {eng::Ref<eng::Behaviour>(&attack_controller), "Attack", 0});
    attack_trigger.pointer_down.push_back({eng::Ref<eng::Behaviour>(&effects), "SwardSpash", {}});
    wire(wire(kit::button(s, "JumpButton", hud, "Jump"), controller, "jump"), effects, "JumpLand");
    special_attacks(s, s.create("SpecialAttacks", &hud), canvas,
                    {controller, attack_controller, effects});
    button(s, "PauseButton", hud, "Pause", gm, {"Pause"});

    eng::GameObject& minimap = s.create("Minimap", &canvas);
    image(s, "Map", minimap, "minimap");
    minimap.add_component<svc::Minimap>();
    gm.minimap = &minimap;

    eng::GameObject& hurt = panel(s, "HurtImage", canvas, false);
    hurt.add_component<eng::Image>().sprite = eng::make_sprite("hurt_flash");
    gm.hurtImage = &hurt;

    eng::GameObject& cash = panel(s, "cashHolder", canvas, false);
    cash.add_component<eng::Image>().sprite = eng::make_sprite("coins_flying");
    gm.cashHolder = &cash;

    // The warning panel: a copy of the meter, the text and the close button.
    eng::GameObject& health_panel = panel(s, "_healthPanel", canvas, false);
    gm.healthPanelslider = &meter(s, "Health", health_panel);
    gm.remainingHealthText = &label(s, "RemainingHealth", health_panel, "");
    button(s, "CloseButton", health_panel, "Continue", gm, {"cross_HealthPanel"});
    gm._healthPanel = &health_panel;

    eng::GameObject& failed = panel(s, "_failedPanel", canvas, false);
    label(s, "Title", failed, "You are dead");
    button(s, "ReviveButton", failed, "Revive (watch an ad)", gm, {"Health_Revive_RewardedVideo"});
    button(s, "RestartButton", failed, "Restart", gm, {"Interstial_AD", "Restart"});
    button(s, "HomeButton", failed, "Home", gm, {"Interstial_AD", "Home"});
    gm._failedPanel = &failed;

    eng::GameObject& paused = panel(s, "_pausedPanel", canvas, false);
    label(s, "Title", paused, "Paused");
    button(s, "ResumeButton", paused, "Resume", gm, {"Resume"});
    button(s, "RestartButton", paused, "Restart", gm, {"Restart"});
    button(s, "HomeButton", paused, "Home", gm, {"Home"});
    gm._pausedPanel = &paused;
    paused.add_component<ShowMediumRectangle>();
    // An interstitial every "ingameadTime" seconds of play.
    s.create("AdTimer").add_component<AdTimer>();

    offer_panels(s, gm, canvas);

    eng::GameObject& nointernet = panel(s, "_nointernet", canvas, false);
    label(s, "Text", nointernet, "No internet connection");
    gm._nointernet = &nointernet;

    // A try-on zone east of the start, out of the way of a walk across the plain, wearing the king
    // coat.
    if (eng::GameObject* zones = s.find("Zones")) {
        offer_zones(s, *zones);
        tryon_zone(s, *zones, on_ground(300, 285), gm.allMaterials[2], *gm.playerSkin, canvas,
                   true);
    }

    kit::dress(canvas, {
                           {"HUD", "Hunt"},
                           {"HUD/CoinIcon", {}, "coin"},
                           // The meter fills as the player is hurt: 0 is full health.
                           {"HUD/Health", "Damage"},
                           {"_healthPanel/Health", "Damage"},
                           {"Minimap", "Minimap"},
                           {"HurtImage", "Hurt", "red flash"},
                           {"cashHolder", "Coins", "coins flying"},
                           {"_healthPanel", "Warning", {}, true},
                           {"_failedPanel", "You are dead", {}, true},
                           {"_pausedPanel", "Paused", {}, true},
                           {"_nointernet", "No internet"},
                       });
}

}  // namespace scenes
