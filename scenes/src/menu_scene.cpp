// The main menu: the panel chain from the main panel to the choice of mode and level, the level
// buttons, the loading panel, and the character, rate-us and exit panels.
#include <string>

#include "engine/audio.hpp"
#include "game/menu/Loading.hpp"
#include "game/menu/main_manager.hpp"
#include "kit.hpp"
#include "scenes/scenes.hpp"

namespace scenes {

namespace {

using namespace kit;

void hide(eng::Component& c) {
    c.game_object().set_active(false);
}

eng::Arg panel_arg(eng::GameObject& panel) {
    return eng::Ref<eng::GameObject>(panel);
}

// A panel whose buttons all lead one step on, with a way back to `back`.
eng::GameObject& choice_panel(eng::Scene& s, const char* name, eng::GameObject& canvas,
                              const char* title, std::initializer_list<const char*> choices,
                              main_manager& mgr, const char* method, eng::GameObject& back) {
    eng::GameObject& p = panel(s, name, canvas, false);
    label(s, "Title", p, title);
    for (const char* c : choices) wire(button(s, c, p, c), mgr, method);
    wire(button(s, "BackButton", p, "Back"), mgr, "Back", panel_arg(back));
    return p;
}

// Ten level buttons, closed until the manager opens them. Children in the order the manager
// reads them: the lock, the current-level mark and the mark of a level an ad can open.
void level_buttons(eng::Scene& s, eng::GameObject& p, main_manager& mgr) {
    for (int i = 0; i < main_manager::kLevelCount; ++i) {
        eng::Button& b =
            button(s, "Level" + std::to_string(i), p, "Level " + std::to_string(i + 1));
        b.interactable = false;
        wire(b, mgr, "load_level", i);
        eng::GameObject& o = b.game_object();
        image(s, "Lock", o, "lock");
        hide(image(s, "Current", o, "current_level"));
        eng::Image& next = image(s, "AdUnlock", o, "watch_ad");
        next.game_object().add_component<eng::Text>().text = "Watch an ad to open";
        hide(next);
        mgr.all_levels.emplace_back(o);
    }
}

// The character panel and the preview it shows. Their behaviour comes later; the lock overlay
// and the buy and try buttons start hidden, since the panel opens on the free skin.
void character_panel(eng::Scene& s, eng::GameObject& p, eng::GameObject& main_panel,
                     main_manager& mgr) {
    // The preview stands in the world, not on the canvas.
    eng::GameObject& holder = s.create("PlayerHolder");
    s.create("Player", &holder);
    s.create("CheetahSkeleton", &holder).add_component<eng::AudioSource>();
    eng::GameObject& effects = s.create("Effects", &holder);
    holder.set_active(false);
    s.create("PlayerSelectionEnv").set_active(false);

    label(s, "Title", p, "Choose your cheetah");
    eng::GameObject& skins = s.create("Skins", &p);
    eng::GameObject& specs = s.create("Specifications", &p);
    for (int i = 0; i < main_manager::kSkinCount; ++i) {
        const std::string n = std::to_string(i);
        button(s, "Skin" + n, skins, "Skin " + std::to_string(i + 1));
        hide(label(s, "Spec" + n, specs, "Skin " + std::to_string(i + 1) + ": speed and strength"));
        panel(s, "Effect" + n, effects, false);
    }
    button(s, "PreviousButton", p, "<");
    button(s, "NextButton", p, ">");
    button(s, "SelectButton", p, "Select");
    label(s, "PriceTag", p, "");
    hide(image(s, "Locked", p, "lock"));
    hide(button(s, "BuyButton", p, "Buy"));
    hide(button(s, "TryForFreeButton", p, "Try for free"));
    wire(button(s, "ContinueButton", p, "Continue"), mgr, "Continue_Button");
    wire(button(s, "BackButton", p, "Back"), mgr, "Back", panel_arg(main_panel));
    hide(image(s, "Blur", p, "blur"));
    eng::GameObject& no_money = panel(s, "NoMoney", p, false);
    label(s, "Message", no_money, "Not enough coins");
    button(s, "OkButton", no_money, "OK");
    eng::GameObject& congrats = panel(s, "Congratulations", p, false);
    label(s, "Message", congrats, "New cheetah unlocked!");
    button(s, "OkButton", congrats, "OK");
}

// Five stars, all dark until the player picks a rating, and the submit and close buttons.
void rate_panel(eng::Scene& s, eng::GameObject& p, main_manager& mgr) {
    label(s, "Title", p, "Enjoying the game? Rate us!");
    for (int i = 1; i <= 5; ++i) {
        eng::GameObject& star = button(s, "Star" + std::to_string(i), p, "").game_object();
        auto& img = star.add_component<eng::Image>();
        img.sprite = eng::make_sprite("star");
        img.color = {0, 0, 0, 1};
        mgr.button_image.emplace_back(star);
    }
    mgr.rateus_button = button(s, "SubmitButton", p, "Submit");
    button(s, "CloseButton", p, "Close");
}

}  // namespace

void build_menu(eng::Scene& s) {
    eng::GameObject& manager = s.create("MenuManager");
    auto& mgr = manager.add_component<main_manager>();
    mgr.privacy = "https://cheetah-family.example/privacy";
    mgr.moreapps = "https://cheetah-family.example/games";
    mgr.rateus = "https://cheetah-family.example/rate";
    auto& click = s.create("ClickSound", &manager).add_component<eng::AudioSource>();
    click.clip = eng::make_clip("click", 0.1f);
    mgr.button_sound = click;

    eng::GameObject& canvas = s.create("Canvas");
    eng::GameObject& coins = s.create("CoinBar", &canvas);
    image(s, "Icon", coins, "coin");
    mgr.cointext = label(s, "CoinText", coins, "0");

    // Panels later in the list draw over earlier ones: the loading panel covers the mode panel,
    // the exit, rate-us and no-internet panels cover everything.
    eng::GameObject& main_panel = panel(s, "_main", canvas, true);
    label(s, "Title", main_panel, "Cheetah Family");
    wire(button(s, "PlayButton", main_panel, "Play"), mgr, "modeselection");
    button(s, "CharacterButton", main_panel, "Cheetahs");
    button(s, "FreeCoinsButton", main_panel, "Free coins");
    button(s, "RateUsButton", main_panel, "Rate us");
    button(s, "PrivacyButton", main_panel, "Privacy policy");
    button(s, "MoreAppsButton", main_panel, "More games");
    wire(button(s, "ExitButton", main_panel, "Exit"), mgr, "Exit");

    eng::GameObject& weather =
        choice_panel(s, "_weatherSelection", canvas, "Choose the weather",
                     {"Sunny", "Rainy", "Foggy"}, mgr, "WeatherSelection", main_panel);
    eng::GameObject& difficulty =
        choice_panel(s, "_diffcultySelection", canvas, "Choose the difficulty",
                     {"Easy", "Normal", "Hard"}, mgr, "DiffcultySelection", weather);

    eng::GameObject& modes = panel(s, "_modes", canvas, false);
    label(s, "Title", modes, "Choose a mode");
    wire(button(s, "StoryButton", modes, "Story"), mgr, "family_mode");
    wire(button(s, "OpenWorldButton", modes, "Open world"), mgr, "wolf_test");
    wire(button(s, "BackButton", modes, "Back"), mgr, "Back", panel_arg(difficulty));

    eng::GameObject& levels = panel(s, "_level", canvas, false);
    label(s, "Title", levels, "Choose a level");
    level_buttons(s, levels, mgr);
    wire(button(s, "BackButton", levels, "Back"), mgr, "Back", panel_arg(modes));

    eng::GameObject& characters = panel(s, "_playerSelection", canvas, false);
    character_panel(s, characters, main_panel, mgr);

    eng::GameObject& rate = panel(s, "_rateus", canvas, false);
    rate_panel(s, rate, mgr);

    eng::GameObject& loading = panel(s, "_loading", canvas, false);
    label(s, "Title", loading, "Loading");
    loading.add_component<Loading>().loadingtext = label(s, "Percent", loading, "");

    eng::GameObject& exit = panel(s, "_exit", canvas, false);
    label(s, "Message", exit, "Do you really want to leave?");
    wire(button(s, "YesButton", exit, "Yes"), mgr, "yes");
    wire(button(s, "NoButton", exit, "No"), mgr, "no");

    eng::GameObject& no_internet = panel(s, "_noInternet", canvas, false);
    label(s, "Message", no_internet, "No internet connection");

    mgr._main = main_panel;
    mgr._weatherSelection = weather;
    mgr._diffcultySelection = difficulty;
    mgr._level = levels;
    mgr._exit = exit;
    mgr._rateus = rate;
    mgr._modes = modes;
    mgr._playerSelection = characters;
    mgr._noInternet = no_internet;
    mgr._loading = loading;
}

}  // namespace scenes
