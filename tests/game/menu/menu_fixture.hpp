/*
 * Builds a menu in a test scene and gives the tests short ways to read it. MenuTest::load_menu()
 * creates the objects, wires them into a fresh main_manager, lets CharacterPanel::build() add the
 * character and rating parts, and then runs one frame so that the menu starts with its references
 * set. build() takes the creating function as a parameter, so tests that add a menu to an already
 * running engine can share it. The pointers kept here belong to the latest load and are replaced
 * by the next one.
 */
#pragma once
// A small menu: the manager with every panel, a coin label, a click sound, `buttons` level
// buttons laid out as the menu scene lays them out (closed, lock shown, both marks hidden), the
// character panel with six skins and the five rate-us stars.
#include <functional>
#include <string>
#include <vector>

#include "engine/animation.hpp"
#include "engine/audio.hpp"
#include "engine/rendering.hpp"
#include "engine/ui.hpp"
#include "game/menu/Loading.hpp"
#include "game/menu/main_manager.hpp"
#include "support/engine_fixture.hpp"

namespace test {

// The character panel's objects, made by `create` (a scene's or the running engine's) and handed
// to the manager; the lock overlay and both buttons start hidden, as the panel opens on skin 0.
struct CharacterPanel {
    // These point at components owned by the created objects, so they are good only while those
    // objects exist.
    eng::Renderer* skin = nullptr;
    eng::Text* price = nullptr;
    eng::Animation* pose = nullptr;
    eng::AudioSource* growl = nullptr;

    using Create = std::function<eng::GameObject&(std::string, eng::GameObject*)>;
    // The lists are appended to, not replaced, so the manager passed in must be new: a second call
    // would leave twelve materials and ten stars.
    static CharacterPanel build(const Create& create, main_manager& m) {
        CharacterPanel p;
        auto hidden = [&](const char* name, eng::GameObject* parent = nullptr) {
            eng::GameObject& o = create(name, parent);
            o.set_active(false);
            return eng::Ref<eng::GameObject>(o);
        };
        // The preview, the skeleton and the effects are children of this holder, so they stay out
        // of sight until it is activated, whatever their own flags say.
        m.playerHolder = hidden("PlayerHolder");
        m.player = create("Preview", m.playerHolder.get());
        p.skin = &m.player->add_component<eng::Renderer>();
        m.playerSkin = *p.skin;
        m.playerSelectionEnv = hidden("Env");
        eng::GameObject& skeleton = create("Skeleton", m.playerHolder.get());
        p.pose = &skeleton.add_component<eng::Animation>();
        p.pose->clip = eng::make_animation_clip("pose", 1);
        p.growl = &skeleton.add_component<eng::AudioSource>();
        p.growl->clip = eng::make_clip("growl", 1);
        m.cheetahSkelten = skeleton;
        // The three lists run in parallel: index i has to mean the same skin in materials, effects
        // and details panels.
        for (int i = 0; i < main_manager::kSkinCount; ++i) {
            const std::string n = std::to_string(i);
            m.totalMaterials.push_back(eng::make_material("skin" + n));
            // The temporary string behind c_str() lives until the call returns, and create() takes
            // its own std::string from it.
            m.allParticles.push_back(hidden(("Effect" + n).c_str(), m.playerHolder.get()));
            m.specifications.push_back(hidden(("Spec" + n).c_str()));
        }
        m.lockedSprite = hidden("Locked");
        m.buyButton = hidden("Buy");
        m.tryforFreebutton = hidden("TryForFree");
        p.price = &create("Price", nullptr).add_component<eng::Text>();
        m.priceTag = *p.price;
        m.noMoneyImage = hidden("NoMoney");
        m.blur = hidden("Blur");
        m.congratulationImage = hidden("Congratulations");
        // Names run from 1 to 5 but list positions from 0 to 4, so star n sits at index n - 1.
        for (int i = 1; i <= 5; ++i) {
            eng::GameObject& star = create("Star" + std::to_string(i), nullptr);
            // Opaque black is the unlit colour that RatingTest::stars() prints as a dot.
            star.add_component<eng::Image>().color = {0, 0, 0, 1};
            m.button_image.emplace_back(star);
        }
        // No listener is attached here; the rating test clicks this button and depends on the one
        // the menu adds itself.
        m.rateus_button = create("Submit", nullptr).add_component<eng::Button>();
        m.rateus = "https://example.com/rate";
        m.privacy = "https://example.com/privacy";
        m.moreapps = "https://example.com/more";
        return p;
    }
};

class MenuTest : public EngineTest {
  protected:
    main_manager* mgr = nullptr;
    eng::Text* coins = nullptr;
    eng::Text* percent = nullptr;
    eng::AudioSource* click = nullptr;
    CharacterPanel chars;

