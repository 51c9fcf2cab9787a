#pragma once
// A small menu: the manager with every panel, a coin label, a click sound and `buttons` level
// buttons laid out as the menu scene lays them out (closed, lock shown, both marks hidden).
#include <string>

#include "engine/audio.hpp"
#include "engine/ui.hpp"
#include "game/menu/Loading.hpp"
#include "game/menu/main_manager.hpp"
#include "support/engine_fixture.hpp"

namespace test {

class MenuTest : public EngineTest {
  protected:
    main_manager* mgr = nullptr;
    eng::Text* coins = nullptr;
    eng::Text* percent = nullptr;
    eng::AudioSource* click = nullptr;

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
                mgr->_loading->add_component<Loading>().loadingtext = *percent;
                for (int i = 0; i < buttons; ++i) {
                    eng::GameObject& b = s.create("Level" + std::to_string(i), mgr->_level.get());
                    b.add_component<eng::Button>().interactable = false;
                    s.create("Lock", &b);
                    s.create("Current", &b).set_active(false);
                    s.create("AdUnlock", &b).set_active(false);
                    mgr->all_levels.emplace_back(b);
                }
            },
            "menu " + std::to_string(++loads_));
        frames(1);
    }

    eng::GameObject& level(int i) const { return *mgr->all_levels[static_cast<std::size_t>(i)]; }
    bool open(int i) const { return level(i).get_component<eng::Button>()->interactable; }
    bool mark(int i, int child) const {
        return level(i)
            .transform()
            .child(static_cast<std::size_t>(child))
            ->game_object()
            .active_self();
    }
    int pref(const std::string& key) { return engine.prefs().get_int(key, -999); }

  private:
    int loads_ = 0;
};

}  // namespace test
