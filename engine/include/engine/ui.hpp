#pragma once
// The retained UI: labels, sliders, images, buttons and pointer triggers. Drawing is the front
// end's business; these components only hold what is shown and route presses to the game.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/component.hpp"
#include "engine/method.hpp"

namespace eng {

class Engine;
class GameObject;

using Color = glm::vec4;

struct Sprite {
    std::string name;
};
using SpriteRef = std::shared_ptr<const Sprite>;
inline SpriteRef make_sprite(std::string name) {
    return std::make_shared<Sprite>(Sprite{std::move(name)});
}

// A call set up in a scene: a method of a behaviour, by name, with a constant argument.
struct Binding {
    Ref<Behaviour> target;
    std::string method;
    Arg arg;
    // Calls through the ref; a target that is gone is skipped. Returns whether it ran.
    bool fire() const;
};

// A callback added by code, tied to the behaviour that added it: once that behaviour is gone the
// callback is skipped, never called on a dead object.
struct Listener {
    Ref<Behaviour> owner;
    std::function<void()> fn;
};

class Text : public Behaviour {
  public:
    std::string text;
    Color color{1, 1, 1, 1};
};

class Slider : public Behaviour {
  public:
    float min_value = 0;
    float max_value = 1;
    bool whole_numbers = false;
    bool interactable = true;
    float value() const { return value_; }
    void set_value(float v);  // clamped to the range (and rounded when whole_numbers)
  private:
    float value_ = 0;
};

class Image : public Behaviour {
  public:
    SpriteRef sprite;
    Color color{1, 1, 1, 1};
    float fill_amount = 1;
    // Takes the pointer for everything drawn under it, as a panel's backdrop does. Off unless the
    // scene says so: most images are decoration that presses go through.
    bool blocks_pointer = false;
};

// What a screen without pictures shows for a panel or an image: object names are an editor's
// names ("_diffcultySelection"), sprite names an artist's ("hurt_flash"), not words a player reads.
class Caption : public Component {
  public:
    std::string title;        // the heading of the panel this object is
    std::string description;  // what the object's image shows, in words
};

// The pointer's rule. UI is drawn in hierarchy order, the active scene's objects first and then
// the ones kept across scenes, so what comes later in that order lies over what came before. An
// active, enabled image marked `blocks_pointer` takes the pointer for everything drawn before it,
// its own ancestors excepted (a button's own picture is the button). The images carry no
// rectangles here, so a blocking image counts as covering the whole screen, which is what a
// panel's backdrop does in this game. Returns the object of the first blocking image drawn over
// `target`, or null when a pointer can reach it. Code calling a button directly is not bound by it.
const GameObject* pointer_blocker(Engine& engine, const GameObject& target);

class Button : public Behaviour {
  public:
    bool interactable = true;
    std::vector<Binding> on_click;  // set in the scene, called first, in order
    void add_listener(Behaviour& owner, std::function<void()> fn);
    void remove_all_listeners() { listeners_.clear(); }
    // Whether a click would reach anything: a scene binding or listener whose target is still
    // there. A button without one is a dead control, however live it looks.
    bool has_listeners() const;
    // Only an active, enabled, interactable button takes a click. Returns whether it did.
    bool accepts_click() const;
    bool click();

  private:
    std::vector<Listener> listeners_;
};

// Pointer down and up entries, as a press-and-hold button needs.
class EventTrigger : public Behaviour {
  public:
    std::vector<Binding> pointer_down;
    std::vector<Binding> pointer_up;
    bool accepts_pointer() const { return is_active_and_enabled(); }
    bool press();
    bool release();
};

// Immediate-mode drawing for the diagnostic overlays: what on_gui asked for this frame, in screen
// pixels (the device's screen size). The front end draws the items after the retained UI, over it.
struct Rect {
    float x = 0, y = 0, width = 0, height = 0;
};

// How a label is drawn. Text always starts at the rectangle's upper left corner.
struct GuiStyle {
    Color color{1, 1, 1, 1};
    int font_size = 0;  // pixels; 0 for the front end's own size
};

class Gui {
  public:
    enum class Kind { Label, TextArea };
    struct Item {
        Kind kind;
        Rect rect;
        std::string text;
        GuiStyle style;
    };
    void label(Rect r, std::string text, GuiStyle style = {}) {
        items.push_back({Kind::Label, r, std::move(text), style});
    }
    // A boxed area of text, drawn over a backdrop of its own.
    void text_area(Rect r, std::string text) {
        items.push_back({Kind::TextArea, r, std::move(text), {}});
    }
    std::vector<Item> items;
};

}  // namespace eng
