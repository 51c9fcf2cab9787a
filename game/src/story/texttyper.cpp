#include "game/story/texttyper.hpp"

#include <vector>

#include "engine/game_object.hpp"
#include "engine/time.hpp"

namespace {

// Splits a UTF-8 text into whole characters, so the label never shows half of one.
std::vector<std::string> characters(const std::string& text) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < text.size();) {
        auto lead = static_cast<unsigned char>(text[i]);
        std::size_t len = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : 4;
        if (i + len > text.size()) len = text.size() - i;
        out.push_back(text.substr(i, len));
        i += len;
    }
    return out;
}

}  // namespace

void texttyper::start() {
    if (isWelcom) eng::Time::set_time_scale(0);
    start_routine("missionbottomread", missionbottomread());
}

eng::Routine texttyper::missionbottomread() {
    if (isWelcom) eng::Time::set_time_scale(0);
    if (missionbottom) missionbottom->text.clear();
    co_await eng::wait_real_seconds(0.2);
    if (isWelcom) eng::Time::set_time_scale(0);
    // The text as it stands now: a later change of Txt does not change what is being typed.
    const std::vector<std::string> letters = characters(Txt);
    for (const auto& letter : letters) {
        co_await eng::wait_real_seconds(0.08);
        auto* source = get_component<eng::AudioSource>();
        if (source && !source->is_playing()) {
            source->clip = TxtFx;
            source->play();
        }
        if (!missionbottom) continue;
        missionbottom->text += letter;
        if (missionbottom->text == Txt) {
            if (source) source->stop();
            co_return;
        }
    }
}
