// The typewriter text: a label's text typed back in one UTF-16 unit at a time on the game clock,
// then its button shown. Labels hold UTF-8, so the text goes through UTF-16 and back at every
// unit; a lone half of a pair (the first half of a character outside the basic plane, for one
// pause) is kept in its three-byte form so that the next unit completes the character.
#include "missions/missions.h"

#include "platform/base/log.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene_object.h"
#include "platform/scene/world.h"

#include <algorithm>

namespace td {

TD_REGISTER_CLASS(TextTyper, "TextTyper") {
    c.field("letterPause", &TextTyper::letterPause);
    c.field("typeSound1", &TextTyper::typeSound1);
    c.field("typeSound2", &TextTyper::typeSound2);
    c.field("tapButton", &TextTyper::tapButton);
}

namespace missions {

std::u16string toUtf16(std::string_view s) {
    std::u16string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        const int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        char32_t cp = 0xFFFD;
        std::size_t used = 1;
        if (extra == 0) {
            cp = c;
        } else if (extra > 0 && i + static_cast<std::size_t>(extra) < s.size()) {
            char32_t v = c & (0x3F >> extra);
            bool ok = true;
            for (int k = 1; k <= extra; ++k) {
                const auto cc = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
                if ((cc >> 6) != 2) {
                    ok = false;
                    break;
                }
                v = (v << 6) | (cc & 0x3F);
            }
            static constexpr char32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
            if (ok && v >= kLeast[extra] && v <= 0x10FFFF) {
                cp = v;
                used = static_cast<std::size_t>(extra) + 1;
            }
        }
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            // A surrogate in its three-byte form stays that unit.
            out.push_back(static_cast<char16_t>(cp));
        }
        i += used;
    }
    return out;
}

std::string toUtf8(std::u16string_view s) {
    std::string out;
    out.reserve(s.size());
    auto put = [&out](char32_t cp) {
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    };
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char16_t u = s[i];
        if (u >= 0xD800 && u < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 &&
            s[i + 1] < 0xE000) {
            put(0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) +
                (static_cast<char32_t>(s[i + 1]) - 0xDC00));
            ++i;
        } else {
            put(u);
        }
    }
    return out;
}

}  // namespace missions

void TextTyper::onStartup() {
    textComp = object().find<TextLabel>();
    if (!textComp) {
        Log::contentf("{}: TextTyper has no TextLabel on its object to type into", object().path());
        message.clear();
    } else {
        message = textComp->text;
        textComp->text.clear();
    }
    startRoutine(TypeText());
}

// Each unit is appended to the label's text as it is now, so a text written over the label
// meanwhile keeps the rest of the typing. The pauses are counted from start-up on the game clock
// (unit k shows k pauses after start-up), so the typing keeps its pace whatever the frame rate.
Routine TextTyper::TypeText() {
    std::u16string units = missions::toUtf16(message);
    const double startedAt = clock().time();
    for (std::size_t index = 0; index < units.size(); ++index) {
        if (TextLabel* label = textComp.get()) {
            std::u16string shown = missions::toUtf16(label->text);
            shown.push_back(units[index]);
            label->text = missions::toUtf8(shown);
        }
        const double due = startedAt + static_cast<double>(index + 1) * letterPause;
        co_await waitSeconds(static_cast<float>(std::max(0.0, due - clock().time())));
    }
    units.clear();
    CallKKK();
}

void TextTyper::CallKKK() {
    m_finished = true;
    if (SceneObject* b = tapButton.get())
        b->setActive(true);
    else
        Log::contentf("{}: TextTyper.tapButton is empty", object().path());
}

}  // namespace td
