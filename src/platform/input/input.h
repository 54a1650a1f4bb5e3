// The input state of one frame, as the game reads it. Backends (the window's SdlInput, a
// scenario script, the autoplay player) write it before or during step 1 of the frame;
// behaviours read it afterwards. Keys are named by the runtime's own names ("Escape" is the
// back key).
//
// Per-frame edges (keys that went down or up, pointer motion, the wheel, ended touches) are
// cleared by beginFrame(), which the world calls at the end of every frame (after step 7),
// so that what a backend writes between two frames is seen by the next one. A
// backend never calls it between writing events and the frame that should see them.
//
// Fingers: every finger is a Touch with an id; the mouse's left button is the finger
// Touch::kMouseId. A touch that began and ended between two frames is still in the list for
// one frame, with phase Ended, so that a quick tap is not lost.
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
    static constexpr int kMouseId = -1;  // the mouse's left button, as a finger
    int id = 0;
    Vec2 position{0};  // canvas units (1080 high, origin bottom left, +y up)
    enum class Phase { Began, Moved, Stationary, Ended } phase = Phase::Began;
};

class Input {
public:
    // Clears the per-frame edges (see above).
    void beginFrame();
    // Lets go of everything held: keys up, buttons up, every finger ended, the controller
    // stick centred (the window lost focus; nothing stays stuck down).
    void releaseAll();

    void setKey(Key key, bool down);
    bool keyHeld(Key key) const { return m_held[static_cast<int>(key)]; }
    bool keyWentDown(Key key) const { return m_down[static_cast<int>(key)]; }
    bool keyWentUp(Key key) const { return m_up[static_cast<int>(key)]; }
    bool backKeyWentDown() const { return keyWentDown(Key::Escape); }
    // Spends this frame's press of the key: later readers in the frame no longer see it go
    // down (the interface element that took the back key keeps it from the screen behind).
    void consumeKeyDown(Key key) { m_down[static_cast<int>(key)] = false; }

    // The primary pointer (mouse or first finger), canvas units.
    void setPointer(const Vec2& position) { m_pointer = position; }
    const Vec2& pointer() const { return m_pointer; }
    // Buttons: 0 the left one (or the first finger), 1 the right one (the orbit camera turns
    // while it is held), 2 the middle one.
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
    // The finger with this id that is still down, or nullptr.
    Touch* touch(int id);
    // A finger goes down, moves, lifts (canvas units). A finger that lifted this frame and goes
    // down again gets a second entry, so the release is not lost. Moving or lifting a finger
    // that is not down does nothing.
    void touchDown(int id, const Vec2& position);
    void touchMove(int id, const Vec2& position);
    void touchUp(int id, const Vec2& position);

    // Named axes, as the orbit camera reads them: "Mouse X" and "Mouse Y" (pointer motion
    // this frame, kMouseAxisPerUnit per canvas unit, +y up), "Mouse ScrollWheel" (wheel
    // notches this frame x kWheelAxisPerNotch, positive away from the player), "Horizontal"
    // and "Vertical" (the keyboard stick, else the controller stick). 0 for other names.
    static constexpr float kMouseAxisPerUnit = 0.1f;
    static constexpr float kWheelAxisPerNotch = 0.2f;
    float axis(std::string_view name) const;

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