    // Fewer buttons than kLevelCount give a menu whose level list is shorter than the progress it
    // may have stored.
    void load_menu(int buttons = main_manager::kLevelCount) {
        load(
            [this, buttons](eng::Scene& s) {
                mgr = &s.create("manager").add_component<main_manager>();
                click = &s.create("click").add_component<eng::AudioSource>();
                click->clip = eng::make_clip("click", 0.25f);
                mgr->button_sound = click;
                coins = &s.create("coins").add_component<eng::Text>();
                mgr->cointext = *coins;
                eng::GameObject& canvas = s.create("Canvas");
                // The order of these calls is the order of the Canvas children, which
                // MenuFlowTest::shown() prints. Moving a panel changes the strings expected there.
                auto panel = [&](const char* name, bool shown) {
                    eng::GameObject& p = s.create(name, &canvas);
                    p.set_active(shown);
                    return eng::Ref<eng::GameObject>(p);
                };
                mgr->_main = panel("_main", true);
                mgr->_weatherSelection = panel("_weatherSelection", false);
                mgr->_diffcultySelection = panel("_diffcultySelection", false);
                mgr->_level = panel("_level", false);
                mgr->_exit = panel("_exit", false);
                mgr->_rateus = panel("_rateus", false);
                mgr->_modes = panel("_modes", false);
                mgr->_playerSelection = panel("_playerSelection", false);
                mgr->_noInternet = panel("_noInternet", false);
                mgr->_loading = panel("_loading", false);
                percent = &s.create("Percent", mgr->_loading.get()).add_component<eng::Text>();
                // The panel is hidden at load, so the loading count does not begin until something
                // shows it.
                mgr->_loading->add_component<Loading>().loadingtext = *percent;
                for (int i = 0; i < buttons; ++i) {
                    eng::GameObject& b = s.create("Level" + std::to_string(i), mgr->_level.get());
                    b.add_component<eng::Button>().interactable = false;
                    // mark() finds these three children by position, so they must stay in this
                    // order and come before any child added later.
                    s.create("Lock", &b);
                    s.create("Current", &b).set_active(false);
                    s.create("AdUnlock", &b).set_active(false);
                    mgr->all_levels.emplace_back(b);
                }
                chars = CharacterPanel::build(
                    [&s](std::string name, eng::GameObject* parent) -> eng::GameObject& {
                        return s.create(std::move(name), parent);
                    },
                    *mgr);
            },
            "menu " + std::to_string(++loads_));
        frames(1);
    }

    eng::GameObject& level(int i) const { return *mgr->all_levels[static_cast<std::size_t>(i)]; }
    bool open(int i) const { return level(i).get_component<eng::Button>()->interactable; }
    // Reads the child's own flag, not its visibility on screen, so the marks can be checked while
    // the level panel is hidden.
    bool mark(int i, int child) const {
        return level(i)
            .transform()
            .child(static_cast<std::size_t>(child))
            ->game_object()
            .active_self();
    }
    // A missing key gives -999, a value no test expects, so it cannot pass for a stored 0.
    int pref(const std::string& key) { return engine.prefs().get_int(key, -999); }

  private:
    // Raised before use, so the first scene is "menu 1", the name the flow tests expect, and
    // repeated loads get different names.
    int loads_ = 0;
};

}  // namespace test
