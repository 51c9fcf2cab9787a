// The story scene: ten levels side by side, each a root of its own (ground, spawn point, intro
// camera, goal, its animals and their paths), hidden until the level manager shows the stored one;
// the player and the main camera; the opening, end and pause panels; the HUD; the intro's skip
// button and race countdown; and the sounds. Levels stand 1000 units apart along x, each laid out
// along its own +z from its spawn point.
//
// The layout keeps every level winnable for a cheetah running at the controller's 11 units a
// second: the rivals' paths take them longer than the player's straight run to the goal, and the
// goals lie within what the race limits allow; the prey that flee run slower than that.
#include <memory>
#include <string>
#include <vector>

#include "animals.hpp"
#include "engine/animation.hpp"
#include "engine/audio.hpp"
#include "engine/engine.hpp"
#include "engine/height_field.hpp"
#include "engine/physics.hpp"
#include "engine/rendering.hpp"
#include "engine/ui.hpp"
#include "game/ads/AdDisplay.hpp"
#include "game/ads/RewardedVideoAdz.hpp"
#include "game/openworld/offer_zones.hpp"
#include "game/story/Checkpoints.hpp"
#include "game/story/agecutscene_sound.hpp"
#include "game/story/cutsceneHandler.hpp"
#include "game/story/cutscenemanager_gamemanager.hpp"
#include "game/story/family.hpp"
#include "game/story/final_trigger.hpp"
#include "game/story/gamemanager_porani.hpp"
#include "game/story/image_counter_controller.hpp"
#include "game/story/rinocontroller.hpp"
#include "game/story/story_prey.hpp"
#include "game/story/texttyper.hpp"
#include "game/story/waypoints.hpp"
#include "kit.hpp"
#include "scenes/scenes.hpp"
#include "services/animal_controller.hpp"
#include "services/minimap.hpp"
#include "zones.hpp"

