// A short notice on screen, over everything (a dark strip near the bottom with a line of
// text), that goes by itself after a few seconds of real time: for what the player asked for and
// the device could not do (a store link that cannot be opened). It lives on an overlay kept
// across scene loads, built on first use; a new notice replaces the one showing. It takes no
// fingers.
#pragma once

#include "platform/scene/behaviour.h"
#include "platform/scene/handle.h"

#include <string>
#include <string_view>

namespace td {

class World;
class TextLabel;

class ScreenNotice : public Behaviour {
public:
    ObjectRef panel;
    Ref<TextLabel> text;

    // Shows text for `seconds` of real time (time stands still under a dialog).
    void show(std::string_view message, float seconds);
    bool showing() const;
    const std::string& message() const;

    void onFrame() override;

private:
    float m_left = 0;
};

inline constexpr float kNoticeSeconds = 3.5f;

// Shows the notice on the world's overlay (built on first use); returns it.
ScreenNotice& showScreenNotice(World& world, std::string_view message,
                               float seconds = kNoticeSeconds);
// The world's notice, or nullptr when none was ever shown.
ScreenNotice* screenNotice(World& world);

}  // namespace td
