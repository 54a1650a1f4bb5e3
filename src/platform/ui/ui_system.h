// The interface system: at the input step of every frame it hands the fingers (touches, the
// mouse as a finger, scripted taps) to the interface elements under them, and drives the
// on-screen joystick from the keyboard and a controller's stick.
//
// What a finger reaches. The elements are the active objects with a UiRect under a Canvas.
// They are drawn canvas by canvas in ascending sortOrder (equal sortOrder: in scene order),
// and within a canvas in scene order, depth first, so a later element is drawn over an earlier
// one; a canvas inside another is part of the outer one. A point is tested against each
// element's rectangle as it is drawn: turned by its UiRect's rotation and its object's turn
// about z, and scaled by its object's x and y scale, about its pivot (an element scaled to
// nothing takes no fingers). The topmost element that takes input wins:
//   - an element with a Button, PointerEvents or OnScreenJoystick takes input, unless its own
//     Image is disabled (a hidden graphic takes no fingers);
//   - an element with an enabled Image whose blocksInput is on takes input (a dialog's panel
//     covers what is under it);
//   - labels and bare rectangles let fingers through.
// The winner's handler is the element itself or its nearest parent (up to its canvas) with a
// Button, PointerEvents or OnScreenJoystick, so a button's icon or label presses the button.
// An element with no handler only blocks.
//
// A finger that goes down on a handler keeps it until it lifts:
//   - Button: held (the pressed look) while the finger is over it; pressed (its bindings run,
//     once) when the finger lifts over the same button; nothing when it lifts elsewhere;
//   - PointerEvents: press, then drag on every movement, then release where it lifts, each
//     with the PointerData (canvas position, movement since the last event, press position,
//     finger id: -1 for the mouse, 0, 1, ... for fingers, 1000 and up for scripted ones);
//   - OnScreenJoystick on an object without PointerEvents: its OnPress, OnDrag and OnRelease
//     directly (content that binds them through PointerEvents gets them that way instead).
// Several fingers work at once: one on the joystick, another on a button.
//
// The keyboard (WASD, arrows) and a controller's stick drive the active joystick when no
// finger holds it. They act on change: after a joystick reset the character stands still until
// a key or the stick moves again.
#pragma once

#include "platform/base/math.h"
#include "platform/scene/handle.h"
#include "platform/scene/world.h"
#include "platform/ui/canvas_space.h"

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace td {

class Button;
class OnScreenJoystick;

class InterfaceSystem : public WorldSystem {
public:
    explicit InterfaceSystem(World& world);
    ~InterfaceSystem() override;
    InterfaceSystem(const InterfaceSystem&) = delete;
    InterfaceSystem& operator=(const InterfaceSystem&) = delete;

    void readInput(World&) override;

    // The screen the canvas is shown on, in the pixels the input backend uses; the window sets
    // it at start and on every resize. The reference 1920x1080 until set.
    void setScreenSize(const Vec2& pixels);
    Vec2 screenSize() const { return m_screen.sizePixels; }
    Vec2 canvasSize() const { return td::canvasSize(m_screen.sizePixels, stripsOf(m_world)); }

    struct Hit {
        SceneObject* element = nullptr;  // the topmost element there that takes input
        SceneObject* handler = nullptr;  // who gets the finger; nullptr when it only blocks
    };
    Hit hitTest(const Vec2& canvasPoint) const;

    // --- Scripted input (scenario scripts, the autoplay player) ----------------------------
    // Delivered at the input step of the coming frames exactly as fingers are, so a dialog
    // blocks a scripted tap as it blocks a finger. Actions queue up one after the other.

    // A tap (down and up in one frame) at the centre of the active object with this name.
    // False, with a warning, when there is no such active object with a UiRect.
    bool click(std::string_view objectName);
    // A tap at the centre of this element as it is drawn (after its own and its parents'
    // turns and scales), as a finger would tap it: whatever is drawn over it there takes the
    // tap instead (a warning names what did). False, with a warning, when the element is not
    // active under a canvas or is scaled to nothing.
    bool click(const SceneObject& element);
    // A tap at a canvas position.
    void tap(const Vec2& canvasPoint);
    // The centre of an active element as drawn, in canvas units; nothing when it is not active
    // under a canvas, has no UiRect, or is scaled to nothing.
    std::optional<Vec2> drawnCentre(const SceneObject& element) const;
    // Down at from, moving in equal steps over `frames` frames, up at to.
    void drag(const Vec2& from, const Vec2& to, int frames = 5);
    // A finger held on the active joystick so that its axes read `axes` (each in [-1, 1]),
    // from the next frame until releaseJoystick(); a later call moves it. False, with a
    // warning, when no joystick is active.
    bool holdJoystick(const Vec2& axes);
    void releaseJoystick();
    // True when no scripted action is waiting.
    bool scriptIdle() const { return m_script.empty(); }
    // The path of the handler the last scripted tap reached, or "" when something without a
    // handler blocked it or it hit nothing.
    const std::string& lastTapTarget() const { return m_lastTapTarget; }

    // Fingers down on an element right now (for tests and the debug overlay).
    int fingersDown() const { return static_cast<int>(m_fingers.size()); }

    static constexpr int kFirstScriptFinger = 1000;

private:
    struct Finger {
        int id = 0;
        ObjectRef handler;
        Vec2 last{0};
        Vec2 pressed{0};
        bool over = false;
        bool scripted = false;
        bool seen = false;  // seen in this frame's touch list
    };
    struct ScriptEvent {
        enum class Kind { Down, Move, Up } kind;
        int id;
        Vec2 position;
        ObjectRef expect;  // for a click on an element: the object it should reach
    };

    Finger* finger(int id, bool scripted);
    void fingerDown(int id, const Vec2& p, bool scripted);
    void fingerMove(Finger& f, const Vec2& p);
    void fingerUp(int id, const Vec2& p, bool scripted);
    void readTouches();
    void runScript();
    void driveJoystickFromKeys();
    void updateHeldLooks();
    int nextScriptFinger();

    World& m_world;
    CanvasScreen m_screen;
    std::vector<Finger> m_fingers;
    std::deque<std::vector<ScriptEvent>> m_script;
    std::vector<Ref<Button>> m_heldButtons;
    std::string m_lastTapTarget;
    int m_scriptFingerCounter = 0;
    // The scripted finger on the joystick, and where it should be.
    int m_holdFinger = -1;
    Ref<OnScreenJoystick> m_holdStick;
    std::optional<Vec2> m_holdAxes;
    bool m_holdRelease = false;
    Vec2 m_lastKeyStick{0};
};

// Installs the interface system in the world (and its screen as the world's CanvasScreen);
// the app keeps the owner and destroys it before the world.
std::unique_ptr<InterfaceSystem> installInterface(World& world);

}  // namespace td
