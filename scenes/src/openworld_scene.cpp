// The open world: a large stony terrain with rocks and water, the player, the HUD with the coin
// label, the damage meter, the attack and pause buttons, the manager's panels (all hidden at load),
// the hurt flash, the minimap, the coin image the animals show while they pay, and the sounds.
// "Animals" and "Zones" are the roots the prey, wanderers, attackers and offer zones go under.
#include <string>

#include "engine/audio.hpp"
#include "engine/engine.hpp"
#include "engine/ui.hpp"
#include "game/openworld/Gamemanager_open.hpp"
#include "kit.hpp"
#include "scenes/scenes.hpp"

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

eng::AudioSource& sound(eng::Scene& s, std::string name, eng::GameObject* parent, const char* clip,
                        float length) {
    auto& a = s.create(std::move(name), parent).add_component<eng::AudioSource>();
    a.clip = eng::make_clip(clip, length);
    return a;
}

void world(eng::Scene& s, Gamemanager_open& gm) {
    eng::GameObject& terrain = s.create("Terrain");
    terrain.set_tag("Stone");

    eng::GameObject& rocks = s.create("Rocks");
    const eng::Vec3 rock_spots[] = {{140, 0, 210}, {260, 0, 120}, {330, 0, 300}, {90, 0, 380}};
    for (int i = 0; i < 4; ++i)
        s.create("Rock" + std::to_string(i), &rocks).transform().set_position(rock_spots[i]);

    eng::GameObject& waters = s.create("Water");
    const eng::Vec3 pools[] = {{200, 0, 260}, {380, 0, 150}};
    for (int i = 0; i < 2; ++i) {
        eng::GameObject& w = s.create("Pool" + std::to_string(i), &waters);
        w.set_tag("water");
        w.transform().set_position(pools[i]);
    }

    eng::GameObject& player = s.create("Player");
    player.set_tag("Animal");
    player.transform().set_position({250, 0, 250});
    auto& body = s.create("Body", &player).add_component<eng::Renderer>();
    gm.allMaterials = skin_materials();
    body.set_shared_material(gm.allMaterials[0]);
    gm.playerSkin = &body;

    s.create("Animals");
    s.create("Zones");
}

}  // namespace

void build_openworld(eng::Scene& s) {
    eng::GameObject& manager = s.create("Gamemanager");
    auto& gm = manager.add_component<Gamemanager_open>();

    world(s, gm);

    // The ambient sounds play while their object is shown; the manager switches it.
    eng::AudioSource& ambient = sound(s, "DifferentSounds", nullptr, "jungle_ambience", 60);
    ambient.loop = true;
    ambient.play_on_awake = true;
    gm.differentSounds = &ambient.game_object();

    // The attack sound plays its clip each time its object is shown.
    eng::GameObject& tiger = s.create("TigerSound");
    tiger.set_active(false);
    auto& tiger_source = tiger.add_component<eng::AudioSource>();
    tiger_source.play_on_awake = true;
    gm.tiger_sound = &tiger;
    gm.button_sounds = &sound(s, "ButtonSounds", nullptr, "click", 0.2f);

    eng::GameObject& canvas = s.create("Canvas");

    // HUD
    eng::GameObject& hud = s.create("HUD", &canvas);
    image(s, "CoinIcon", hud, "coin");
    gm.coinText = &label(s, "CoinText", hud, "0");
    gm.playerHealth = &meter(s, "Health", hud);
    eng::GameObject& attack = s.create("AttackButton", &hud);
    attack.add_component<eng::Text>().text = "Attack";
    auto& attack_trigger = attack.add_component<eng::EventTrigger>();
    attack_trigger.pointer_down.push_back(
        {eng::Ref<eng::Behaviour>(&gm), "Attack_Sounds", eng::make_clip("cheetah_roar", 1.5f)});
    s.create("SpecialAttacks", &hud);
    button(s, "PauseButton", hud, "Pause", gm, {"Pause"});

    eng::GameObject& minimap = s.create("Minimap", &canvas);
    image(s, "Map", minimap, "minimap");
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

    // The offer panels; their buttons come with the offers.
    gm._modePanel = &panel(s, "_modePanel", canvas, false);
    gm._pileofGold = &panel(s, "_pileofGold", canvas, false);
    gm._freeAttackes = &panel(s, "_freeAttackes", canvas, false);

    eng::GameObject& nointernet = panel(s, "_nointernet", canvas, false);
    label(s, "Text", nointernet, "No internet connection");
    gm._nointernet = &nointernet;
}

}  // namespace scenes
