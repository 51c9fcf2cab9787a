/*
 * Writes the state of a running engine as indented text: the frame and time scale, then the
 * objects of the active scene, then those kept across scenes. dump_scene walks one scene, gives an
 * object one line unless it is about to be destroyed, and lets describe add a piece for each
 * component. quote_text makes stored text printable and also serves the script runner's messages.
 */
#include "app/dump.hpp"

#include <sstream>

#include "engine/rendering.hpp"
#include "engine/text.hpp"
#include "engine/ui.hpp"

namespace app {
namespace {

// Stream formatting drops trailing zeros: 0.5f gives 0.5, where std::to_string would give
// 0.500000.
std::string number(float v) {
    std::ostringstream s;
    s << v;
    return s.str();
}

std::string describe(const eng::Component& c) {
    std::string out = c.type_name();
    if (auto* t = dynamic_cast<const eng::Text*>(&c)) {
        out += " " + quote_text(t->text);
    } else if (auto* s = dynamic_cast<const eng::Slider*>(&c)) {
        out += " " + number(s->value()) + " (" + number(s->min_value) + ".." +
               number(s->max_value) + ")";
    } else if (auto* b = dynamic_cast<const eng::Button*>(&c)) {
        if (!b->interactable) out += " (not interactable)";
    } else if (auto* r = dynamic_cast<const eng::Renderer*>(&c)) {
        const eng::Material* m = r->shown_material();
        out += " " + (m ? quote_text(m->name) : std::string("(no material)"));
    }
    // Asked apart from the chain above, so a component that got its detail there can still be
    // marked disabled.
    if (auto* b = dynamic_cast<const eng::Behaviour*>(&c); b && !b->enabled()) out += " (disabled)";
    return out;
}

void dump_scene(const eng::Scene& scene, std::ostream& out) {
    scene.visit([&](eng::GameObject& o) {
        if (o.destroy_pending()) return;
        int depth = 0;
        // Two spaces for each ancestor: an object below two parents is indented by four.
        for (auto* p = o.parent(); p; p = p->parent()) ++depth;
        out << std::string(static_cast<std::size_t>(depth) * 2, ' ') << o.path();
        if (!o.active_self())
            out << "  [off]";
        else if (!o.active_in_hierarchy())
            out << "  [on, parent off]";
        else
            out << "  [on]";
        for (const auto& c : o.components()) out << "  " << describe(*c);
        out << '\n';
    });
}

}  // namespace

std::string quote_text(std::string_view text) {
    std::string out;
    // Quotes and backslashes are escaped so that the closing quote stays unmistakable: a"b comes
    // out as "a\"b". A line break is two visible characters by the time escape_controls sees the
    // text.
    for (char c : text) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                out += c;
        }
    }
    // Texts come from stored files and settings: no control byte reaches the terminal raw.
    return "\"" + eng::escape_controls(out) + "\"";
}

void dump(eng::Engine& engine, std::ostream& out) {
    out << "frame " << engine.frame_count() << ", time scale " << engine.time_scale() << '\n';
    if (auto* s = engine.active_scene()) {
        out << "scene " << quote_text(s->name()) << " (build index " << s->build_index() << ")\n";
        dump_scene(*s, out);
    } else {
        out << "no scene\n";
    }
    if (!engine.persistent_scene().roots().empty()) {
        out << "kept across scenes\n";
        dump_scene(engine.persistent_scene(), out);
    }
}

std::string dump(eng::Engine& engine) {
    std::ostringstream s;
    dump(engine, s);
    return s.str();
}

}  // namespace app
