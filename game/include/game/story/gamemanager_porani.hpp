#pragma once
// The story scene's level manager: shows the stored level, sets it up from its row of the level
// table, runs its clock and damage meter, and ends it in the win or the fail panel.
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio.hpp"
#include "engine/engine.hpp"
#include "engine/rendering.hpp"
#include "engine/routine.hpp"
#include "engine/ui.hpp"
#include "game/ads/Ads_Manager.hpp"

class cutscenemanager_gamemanager;
class sheep_controller_3;
class sheep_controller_8;
class cattle_controller;
class cattle_controller_2;
class horse_mover;
class pig_controller;
class rinocontroller;
class Random_Runner_General;

class gamemanager_porani : public eng::Behaviour {
  public:
    static constexpr int kLevelCount = 10;

    static inline eng::Ref<gamemanager_porani> instance;

    eng::Ref<Ads_Manager> mediation;
    eng::Ref<eng::GameObject> _nointernet;
    // The animals the attack button reaches, gathered by AnimalForAttacks.
    std::vector<eng::Ref<::sheep_controller_3>> sheep_controller_3;
    std::vector<eng::Ref<::sheep_controller_8>> sheep_controller_8;
    std::vector<eng::Ref<::cattle_controller>> cattle_controller;
    std::vector<eng::Ref<::cattle_controller_2>> cattle_controller_2;
    std::vector<eng::Ref<::horse_mover>> horse_mover;
    std::vector<eng::Ref<::pig_controller>> pig_controller;
    std::vector<eng::Ref<::rinocontroller>> rinocontroller;
    std::vector<eng::Ref<::Random_Runner_General>> Random_Runner_General;
    bool level3 = false;
    bool level6 = false;
    bool time = false;
    bool health = false;
    bool snowTex = true;
    eng::Ref<eng::Text> coinText;
    eng::Ref<eng::Text> coinTextWinPanel;
    int checkpoints_count = 0;
    float startTime = 0;
    float leveltime = 0;
    eng::Ref<cutscenemanager_gamemanager> cutscene_script;
    eng::Ref<eng::GameObject> player;
    eng::Ref<eng::GameObject> winParticles;
    eng::Ref<eng::Text> age_text;
    eng::Ref<eng::Text> agecutsceneText;
    eng::Ref<eng::Text> timetext;
    eng::Ref<eng::GameObject> minimap;
    eng::Ref<eng::Slider> player_Health;
    eng::Ref<eng::GameObject> health_Icon;
    eng::Ref<eng::GameObject> sheap;
    eng::Ref<eng::GameObject> rino;
    eng::Ref<eng::GameObject> goatCutscene;
    eng::Ref<eng::GameObject> mainCamera;
    eng::Ref<eng::GameObject> objectiveText;
    eng::Ref<eng::GameObject> agecutscene_empty;
    std::vector<eng::Ref<eng::GameObject>> final_Particles;
    eng::Ref<eng::GameObject> checkPointsParticles;
    eng::Ref<eng::GameObject> _objective;
    eng::Ref<eng::GameObject> _win;
    eng::Ref<eng::GameObject> _failed;
    eng::Ref<eng::GameObject> _pause;
    eng::Ref<eng::GameObject> _welcomPanel;
    eng::Ref<eng::GameObject> _gamePlay;
    eng::Ref<eng::GameObject> _agePanle;
    eng::Ref<eng::GameObject> _offscrenetrigger;
    eng::Ref<eng::GameObject> _skipPanel;
    eng::Ref<eng::GameObject> _fadePanel;
    eng::Ref<eng::GameObject> _modepanel;
    eng::Ref<eng::GameObject> _openWorld;
    eng::Ref<eng::GameObject> _coinsPanel;
    // Spawn points. A transform is not an object of its own here, so each point is the object
    // whose transform gives the player's place and facing.
    std::vector<eng::Ref<eng::GameObject>> points;
    std::vector<eng::Ref<eng::GameObject>> levels;
    eng::Ref<eng::GameObject> tiger_sound;
    eng::Ref<eng::AudioSource> tiger_source;
    eng::Ref<eng::AudioSource> button_sounds;
    eng::Ref<eng::GameObject> bg_sound;
    eng::MaterialRef brown;
    eng::MaterialRef white;
    eng::Ref<eng::Renderer> tiger_skin;
    eng::Ref<eng::Image> button_image;
    eng::SpriteRef white_b;
    eng::SpriteRef brown_b;
    eng::ClipRef c1, c2, c3, c4, c5, c6, c7, c8, c9, c10;
    std::vector<eng::MaterialRef> allMaterials;
    eng::Ref<eng::Renderer> playerSkins;
    eng::Ref<eng::GameObject> rotatecameraPlayer;
    eng::Ref<eng::GameObject> CoinsCollider;
    eng::Ref<eng::AudioSource> age_au;
    std::vector<eng::ClipRef> audioclips;
    eng::Ref<cutscenemanager_gamemanager> cutsceneManager;

    void awake() override;
    void start() override;
    void update() override;

    // Set-up and the panels that lead to the level's intro.
    void Objective();
    void panels_off();
    void panels_on();
    void Spwanpoint_Player();
    void OK_WelcomPanle();
    void OK_AgeCutScene();
    void OK_Objective();
    void AnimalForAttacks();

    // The run and its end.
    static std::string FormatTime(float timeInSeconds);
    void Level_Failed();
    eng::Routine win(float time);
    void Level_Win(float time);
    void Next();
    void Restart();
    void Home_Failed();
    void Home_Win();
    void Pause();
    void Resume();
    void Button_Sounds_Play();
    void Interstial_AD();

    // The attack button's press (true) and release (false), passed to every listed animal.
    void AttackController(bool check);
    void goat_cutscene();

    // Offers, the coat toggle and small effects.
    void OpenWorldPanel();
    void crossopenWorld();
    void mode_openword_rewarder();
    void mode_openword();
    void CoinsPanelOn();
    void crossCoinsPanel();
    void pilecoinsRewarded();
    void pilecoins();
    void DisableCoinsCollider();
    void EnableCoinCollider();
    void ShowRewardedCoins();
    void coins_100();
    void nointernetof();
    void CheckPointsParticlesON();
    void checkpointparticlesoff();
    void Attack_Sounds(eng::ClipRef sound);
    void Tiger_Textures();
    void modepanel_off();

    // The level has begun its win sequence or shown its fail panel: nothing else wins it.
    bool level_ended() const { return win_started_ || failed_; }
    // The win panel or the fail panel is up: the level is over on screen.
    bool level_closed() const { return win_shown_ || failed_; }

    const eng::MethodTable& methods() const override;

    // The stored level when it is one of the story's levels, else -1.
    static int stored_level();
    // The mission a level's objective panel gives (its narration speaks it); empty for a number
    // that is no story level.
    static std::string_view mission_text(int level);

  private:
    void wear_chosen_skin();
    void store_next_level();
    void go_home(bool next_level);
    void play_button_sound();
    void attack_binding(int pressed) { AttackController(pressed != 0); }
    eng::Routine got();
    eng::Routine attacksound();
    void no_internet_notice();
    // A level ends once: after the win has begun nothing fails it, after the fail panel no win
    // pays.
    bool win_started_ = false;
    bool win_shown_ = false;
    bool failed_ = false;
    // From the set-up until the confirmation that starts the level: the set-up's pause holds.
    bool setup_hold_ = false;
};
