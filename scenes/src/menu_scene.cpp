// The main menu: the panel chain from the main panel to the choice of mode and level, the level
// buttons, the loading panel, and the character, rate-us and exit panels.
#include <string>

#include "engine/animation.hpp"
#include "engine/audio.hpp"
#include "engine/rendering.hpp"
#include "game/ads/AdDisplay.hpp"
#include "game/ads/RewardedVideoAdz.hpp"
#include "game/menu/Loading.hpp"
#include "game/menu/freecash.hpp"
#include "game/menu/main_manager.hpp"
#include "game/menu/selectionRotaion.hpp"
#include "kit.hpp"
#include "scenes/scenes.hpp"

namespace scenes {

namespace {

using namespace kit;

// Switches off the whole object that carries the component, so its children and its other
// components go with it.
void hide(eng::Component& c) {
    c.game_object().set_active(false);
}

// Wraps a panel as the argument of a Back binding, which tells the manager's one Back method where
// this particular button returns to.
eng::Arg panel_arg(eng::GameObject& panel) {
    return eng::Ref<eng::GameObject>(panel);
}

// A panel whose buttons all lead one step on, with a way back to `back`.
eng::GameObject& choice_panel(eng::Scene& s, const char* name, eng::GameObject& canvas,
                              const char* title, std::initializer_list<const char*> choices,
                              main_manager& mgr, const char* method, eng::GameObject& back) {
    eng::GameObject& p = panel(s, name, canvas, false);
    label(s, "Title", p, title);
    // Each choice string is both the object's name and its label. All of them call the same method
    // without an argument, so Sunny, Rainy and Foggy lead to the same next step.
    for (const char* c : choices) wire(button(s, c, p, c), mgr, method);
    wire(button(s, "BackButton", p, "Back"), mgr, "Back", panel_arg(back));
    return p;
}

// Ten level buttons, closed until the manager opens them. Children in the order the manager
// reads them: the lock, the current-level mark and the mark of a level an ad can open.
void level_buttons(eng::Scene& s, eng::GameObject& p, main_manager& mgr) {
    // Names and arguments count from 0 while the label counts from 1: the object Level0 reads
    // "Level 1" and passes 0 to load_level.
    for (int i = 0; i < main_manager::kLevelCount; ++i) {
        eng::Button& b =
            button(s, "Level" + std::to_string(i), p, "Level " + std::to_string(i + 1));
        b.interactable = false;
        wire(b, mgr, "load_level", i);
        eng::GameObject& o = b.game_object();
        // The button's own label is a component on the button, not a child, so the lock is child
        // 0, Current is child 1 and AdUnlock is child 2. Anything created under the button before
        // these would shift those places. Only the lock starts visible, matching the button that
        // cannot be pressed yet.
        image(s, "Lock", o, "lock");
        hide(image(s, "Current", o, "current_level"));
        eng::Image& next = image(s, "AdUnlock", o, "watch_ad");
        next.game_object().add_component<eng::Text>().text = "Watch an ad to open";
        hide(next);
        // Appended in loop order, so a button's place in all_levels equals the number it passes to
        // load_level.
        mgr.all_levels.emplace_back(o);
    }
}

// The character panel and the preview it shows. The lock overlay and the buy and try buttons
// start hidden, since the panel opens on the free skin.
void character_panel(eng::Scene& s, eng::GameObject& p, eng::GameObject& main_panel,
                     main_manager& mgr) {
    // The preview stands in the world, not on the canvas, turning on its holder.
    eng::GameObject& holder = s.create("PlayerHolder");
    holder.add_component<selectionRotaion>();
    eng::GameObject& model = s.create("Player", &holder);
    auto& skin = model.add_component<eng::Renderer>();
    // The list's order is the skin order, so its front is skin 0, the one the preview wears when
    // the panel first opens.
    mgr.totalMaterials = skin_materials();
    skin.set_shared_material(mgr.totalMaterials.front());
    eng::GameObject& skeleton = s.create("CheetahSkeleton", &holder);
    skeleton.add_component<eng::Animation>().clip = eng::make_animation_clip("cheetah_pose", 1.5f);
    skeleton.add_component<eng::AudioSource>().clip = eng::make_clip("cheetah_growl", 1.2f);
    eng::GameObject& effects = s.create("Effects", &holder);
    // The model, skeleton and effects are children of the holder, so this one switch hides the
    // whole preview. The environment below is a separate root object and needs a switch of its
    // own.
    holder.set_active(false);
    eng::GameObject& env = s.create("PlayerSelectionEnv");
    env.set_active(false);

    label(s, "Title", p, "Choose your cheetah");
    eng::GameObject& skins = s.create("Skins", &p);
    eng::GameObject& specs = s.create("Specifications", &p);
    // One index ties three things together: the number a skin button passes, the entry in
    // specifications and the entry in allParticles. Skin 2's button passes 2, and its details and
    // effect both sit at place 2, so the three must be filled in the same order.
    for (int i = 0; i < main_manager::kSkinCount; ++i) {
        const std::string n = std::to_string(i);
        wire(button(s, "Skin" + n, skins, "Skin " + std::to_string(i + 1)), mgr,
             "ShowCharacter_ForButton", i);
        eng::Text& spec =
            label(s, "Spec" + n, specs, "Skin " + std::to_string(i + 1) + ": speed and strength");
        // The panel opens on skin 0 with its own details panel and effect shown.
        if (i != 0) hide(spec);
        mgr.specifications.emplace_back(spec.game_object());
        // The effects hang under the world preview rather than the panel. Effect 0 is active in
        // itself but stays unseen until the holder is switched on.
        mgr.allParticles.emplace_back(panel(s, "Effect" + n, effects, i == 0));
    }
    wire(button(s, "PreviousButton", p, "<"), mgr, "PeriviousCharacter");
    wire(button(s, "NextButton", p, ">"), mgr, "NextCharacter");
    wire(button(s, "SelectButton", p, "Select"), mgr, "ONSelectButton");
    eng::Text& price = label(s, "PriceTag", p, "");
    eng::Image& locked = image(s, "Locked", p, "lock");
    hide(locked);
    // wire hands back the button it was given, so the same button can be hidden here and passed to
    // the manager further down.
    eng::Button& buy = wire(button(s, "BuyButton", p, "Buy"), mgr, "BuyButton");
    hide(buy);
    eng::Button& try_free =
        wire(button(s, "TryForFreeButton", p, "Try for free"), mgr, "TryForFreeButtonRewarded");
    hide(try_free);
    wire(button(s, "ContinueButton", p, "Continue"), mgr, "Continue_Button");
    wire(button(s, "BackButton", p, "Back"), mgr, "Back", panel_arg(main_panel));

    // The notices stay up until their own close buttons, which take the backdrop with them.
    eng::Image& blur = image(s, "Blur", p, "blur");
    hide(blur);
    eng::GameObject& no_money = panel(s, "NoMoney", p, false);
    label(s, "Message", no_money, "Not enough coins");
    // This button calls the freecash component placed on the notice itself, not the manager,
    // unlike the free coins button of the main panel.
    wire(button(s, "FreeCoinsButton", no_money, "Watch an ad for 100 coins"),
         no_money.add_component<freecash>(), "ShowRewardedCoins");
    hides(button(s, "OkButton", no_money, "OK"), {&no_money, &blur.game_object()});
    eng::GameObject& congrats = panel(s, "Congratulations", p, false);
    label(s, "Message", congrats, "New cheetah unlocked!");
    // Both notices share the one blur, so each OK button has to list it beside its own notice.
    hides(button(s, "OkButton", congrats, "OK"), {&congrats, &blur.game_object()});

    // player and playerSkin refer to the same preview object, the first as the object and the
    // second as its renderer.
    mgr.player = model;
    mgr.playerSkin = skin;
    mgr.lockedSprite = locked.game_object();
    mgr.buyButton = buy.game_object();
    mgr.priceTag = price;
    mgr.noMoneyImage = no_money;
    mgr.blur = blur.game_object();
    mgr.congratulationImage = congrats;
    mgr.playerSelectionEnv = env;
    mgr.playerHolder = holder;
    mgr.tryforFreebutton = try_free.game_object();
    mgr.cheetahSkelten = skeleton;
}

// Five stars, all dark until the player picks a rating, and the submit and close buttons. The
// manager listens to the submit button itself.
void rate_panel(eng::Scene& s, eng::GameObject& p, main_manager& mgr) {
    label(s, "Title", p, "Enjoying the game? Rate us!");
    // Counting starts at 1 so that the argument is the rating itself. The list still counts from
    // 0: star 3 passes 3 and sits at place 2 of button_image.
    for (int i = 1; i <= 5; ++i) {
        eng::Button& b =
            wire(button(s, "Star" + std::to_string(i), p, ""), mgr, "OnStarButtonClick", i);
        eng::GameObject& star = b.game_object();
        auto& img = star.add_component<eng::Image>();
        img.sprite = eng::make_sprite("star");
        img.color = {0, 0, 0, 1};
        mgr.button_image.emplace_back(star);
    }
    mgr.rateus_button = button(s, "SubmitButton", p, "Submit");
    wire(button(s, "CloseButton", p, "Close"), mgr, "RateBack");
}

// Other games of the studio, each button passing its own page.
struct CrossPromotion {
    // The name of the button's object in the scene; the player reads label instead, and url is
    // what the click passes on.
    const char* name;
    const char* label;
    const char* url;
};
constexpr CrossPromotion kCrossPromotions[] = {
    {"LionFamilyButton", "Lion Family", "https://cheetah-family.example/games/lion-family"},
    {"WolfFamilyButton", "Wolf Family", "https://cheetah-family.example/games/wolf-family"},
};

}  // namespace

// The order of building matters. The manager comes first because nearly every button is bound to
// it, and a panel comes before the panels whose Back button returns to it. The dressing comes
// after all panels because it looks them up by path.
void build_menu(eng::Scene& s) {
    eng::GameObject& manager = s.create("MenuManager");
    auto& mgr = manager.add_component<main_manager>();
    mgr.privacy = "https://cheetah-family.example/privacy";
    mgr.moreapps = "https://cheetah-family.example/games";
    mgr.rateus = "https://cheetah-family.example/rate";
    // Kept under the manager, outside the canvas, so switching a panel off does not switch the
    // click sound off with it.
    auto& click = s.create("ClickSound", &manager).add_component<eng::AudioSource>();
    click.clip = eng::make_clip("click", 0.1f);
    mgr.button_sound = click;

    eng::GameObject& canvas = s.create("Canvas");
    diagnostic_overlays(s, canvas);
    eng::GameObject& coins = s.create("CoinBar", &canvas);
    image(s, "Icon", coins, "coin");
    mgr.cointext = label(s, "CoinText", coins, "0");

    // Panels later in the list draw over earlier ones: the loading panel covers the mode panel,
    // the exit, rate-us and no-internet panels cover everything.
    eng::GameObject& main_panel = panel(s, "_main", canvas, true);
    // Placed on the panel itself, so the component is active only while the main panel is shown.
    main_panel.add_component<BannerAdz>();
    label(s, "Title", main_panel, "Cheetah Family");
    wire(button(s, "PlayButton", main_panel, "Play"), mgr, "modeselection");
    wire(button(s, "CharacterButton", main_panel, "Cheetahs"), mgr, "player_Selection");
    wire(button(s, "FreeCoinsButton", main_panel, "Free coins"), mgr, "ShowRewardedCoins");
    // Kept in a variable because the rate-us panel does not exist yet. The click gets its second
    // action, opening that panel, once the panel is built; the binding here only calls the sound
    // method.
    eng::Button& rate_us =
        wire(button(s, "RateUsButton", main_panel, "Rate us"), mgr, "Button_Sound_Play");
    wire(button(s, "PrivacyButton", main_panel, "Privacy policy"), mgr, "Privacy_policy");
    wire(button(s, "MoreAppsButton", main_panel, "More games"), mgr, "More_Apps");
    for (const CrossPromotion& c : kCrossPromotions)
        wire(button(s, c.name, main_panel, c.label), mgr, "cross_promotion_games",
             std::string(c.url));
    wire(button(s, "ExitButton", main_panel, "Exit"), mgr, "Exit");

    // Going back runs from levels to modes, difficulty, weather and the main panel. Each step
    // takes the previous panel by reference, so a new step must be built between its neighbours
    // and the later one's Back target changed to it.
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
    // This button bypasses the manager: the offer sits on the button's own object and receives the
    // click, with RewardType telling it what the ad is for.
    eng::Button& unlock = button(s, "NextLevelButton", levels, "Next level (watch an ad)");
    auto& unlock_offer = unlock.game_object().add_component<RewardedVideoAdz>();
    unlock_offer.RewardType = "Level";
    wire(unlock, unlock_offer, "ShowRewarded");
    wire(button(s, "BackButton", levels, "Back"), mgr, "Back", panel_arg(modes));

    eng::GameObject& characters = panel(s, "_playerSelection", canvas, false);
    character_panel(s, characters, main_panel, mgr);

    eng::GameObject& rate = panel(s, "_rateus", canvas, false);
    rate_panel(s, rate, mgr);
    shows(rate_us, rate);

    eng::GameObject& loading = panel(s, "_loading", canvas, false);
    label(s, "Title", loading, "Loading");
    // The percentage label is a child of the panel that carries the Loading component, so both are
    // switched on and off together.
    loading.add_component<Loading>().loadingtext = label(s, "Percent", loading, "");

    eng::GameObject& exit = panel(s, "_exit", canvas, false);
    label(s, "Message", exit, "Do you really want to leave?");
    exit.add_component<ShowMediumRectangle>();
    wire(button(s, "YesButton", exit, "Yes"), mgr, "yes");
    wire(button(s, "NoButton", exit, "No"), mgr, "no");

    eng::GameObject& no_internet = panel(s, "_noInternet", canvas, false);
    label(s, "Message", no_internet, "No internet connection");

    // Paths are relative to the canvas and have to match the object names above: dress throws a
    // logic_error for one it cannot find, so renaming a panel means changing its entry here too.
    // The fields are path, title, description and backdrop. The two notices have neither title nor
    // description, so they get no caption, only an image that blocks the pointer. The no-internet
    // panel has no backdrop, so this step does not make it block what lies under it.
    dress(canvas, {
                      {"CoinBar", "Coins"},
                      {"CoinBar/Icon", {}, "coin"},
                      {"_main", "Main menu"},
                      {"_weatherSelection", "Weather"},
                      {"_diffcultySelection", "Difficulty"},
                      {"_modes", "Mode"},
                      {"_level", "Levels"},
                      {"_playerSelection", "Cheetahs"},
                      {"_playerSelection/NoMoney", {}, {}, true},
                      {"_playerSelection/Congratulations", {}, {}, true},
                      {"_rateus", "Rate us", {}, true},
                      {"_loading", "Loading", {}, true},
                      {"_exit", "Exit", {}, true},
                      {"_noInternet", "No internet"},
                  });

    // These references are separate from the paths given to dress, so a new panel the manager must
    // switch needs an assignment here as well as any entry there.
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