namespace scenes {

namespace {

using namespace kit;
using eng::GameObject;
using eng::Scene;
using eng::Vec3;

constexpr float kLevelSpacing = 1000;

// Every level plays on the same flat plain, 240 wide and 420 long, from 40 behind its spawn
// point; the paths' points lie on it.
constexpr float kCell = 4;
const std::shared_ptr<const eng::HeightField>& plain() {
    static const auto field = std::make_shared<const eng::HeightField>(
        eng::HeightField::from_function(61, 106, kCell, [](float, float) { return 0.0f; }));
    return field;
}

// A trigger volume the player (or a rival) runs into.
void trigger_box(GameObject& o, Vec3 size) {
    auto& box = o.add_component<eng::BoxCollider>();
    box.set_size(size);
    box.set_trigger(true);
}

// A body moved by its own code rather than by forces, so it sets off triggers where it walks.
void walking_body(GameObject& o) {
    o.add_component<eng::Rigidbody>().set_is_kinematic(true);
    auto& capsule = o.add_component<eng::CapsuleCollider>();
    capsule.set_radius(0.5f);
    capsule.set_direction(2);
}

GameObject& hidden(Scene& s, std::string name, GameObject* parent) {
    GameObject& o = s.create(std::move(name), parent);
    o.set_active(false);
    return o;
}

GameObject& at(Scene& s, std::string name, GameObject& parent, Vec3 local) {
    GameObject& o = s.create(std::move(name), &parent);
    o.transform().set_local_position(local);
    return o;
}

// A path: its points are the children, in order.
// An animal the scene animates (its animator runs the walk and idle states), shown on the minimap.
GameObject& animal(Scene& s, std::string name, GameObject& level, Vec3 local,
                   const char* icon = "animal") {
    GameObject& o = at(s, std::move(name), level, local);
    o.add_component<eng::Animator>().state = "Idle";
    o.add_component<svc::MinimapMarker>().icon = icon;
    coat(o);
    return o;
}

GameObject& path(Scene& s, std::string name, GameObject& level,
                 std::initializer_list<Vec3> points) {
    GameObject& p = s.create(std::move(name), &level);
    int i = 0;
    for (Vec3 v : points) at(s, "Point" + std::to_string(i++), p, v);
    return p;
}

// A label that types itself in when its panel shows, with its own typing sound.
texttyper& typed_label(Scene& s, std::string name, GameObject& parent, std::string text,
                       bool keeps_paused) {
    eng::Text& label_text = label(s, std::move(name), parent, "");
    GameObject& o = label_text.game_object();
    o.add_component<eng::AudioSource>();
    auto& typer = o.add_component<texttyper>();
    typer.missionbottom = label_text;
    typer.Txt = std::move(text);
    typer.TxtFx = eng::make_clip("typing", 0.6f);
    typer.isWelcom = keeps_paused;
    return typer;
}

struct Levels {
    std::vector<GameObject*> roots, spawns, cameras, finales;
    std::vector<final_trigger*> goals;
    meat_collection* meat = nullptr;
    GameObject *father = nullptr, *mother = nullptr, *racer = nullptr, *rival1 = nullptr,
               *rival2 = nullptr, *rhino = nullptr;
};

// What every level has: ground, spawn point, intro camera, goal and the effect the win hides.
GameObject& level_root(Scene& s, GameObject& parent, Levels& out, int i, float goal_z) {
    GameObject& root = hidden(s, "Level" + std::to_string(i), &parent);
    root.transform().set_position({kLevelSpacing * i, 0, 0});
    GameObject& ground = at(s, "Ground", root, {-120, 0, -40});
    ground.set_tag("Stone");
    ground.add_component<eng::Terrain>().data = plain();
    ground.add_component<eng::TerrainCollider>();
    // The player's body rests half a unit above the ground.
    out.spawns.push_back(&at(s, "SpawnPoint", root, {0, 0.5f, 0}));
    // The intro camera draws over the main camera while it is on, and moves by its animator: from
    // high behind the start, out over the side of the level and on to look down at the goal.
    GameObject& camera = at(s, "IntroCamera", root, {0, 12, -20});
    camera.transform().look_at(root.transform().position() + Vec3(0, 0, 60));
    auto& view = camera.add_component<eng::Camera>();
    view.depth = 1;
    view.set_enabled(false);
    auto& flight = camera.add_component<eng::Animator>();
    flight.state = "Fly over level " + std::to_string(i + 1);
    auto motion = std::make_shared<eng::Motion>();
    motion->keys = {{0, {0, 12, -20}, {0, 0, 60}},
                    {5, {25, 14, goal_z * 0.4f}, {0, 0, goal_z * 0.6f}},
                    {10, {0, 16, goal_z - 30}, {0, 0, goal_z}}};
    flight.motion = motion;
    out.cameras.push_back(&camera);
    // The goal's first child is its marker, which the scripted endings take away.
    GameObject& goal = at(s, "Goal", root, {0, 1, goal_z});
    trigger_box(goal, {12, 4, 6});
    goal.add_component<svc::MinimapMarker>().icon = "goal";
    goal.add_component<eng::AudioSource>().clip = eng::make_clip("goal_chime", 1.5f);
    s.create("Marker", &goal);
    // An arrow that pulses over the goal, from small to large and back.
    at(s, "Arrow", goal, {0, 4, 0}).add_component<arrow_size>();
    out.goals.push_back(&goal.add_component<final_trigger>());
    GameObject& finale = at(s, "FinalParticles", root, {0, 1, goal_z});
    particles(finale, Fx::Sparkle);
    out.finales.push_back(&finale);
    out.roots.push_back(&root);
    return root;
}

// A camera of one of the endings, off until its ending switches it on.
GameObject& ending_camera(Scene& s, std::string name, GameObject& level, Vec3 local) {
    GameObject& o = at(s, std::move(name), level, local);
    auto& view = o.add_component<eng::Camera>();
    view.depth = 1;
    view.set_enabled(false);
    return o;
}

template <class Follower>
Follower& follow(GameObject& animal, GameObject& along) {
    auto& f = animal.add_component<Follower>();
    f.waypoints = along.add_component<waypoints>();
    return f;
}

// A prey with its death sound and the blood its kill shows.
template <class Kind>
Kind& prey(Scene& s, std::string name, GameObject& level, Vec3 local, float death_sound) {
    GameObject& o = animal(s, name, level, local);
    o.add_component<eng::AudioSource>().clip = eng::make_clip(name + "_cry", death_sound);
    auto& kind = o.add_component<Kind>();
    kind.blood = effect(s, "Blood", &o, Fx::Blood);
    return kind;
}

template <class Kind>
Kind& runner(Scene& s, std::string name, GameObject& level, std::initializer_list<Vec3> points,
             float death_sound) {
    Kind& r = prey<Kind>(s, name, level, *points.begin(), death_sound);
    r.waypoints = path(s, name + "Path", level, points).template add_component<waypoints>();
    return r;
}

Levels levels(Scene& s) {
    Levels out;
    GameObject& all = s.create("Levels");

    // 0: collect the checkpoints on the way to the goal, where a cheetah is eating.
    GameObject& l0 = level_root(s, all, out, 0, 130);
    GameObject& checkpoints = s.create("Checkpoints", &l0);
    const Vec3 checks[] = {{0, 1, 25}, {10, 1, 50}, {-10, 1, 75}, {0, 1, 100}};
    for (int i = 0; i < 4; ++i) {
        GameObject& c = at(s, "Checkpoint" + std::to_string(i), checkpoints, checks[i]);
        auto& sphere = c.add_component<eng::SphereCollider>();
        sphere.set_radius(2);
        sphere.set_trigger(true);
        c.add_component<eng::AudioSource>().clip = eng::make_clip("checkpoint_chime", 0.5f);
        c.add_component<Checkpoints>();
        s.create("Ring", &c).add_component<rotaionCheckpoints>();
    }
    at(s, "EatingSpot", l0, {6, 0, 140}).transform().set_euler_angles({0, -90, 0});
    hidden(s, "EatingCheetah", &l0);

    // 1: the parents lead to the cave 270 ahead, each waiting for a player who falls behind.
    GameObject& l1 = level_root(s, all, out, 1, 270);
    out.father = &animal(s, "Father", l1, {4, 0, 8}, "family");
    out.mother = &animal(s, "Mother", l1, {-4, 0, 8}, "family");
    follow<waypoint_mover>(*out.father,
                           path(s, "FatherPath", l1,
                                {{4, 0, 8}, {4, 0, 60}, {20, 0, 120}, {20, 0, 200}, {2, 0, 262}}));
    follow<mother_mover>(*out.mother,
                         path(s, "MotherPath", l1,
                              {{-4, 0, 8}, {-4, 0, 60}, {12, 0, 120}, {12, 0, 200}, {-2, 0, 262}}));
    // The resting cheetah lies down a while after the level starts.
    GameObject& resting = hidden(s, "RestingCheetah", &l1);
    resting.transform().set_local_position({-8, 0, 4});
    auto& pose = s.create("Body", &resting).add_component<eng::Animation>();
    pose.add_clip(eng::make_animation_clip("Lie Down", 1.5f));

    // 2: the goat waits 30 ahead and flees along its path, a little slower than a running cheetah,
    // once the player comes within 20; its kill ends the level.
    GameObject& l2 = level_root(s, all, out, 2, 160);
    runner<sheep_controller_3>(
        s, "Goat", l2, {{0, 0, 30}, {30, 0, 60}, {0, 0, 90}, {-30, 0, 120}, {0, 0, 150}}, 1.2f);

    // 3: a race to the goal 200 ahead, 18 s for the player; the rival's zigzag of 444 takes it
    // 22 s at its 20 units a second.
    GameObject& l3 = level_root(s, all, out, 3, 200);
    out.racer = &animal(s, "RaceTiger", l3, {6, 0, 0}, "rival");
    out.racer->set_tag("race");
    walking_body(*out.racer);
    follow<race_tiger>(*out.racer,
                       path(s, "RacePath", l3,
                            {{6, 0, 0}, {70, 0, 50}, {-60, 0, 110}, {70, 0, 160}, {0, 0, 200}}));

    // 4: the partner waits by the goal; the ending places the pair and the heart, then shows the
    // family by the cave.
    GameObject& l4 = level_root(s, all, out, 4, 125);
    GameObject& partner = animal(s, "Partner", l4, {0, 0, 120}, "family");
    s.create("Nameplate", &partner);
    at(s, "TigerPosition", l4, {2, 0, 150});
    at(s, "HeartPosition", l4, {0, 3, 150});
    at(s, "Heart", l4, {0, 3, 118}).add_component<eng::Animator>().set_enabled(false);
    ending_camera(s, "CameraSize", l4, {0, 6, 140});
    hidden(s, "FamilyCaveCut", &l4);

    // 5: the family by the start, the rhino 40 ahead and a buffalo off to the side.
    GameObject& l5 = level_root(s, all, out, 5, 200);
    GameObject& family = s.create("Family", &l5);
    animal(s, "Member0", family, {-6, 0, 10}, "family").add_component<family6_controller>();
    animal(s, "Member1", family, {-9, 0, 12}, "family").add_component<family6_controller>();
    out.rhino = &animal(s, "Rhino", l5, {0, 0, 40}, "rhino");
    prey<cattle_controller_2>(s, "Buffalo", l5, {40, 0, 60}, 1.5f);

    // 6: the cub follows the player to the cave.
    GameObject& l6 = level_root(s, all, out, 6, 200);
    GameObject& cub = animal(s, "Cub", l6, {-2.6f, 0, 0}, "family");
    auto& cub_body = cub.add_component<eng::Rigidbody>();
    cub_body.set_mass(10);
    cub_body.set_constraints(eng::kFreezeRotation);
    cub.add_component<family7_child_controller>();
    hidden(s, "CaveCutscene", &l6);
    ending_camera(s, "CaveCamera", l6, {0, 8, 190});

    // 7: three prey in the jungle; the last of them to fall ends the hunt. A wild horse runs in
    // the background out of the hunt. The runners wait close together, so a player who comes near
    // sets them all off.
    GameObject& l7 = level_root(s, all, out, 7, 220);
    auto& sheep =
        runner<sheep_controller_8>(s, "Sheep", l7, {{0, 0, 40}, {15, 0, 70}, {0, 0, 100}}, 1.2f);
    auto& cattle = prey<cattle_controller>(s, "Cattle", l7, {30, 0, 60}, 1.5f);
    auto& horse =
        runner<horse_mover>(s, "Horse", l7, {{-15, 0, 50}, {-45, 0, 100}, {-30, 0, 150}}, 1.5f);
    sheep.level8 = cattle.level8 = horse.level8 = true;
    sheep.horse8 = cattle.horse8 = horse.game_object();
    sheep.cattle8 = horse.cattle8 = cattle.game_object();
    cattle.sheep8 = horse.sheep8 = sheep.game_object();
    runner<horse_mover_random>(s, "WildHorse", l7,
                               {{15, 0, 30}, {40, 0, 80}, {20, 0, 130}, {40, 0, 180}}, 1.5f);
    // The meat each fallen prey leaves, unseen until the first falls; its eat button is on the
    // canvas.
    GameObject& meat = at(s, "Meat", l7, {0, 0, 0});
    auto& meal = meat.add_component<meat_collection>();
    meal.sheap = sheep.game_object();
    meal.cattel = cattle.game_object();
    meal.horse = horse.game_object();
    auto& meat_look = meat.add_component<eng::Renderer>();
    meat_look.set_shared_material(eng::make_material("meat"));
    meat_look.set_enabled(false);
    meal.skin = meat_look;
    out.meat = &meal;
    ending_camera(s, "EatCamera", l7, {0, 8, 210});
    hidden(s, "EatCutscene", &l7);

    // 8: two rivals race to the goal 120 ahead, 11 s for the player, on paths of 266 that take
    // them 15 s at 18 units a second.
    GameObject& l8 = level_root(s, all, out, 8, 120);
    out.rival1 = &animal(s, "Rival1", l8, {6, 0, 0}, "rival");
    out.rival2 = &animal(s, "Rival2", l8, {-6, 0, 0}, "rival");
    for (GameObject* rival : {out.rival1, out.rival2}) {
        rival->set_tag("race");
        walking_body(*rival);
    }
    follow<tiger_race_9>(*out.rival1, path(s, "Rival1Path", l8,
                                           {{6, 0, 0}, {60, 0, 40}, {-60, 0, 80}, {0, 0, 120}}));
    follow<tiger_race_9>(*out.rival2, path(s, "Rival2Path", l8,
                                           {{-6, 0, 0}, {-60, 0, 40}, {60, 0, 80}, {0, 0, 120}}));

    // 9: four wild pigs; the level ends when all are gone.
    GameObject& l9 = level_root(s, all, out, 9, 200);
    GameObject& pigs = s.create("Pigs", &l9);
    auto& watcher = s.create("PigWatcher", &l9).add_component<level10winer>();
    eng::Ref<GameObject> level10winer::*slots[] = {&level10winer::pig1, &level10winer::pig2,
                                                   &level10winer::pig3, &level10winer::pig4};
    const Vec3 pig_spots[] = {{20, 0, 40}, {-20, 0, 60}, {25, 0, 90}, {-25, 0, 110}};
    for (int i = 0; i < 4; ++i)
        watcher.*slots[i] =
            prey<pig_controller>(s, "Pig" + std::to_string(i + 1), pigs, pig_spots[i], 1)
                .game_object();
    return out;
}

GameObject* child(GameObject& root, std::string_view path) {
    eng::Transform* t = root.transform().find(path);
    return t ? &t->game_object() : nullptr;
}

// The rhino strikes the player's damage meter and counts the attack button's hits on its own.
void rhino(Scene& s, GameObject& o, GameObject& player, eng::Slider& damage) {
    auto& r = o.add_component<rinocontroller>();
    o.add_component<eng::AudioSource>();
    r.clip = eng::make_clip("rhino_groan", 2);
    r.animator = o.get_component<eng::Animator>();
    r.player = player;
    r.player_Health = damage;
    r.particles = effect(s, "RhinoDust", o.parent(), Fx::Dust);
    auto& hits = s.create("HitMeter", &o).add_component<eng::Slider>();
    hits.max_value = 100;
    hits.interactable = false;
    r.slider = hits;
}

// The goals share the ending's screen pieces; each level's goal gets that level's cast.
void wire_goals(const Levels& lv, GameObject& fade, GameObject& main_camera, GameObject& controls,
                GameObject& pointer, GameObject& minimap) {
    for (final_trigger* goal : lv.goals) {
        goal->fadePanel = fade;
        goal->mainCamera = main_camera;
        goal->controlls = controls;
        goal->pointer = pointer;
        goal->miniMap = minimap;
    }
    lv.goals[3]->racetiger = lv.racer;
    final_trigger& partner = *lv.goals[4];
    GameObject& l4 = *lv.roots[4];
    partner.tigerPosition = child(l4, "TigerPosition");
    partner.heartPosition = child(l4, "HeartPosition");
    partner.tiger = child(l4, "Partner");
    partner.heart = child(l4, "Heart");
    partner.camera_Size = child(l4, "CameraSize");
    partner.familycaveCut = child(l4, "FamilyCaveCut");
    lv.goals[6]->cavecutscene = child(*lv.roots[6], "CaveCutscene");
    lv.goals[6]->caveCamera = child(*lv.roots[6], "CaveCamera");
    lv.goals[7]->camera_eat_8 = child(*lv.roots[7], "EatCamera");
    lv.goals[7]->eat_cut_8 = child(*lv.roots[7], "EatCutscene");
    lv.goals[8]->tiger1 = lv.rival1;
    lv.goals[8]->tiger2 = lv.rival2;
}

eng::ClipRef narration(int level) {
    return eng::make_clip("mission_" + std::to_string(level + 1), 5);
}

}  // namespace

void build_story(Scene& s) {
    GameObject& managers = s.create("Managers");
    auto& gm = s.create("GameManager", &managers).add_component<gamemanager_porani>();
    auto& cm = s.create("CutsceneManager", &managers).add_component<cutscenemanager_gamemanager>();
    gm.cutscene_script = cm;
    gm.cutsceneManager = cm;

    // The player wears the menu's skin on its body; the coat toggle recolours the same body. The
    // level manager moves it to the shown level's spawn point.
    gm.allMaterials = skin_materials();
    PlayerRig rig = cheetah_player(s, gm.allMaterials[0], {});
    eng::Renderer& body = rig.body;
    auto& hold = rig.player.add_component<Player_movement_controller>();
    hold.animator = rig.player.get_component<eng::Animator>();
    hold.rb = rig.player.get_component<eng::Rigidbody>();
    gm.playerSkins = body;
    gm.tiger_skin = body;
    gm.brown = eng::make_material("coat_brown", eng::make_texture("cheetah_brown"));
    gm.white = eng::make_material("coat_white", eng::make_texture("cheetah_white"));

    Levels lv = levels(s);
    for (std::size_t i = 0; i < lv.roots.size(); ++i) {
        gm.levels.emplace_back(lv.roots[i]);
        gm.points.emplace_back(lv.spawns[i]);
        gm.final_Particles.emplace_back(lv.finales[i]);
    }
    gm.rino = lv.rhino;
    // Warthogs wander the hunting level's plain; the story's attack button reaches them too.
    story_wanderers(s, s.create("Wanderers"),
                    {{7 * kLevelSpacing - 30, 0.5f, 80}, {7 * kLevelSpacing + 25, 0.5f, 120}});
    // Beside the first level's start, off its way to the goal: the open world's switch and a coin
    // pile, whose offers the story manager makes.
    GameObject& zones = s.create("Zones");
    for (auto [name, x] : {std::pair{"ModeZone", -30.0f}, std::pair{"CoinPile", 30.0f}}) {
        GameObject& zone = at(s, name, zones, {x, 1, 0});
        trigger_box(zone, {5, 4, 5});
        zone.add_component<svc::MinimapMarker>().icon = "offer";
        if (x < 0)
            zone.add_component<ModeCollider>().familyScene = true;
        else
            zone.add_component<pileofcoins>().familyScene = true;
    }

    // Sounds. The background sound and the attack sound play while their objects are shown.
    eng::AudioSource& bg = sound(s, "BgSound", nullptr, "savanna_theme", 90);
    bg.loop = true;
    bg.play_on_awake = true;
    bg.game_object().set_active(false);
    gm.bg_sound = bg.game_object();
    eng::AudioSource& roar = sound(s, "TigerSound", nullptr, "cheetah_roar", 1.5f);
    roar.play_on_awake = true;
    roar.game_object().set_active(false);
    gm.tiger_sound = roar.game_object();
    gm.button_sounds = sound(s, "ButtonSounds", nullptr, "click", 0.2f);
    gm.c1 = narration(0);
    gm.c2 = narration(1);
    gm.c3 = narration(2);
    gm.c4 = narration(3);
    gm.c5 = narration(4);
    gm.c6 = narration(5);
    gm.c7 = narration(6);
    gm.c8 = narration(7);
    gm.c9 = narration(8);
    gm.c10 = narration(9);
    for (const char* age : {"age_2_months", "age_3_months", "age_4_months", "age_6_months"})
        gm.audioclips.push_back(eng::make_clip(age, 4));

    // The age cutscene, shown with the age panel, and its sound.
    GameObject& age_cutscene = hidden(s, "AgeCutscene", nullptr);
    eng::AudioSource& heartbeat = sound(s, "Sound", &age_cutscene, "growing_heartbeat", 3);
    heartbeat.game_object().add_component<agecutscene_sound>();
    gm.agecutscene_empty = age_cutscene;

    // Effects and cutscene objects the level endings show.
    // The orbit camera waits behind the player, where the game-play camera looks from, so the
    // orbit starts from the view the player had; the orbit takes it over, keeping that place.
    GameObject& orbit = hidden(s, "RotateCameraPlayer", nullptr);
    GameObject& orbit_camera = hidden(s, "RotateCamera", &rig.player);
    orbit_camera.add_component<eng::Camera>().depth = 2;
    orbit_camera.transform().set_local_position({0, 6, -12});
    orbit_camera.transform().look_at(rig.player.transform().position() + Vec3(0, 0.5f, 0));
    auto& orbiting = orbit.add_component<camerarotationPlayer>();
    orbiting.rotateCamera = orbit_camera;
    orbiting.player = rig.player;
    orbiting.cmBrain = s.find("MainCamera");
    gm.rotatecameraPlayer = orbit;
    gm.winParticles = effect(s, "WinParticles", nullptr, Fx::Sparkle);
    gm.checkPointsParticles = effect(s, "CheckPointsParticles", nullptr, Fx::Sparkle);
    gm.goatCutscene = hidden(s, "GoatCutscene", nullptr);

    GameObject& canvas = s.create("Canvas");
    diagnostic_overlays(s, canvas);

    // HUD, hidden until the intro is skipped.
    GameObject& hud = panel(s, "GamePlay", canvas, false);
    hud.add_component<BannerAdzgameplay>();
    gm._gamePlay = hud;
    gm.coinText = label(s, "Coins", hud, "0");
    gm.timetext = label(s, "Clock", hud, "00:00");
    gm.age_text = label(s, "Age", hud, "");
    auto& damage = s.create("Damage", &hud).add_component<eng::Slider>();
    damage.max_value = 100;
    damage.interactable = false;
    gm.player_Health = damage;
    GameObject& health_icon = hidden(s, "HealthIcon", &hud);
    health_icon.add_component<eng::Image>().sprite = eng::make_sprite("heart");
    gm.health_Icon = health_icon;
    wire(button(s, "PauseButton", hud, "Pause"), gm, "Pause");
    // The controller takes the press first, so the animals' kill tests see the attack playing.
    GameObject& attack = s.create("AttackButton", &hud);
    attack.add_component<eng::Text>().text = "Attack";
    auto& attack_trigger = attack.add_component<eng::EventTrigger>();
    auto& controller = *rig.player.get_component<svc::AnimalController>();
    attack_trigger.pointer_down = {{eng::Ref<eng::Behaviour>(&controller), "attack_press", {}},
                                   {eng::Ref<eng::Behaviour>(&hold), "Attack", 1},
                                   {eng::Ref<eng::Behaviour>(&gm), "AttackController", 1}};
    attack_trigger.pointer_up = {{eng::Ref<eng::Behaviour>(&controller), "attack_release", {}},
                                 {eng::Ref<eng::Behaviour>(&hold), "Attack", 0},
                                 {eng::Ref<eng::Behaviour>(&gm), "AttackController", 0}};
    attack_trigger.pointer_down.push_back(
        {eng::Ref<eng::Behaviour>(&gm), "Attack_Sounds", eng::make_clip("cheetah_roar", 1.5f)});
    eng::Button& coat = button(s, "CoatButton", hud, "Coat");
    wire(coat, gm, "Tiger_Textures");
    gm.white_b = eng::make_sprite("coat_white");
    gm.brown_b = eng::make_sprite("coat_brown");
    auto& coat_image = coat.game_object().add_component<eng::Image>();
    coat_image.sprite = gm.brown_b;
    gm.button_image = coat_image;
    // The same toggle paid by a rewarded ad.
    eng::Button& coat_ad = button(s, "CoatAdButton", hud, "Coat (watch an ad)");
    auto& coat_offer = coat_ad.game_object().add_component<RewardedVideoAdz>();
    coat_offer.RewardType = "Textures";
    wire(coat_ad, coat_offer, "ShowRewarded");

    // The on-screen movement controls, shown with the HUD.
    GameObject& controls = panel(s, "Controls", canvas, false);
    button(s, "JumpButton", controls, "Jump");
    button(s, "RunButton", controls, "Run");
    gm._offscrenetrigger = controls;

    GameObject& minimap = s.create("Minimap", &canvas);
    minimap.add_component<eng::Image>().sprite = eng::make_sprite("minimap");
    minimap.add_component<svc::Minimap>();
    gm.minimap = minimap;

    // Opening panels: the welcome of the first level, the age panel, the objective. Each keeps
    // the game paused while its text types.
    GameObject& welcome = panel(s, "WelcomePanel", canvas, false);
    typed_label(s, "Text", welcome,
                "Welcome to the cheetah family! Grow from a little cub into the leader of your "
                "own family.",
                true);
    wire(button(s, "OKButton", welcome, "OK"), gm, "OK_WelcomPanle");
    gm._welcomPanel = welcome;

    GameObject& age = panel(s, "AgePanel", canvas, false);
    texttyper& caption = typed_label(s, "Caption", age, "", true);
    gm.agecutsceneText = caption.missionbottom;
    auto& age_voice = age.add_component<eng::AudioSource>();
    age_voice.play_on_awake = true;
    gm.age_au = age_voice;
    wire(button(s, "OKButton", age, "OK"), gm, "OK_AgeCutScene");
    gm._agePanle = age;

    GameObject& objective = panel(s, "ObjectivePanel", canvas, false);
    label(s, "Title", objective, "Mission");
    gm.objectiveText = typed_label(s, "Mission", objective, "", true).game_object();
    objective.add_component<eng::AudioSource>().play_on_awake = true;
    wire(button(s, "OKButton", objective, "OK"), gm, "OK_Objective");
    gm._objective = objective;

    // The intro's skip and the race countdown.
    GameObject& skip = panel(s, "SkipButton", canvas, false);
    skip.add_component<eng::Text>().text = "Skip";
    auto& skip_button = skip.add_component<eng::Button>();
    wire(skip_button, skip.add_component<cutsceneHandler>(), "Cutscene_Skip");
    eng::Button& ad_skip = button(s, "AdSkipButton", skip, "Skip with an ad");
    auto& skip_offer = ad_skip.game_object().add_component<RewardedVideoAdz>();
    skip_offer.RewardType = "Skip";
    wire(ad_skip, skip_offer, "ShowRewarded");
    GameObject& countdown = panel(s, "Countdown", canvas, false);
    countdown.add_component<eng::Image>();
    countdown.add_component<eng::AudioSource>();
    auto& counter = countdown.add_component<image_counter_controller>();
    for (const char* n : {"3", "2", "1", "go"}) {
        counter.images.push_back(eng::make_sprite(std::string("count_") + n));
        counter.sounds.push_back(eng::make_clip(std::string("count_") + n, 0.8f));
    }

    // End panels and the pause panel.
    GameObject& win = panel(s, "WinPanel", canvas, false);
    label(s, "Title", win, "Level complete!");
    gm.coinTextWinPanel = label(s, "Coins", win, "0");
    wire(button(s, "NextButton", win, "Next"), gm, "Next");
    wire(button(s, "HomeButton", win, "Home"), gm, "Home_Win");
    wire(button(s, "CoinsButton", win, "1000 coins (ad)"), gm, "ShowRewardedCoins");
    gm._win = win;

    GameObject& failed = panel(s, "FailPanel", canvas, false);
    label(s, "Title", failed, "Level failed");
    wire(button(s, "RestartButton", failed, "Restart"), gm, "Restart");
    wire(button(s, "HomeButton", failed, "Home"), gm, "Home_Failed");
    gm._failed = failed;
    failed.add_component<ShowMediumRectangle>();
    failed.add_component<Show_Admob_InterstitialAd>();

    GameObject& pause = panel(s, "PausePanel", canvas, false);
    label(s, "Title", pause, "Paused");
    wire(button(s, "ResumeButton", pause, "Resume"), gm, "Resume");
    wire(button(s, "RestartButton", pause, "Restart"), gm, "Restart");
    wire(button(s, "HomeButton", pause, "Home"), gm, "Home_Failed");
    gm._pause = pause;
    pause.add_component<ShowMediumRectangle>();

    // Offer panels (opened by the story's offer zones) and notices.
    GameObject& open_world = panel(s, "OpenWorldPanel", canvas, false);
    label(s, "Title", open_world, "Hunt in the open world?");
    wire(button(s, "WatchButton", open_world, "Watch an ad"), gm, "mode_openword_rewarder");
    wire(button(s, "CloseButton", open_world, "Close"), gm, "crossopenWorld");
    gm._openWorld = open_world;
    GameObject& coins_panel = panel(s, "CoinsPanel", canvas, false);
    label(s, "Title", coins_panel, "A pile of 1000 coins");
    wire(button(s, "WatchButton", coins_panel, "Watch an ad"), gm, "pilecoinsRewarded");
    wire(button(s, "CloseButton", coins_panel, "Close"), gm, "crossCoinsPanel");
    gm._coinsPanel = coins_panel;
    GameObject& mode_panel = panel(s, "ModePanel", canvas, false);
    wire(button(s, "CloseButton", mode_panel, "Close"), gm, "modepanel_off");
    gm._modepanel = mode_panel;
    GameObject& eat_button = panel(s, "EatButton", canvas, false);
    eat_button.add_component<eng::Text>().text = "Eat";
    wire(eat_button.add_component<eng::Button>(), *lv.meat, "function_button");
    lv.meat->but = eat_button;
    gm._skipPanel = panel(s, "SkipPanel", canvas, false);
    gm._fadePanel = panel(s, "FadePanel", canvas, false);
    // The on-screen pointer towards the goal, taken away by the scripted endings.
    GameObject& pointer = s.create("Pointer", &canvas);
    pointer.add_component<eng::Image>().sprite = eng::make_sprite("pointer");
    wire_goals(lv, *gm._fadePanel, *s.find("MainCamera"), controls, pointer, minimap);
    rhino(s, *lv.rhino, rig.player, damage);

    GameObject& no_internet = panel(s, "NoInternet", canvas, false);
    label(s, "Message", no_internet, "No internet connection");
    gm._nointernet = no_internet;

    // The props of the first two levels.
    auto& props = s.create("Props", &managers).add_component<propsManagers>();
    props.eatingPositions.emplace_back(child(*lv.roots[0], "EatingSpot"));
    props.cheetahEating = child(*lv.roots[0], "EatingCheetah");
    props.cheetahIdle = child(*lv.roots[1], "RestingCheetah");
    if (auto* cub = child(*lv.roots[6], "Cub"))
        cub->get_component<family7_child_controller>()->player = rig.player;

    // A try-on zone beside the first level's path, wearing the dusk coat.
    tryon_zone(s, *lv.roots[0], {-25, 0, 45}, gm.allMaterials[3], body, canvas, false);

    dress(canvas, {
                      {"GamePlay", "Level"},
                      {"Controls", "Controls"},
                      {"Minimap", "Minimap"},
                      {"Pointer", "Goal", "arrow to the goal"},
                      {"WelcomePanel", "Welcome", {}, true},
                      {"AgePanel", "Growing up", {}, true},
                      {"ObjectivePanel", "Mission", {}, true},
                      {"SkipButton", "Intro"},
                      {"Countdown", "Get ready"},
                      {"WinPanel", "Level complete", {}, true},
                      {"FailPanel", "Level failed", {}, true},
                      {"PausePanel", "Paused", {}, true},
                      {"NoInternet", "No internet"},
                      {"OpenWorldPanel", "Open world", {}, true},
                      {"CoinsPanel", "Coin pile", {}, true},
                  });

    cm.bg_sound = gm.bg_sound;
    cm.minimap = minimap;
    cm.gamePlay = hud;
    cm.onscreneTrigger = controls;
    cm.skip_button = skip;
    cm.image321 = countdown;
    eng::Ref<GameObject> cutscenemanager_gamemanager::*cameras[] = {
        &cutscenemanager_gamemanager::camera1, &cutscenemanager_gamemanager::camera2,
        &cutscenemanager_gamemanager::camera3, &cutscenemanager_gamemanager::camera4,
        &cutscenemanager_gamemanager::camera5, &cutscenemanager_gamemanager::camera6,
        &cutscenemanager_gamemanager::camera7, &cutscenemanager_gamemanager::camera8,
        &cutscenemanager_gamemanager::camera9, &cutscenemanager_gamemanager::camera_10};
    for (std::size_t i = 0; i < lv.cameras.size(); ++i) cm.*cameras[i] = lv.cameras[i];
    cm.fathertiger = lv.father;
    cm.mothertiger = lv.mother;
    cm.racetiger = lv.racer;
    cm.tiger_1 = lv.rival1;
    cm.tiger_2 = lv.rival2;
}

}  // namespace scenes
