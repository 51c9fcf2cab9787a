#pragma once
// What the terminal shows, read from the engine's state once per drawn frame: the panels of the
// retained UI with their texts, buttons and meters, the world around the player, the sounds that
// are playing and a full-screen ad when one is up. Plain data plus Refs to the controls, so the
// screen can be laid out and keys matched to buttons without touching the engine again.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "app/network.hpp"
#include "engine/device.hpp"
#include "engine/engine.hpp"
#include "engine/height_field.hpp"
#include "engine/ui.hpp"

namespace app::term {

// One line of a panel.
struct Item {
    enum class Kind { Text, Button, Hold, Slider, Image, Minimap };
    Kind kind = Kind::Text;
    std::string label;               // the text, the control's label, or the image's caption
    std::vector<std::string> marks;  // what a control shows on it (its lock, its badge, ...)
    float fraction = 0;              // sliders: 0..1 of the range
    std::string value;               // sliders: the value as shown
    std::string widest_value;        // sliders: the widest value it can show ("100/100")
    // The text it will read once the typing is done: its box is laid out for that from the start.
    std::string final_label;
    bool clickable = false;  // a button that takes a click now, a trigger that takes a press
    bool dead = false;       // a button that nothing listens to: a click would do nothing
    std::string covered_by;  // the blocking image drawn over the control, when there is one
    bool dim = false;        // an image tinted dark (an unlit star), a control that is off
    bool attack = false;     // the hold control the attack key presses
    eng::Ref<eng::Button> button;
    eng::Ref<eng::EventTrigger> trigger;
    eng::Ref<eng::Text> text;
    struct Marker {
        glm::vec2 position{0, 0};  // world x, z
        std::string icon;
    };
    std::vector<Marker> markers;  // minimap: what it tracks
};

// An active object under a UI root whose subtree holds UI: one framed box on the screen.
struct Panel {
    std::string title;
    std::vector<Item> items;
    eng::Ref<eng::GameObject> object;
};

struct Mark {
    enum class Kind { Water, Rock, Path, Checkpoint, Zone, Goal, Animal };
    // How an animal behaves, which picks its colour: wanders freely, races the player, or is moved
    // by the scene's animation.
    enum class Breed { Animated, Wanderer, Racer };
    Kind kind = Kind::Rock;
    glm::vec2 position{0, 0};  // world x, z
    float radius = 0;          // world units; 0 for a single cell
    // The ground its collider covers (world x, z), when it has one: drawn instead of the radius.
    bool has_extent = false;
    glm::vec2 extent_min{0, 0}, extent_max{0, 0};
    std::string name;
    Breed breed = Breed::Animated;
    std::optional<float> health;  // 0..1 when the animal carries a meter
};

struct World {
    bool shown = false;  // a player or a camera is there to look from
    bool has_player = false;
    glm::vec2 player{0, 0};
    glm::vec2 player_heading{0, 1};  // world x, z
    glm::vec2 centre{0, 0};
    glm::vec3 camera_forward{0, 0, 1};
    // The shown camera as a 3D view needs it (none: the view looks from behind the player).
    bool has_camera = false;
    glm::vec3 camera_position{0};
    glm::vec3 camera_up{0, 1, 0};
    float field_of_view = 60;  // vertical, degrees
    glm::vec3 player_position{0};
    bool ground = false;  // the scene has terrain
    // The terrains' height fields, each with its corner's world position. Where there are some, the
    // ground is drawn over them only, shaded by height; a scene with terrain but no height field
    // gets ground everywhere.
    struct Patch {
        std::shared_ptr<const eng::HeightField> field;
        glm::vec3 corner{0};
    };
    std::vector<Patch> terrain;
    std::vector<Mark> marks;
};

struct ShownAd {
    std::string kind;  // "Interstitial ad", "Rewarded video", ...
    std::string network;
    bool rewarded = false;
};

struct Snapshot {
    std::string scene;
    eng::Reachability network = eng::Reachability::ReachableViaLocalNetwork;
    bool paused = false;  // time scale 0
    std::vector<Panel> panels;
    World world;
    std::vector<std::string> sounds;  // clip names playing now, each once
    bool sound_paused = false;
    std::optional<ShownAd> ad;
};

// `map_reach`: how far from the map's centre (world units) the map can show anything; marks
// further out are left out (the goal excepted: the map points at it from its edge), as are their
// sizes. Something larger than this reach should be given its size by scale or collider so it is
// kept: an object counts as within reach while its own position is within reach plus kMarkSlack.
inline constexpr float kMarkSlack = 64;
Snapshot read_snapshot(eng::Engine& engine, float map_reach = 1e9f);

}  // namespace app::term
