// The input state of one frame, as the game reads it. Backends (the window, a scenario script,
// the autoplay player) write it during step 1 of the frame; behaviours read it afterwards.
// Keys are named by the runtime's own names ("Escape" is the back key).
#pragma once

#include "platform/base/math.h"

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace td {

enum class Key { Escape, Up, Down, Left, Right, W, A, S, D, Space, Enter, F1, F3, Tab, Count };

// Parses a key name ("Escape", "W", "Up", ...); false for an unknown name.
bool parseKey(std::string_view name, Key& out);

struct Touch {
    int id = 0;
    Vec2 position{0};  // canvas reference units (1920x1080, origin bottom left)
    enum class Phase { Began, Moved, Stationary, Ended } phase = Phase::Began;
};

class Input {
public:
    // Called by the frame loop at the start of step 1: clears the per-frame edges.
    void beginFrame();

    void setKey(Key key, bool down);
    bool keyHeld(Key key) const { return m_held[static_cast<int>(key)]; }
    bool keyWentDown(Key key) const { return m_down[static_cast<int>(key)]; }
    bool keyWentUp(Key key) const { return m_up[static_cast<int>(key)]; }
    bool backKeyWentDown() const { return keyWentDown(Key::Escape); }

    // The primary pointer (mouse or first finger), canvas reference units.
    void setPointer(const Vec2& position) { m_pointer = position; }
    const Vec2& pointer() const { return m_pointer; }
    void setPointerButton(int button, bool down);
    bool pointerHeld(int button = 0) const;
    bool pointerWentDown(int button = 0) const;
    // Pointer motion this frame, in canvas units (the orbit camera reads it as its axes).
    void addPointerDelta(const Vec2& d) { m_pointerDelta += d; }
    const Vec2& pointerDelta() const { return m_pointerDelta; }
    void addWheel(float steps) { m_wheel += steps; }
    float wheel() const { return m_wheel; }

    std::vector<Touch>& touches() { return m_touches; }
    const std::vector<Touch>& touches() const { return m_touches; }

    // A two-axis stick from keys (WASD/arrows) or a controller, each in [-1, 1].
    void setStick(const Vec2& v) { m_stick = v; }
    Vec2 keyboardStick() const;
    const Vec2& controllerStick() const { return m_stick; }

private:
    bool m_held[static_cast<int>(Key::Count)] = {};
    bool m_down[static_cast<int>(Key::Count)] = {};
    bool m_up[static_cast<int>(Key::Count)] = {};
    Vec2 m_pointer{0};
    Vec2 m_pointerDelta{0};
    bool m_buttons[3] = {};
    bool m_buttonsDown[3] = {};
    float m_wheel = 0;
    Vec2 m_stick{0};
    std::vector<Touch> m_touches;
};

}  // namespace td
