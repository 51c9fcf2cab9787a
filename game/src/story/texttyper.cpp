#include "game/story/texttyper.hpp"

#include <algorithm>
#include <vector>

#include "engine/game_object.hpp"
#include "engine/text.hpp"
#include "engine/time.hpp"

namespace {

// Splits a UTF-8 text into whole characters, so the label never shows half of one.
std::vector<std::string> characters(const std::string& text) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < text.size();) {
        // A malformed byte is a character of its own rather than the start of a longer one.
        const std::size_t len = std::max<std::size_t>(1, eng::utf8_length(text, i));
        out.push_back(text.substr(i, len));
        i += len;
    }
    return out;
}

// The first `n` characters of a UTF-8 text.
std::string prefix(const std::string& text, std::size_t n) {
    std::string out;
    const auto letters = characters(text);
    for (std::size_t i = 0; i < n && i < letters.size(); ++i) out += letters[i];
    return out;
}

}  // namespace

void texttyper::start() {
    if (isWelcom) eng::Time::set_time_scale(0);
    start_routine("missionbottomread", missionbottomread());
}

// Hiding the panel ends the typing, and its sound with it.
void texttyper::on_disable() {
    stop_sound();
}

void texttyper::stop_sound() {
    if (!typing_sound_) return;
    typing_sound_ = false;
    if (auto* source = get_component<eng::AudioSource>()) source->stop();
}

eng::Routine texttyper::missionbottomread() {
    if (isWelcom) eng::Time::set_time_scale(0);
    if (missionbottom) missionbottom->text.clear();
    typing_sound_ = true;
    co_await eng::wait_real_seconds(0.2);
    if (isWelcom) eng::Time::set_time_scale(0);
    // The text as it stands now: a later change of Txt does not change what is being typed.
    const std::vector<std::string> letters = characters(Txt);
    for (const auto& letter : letters) {
        co_await eng::wait_real_seconds(0.08);
        auto* source = get_component<eng::AudioSource>();
        if (typing_sound_ && source && !source->is_playing()) {
            source->clip = TxtFx;
            source->play();
        }
        if (!missionbottom) continue;
        missionbottom->text += letter;
        if (missionbottom->text == Txt) break;
    }
    // Done, or out of letters because Txt was replaced while they were typed: either way the
    // sound ends with the typing rather than playing on over a finished label.
    stop_sound();
}

void Typing::awake() {
    textComp = get_component<eng::Text>();
}

void Typing::Typer(std::string text, float delay) {
    message = std::move(text);
    startdelay = delay;
    type_in();
}

eng::Routine Typing::TypeIn() {
    co_await eng::wait_seconds(startdelay);
    const std::size_t length = characters(message).size();
    for (std::size_t i = 0; i <= length; ++i) {
        if (textComp) textComp->text = prefix(message, i);
        co_await eng::wait_seconds(typingDelay);
    }
    start_routine("clearText", clearText());
}

eng::Routine Typing::clearText() {
    co_await eng::wait_seconds(4);
    if (auto* parent = game_object().parent()) parent->set_active(false);
    if (textComp) textComp->text.clear();
}

eng::Routine Typing::TypeOff() {
    for (std::size_t i = characters(message).size() + 1; i-- > 0;) {
        if (textComp) textComp->text = prefix(message, i);
        co_await eng::wait_seconds(typingDelay);
    }
}

const eng::MethodTable& Typing::methods() const {
    static const auto t = eng::MethodTable::of<Typing>({
        {"TypeIn", &Typing::type_in},
    });
    return t;
}
