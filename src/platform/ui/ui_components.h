// The interface's components as plain data with their operations, so game code and tests use
// them whatever draws them: the canvas, rectangles with anchors, text labels, images, buttons,
// pointer event entries and the on-screen joystick. The renderer draws them and the interface
// system feeds them pointer input; both live elsewhere.
//
// Canvas units: the interface is laid out for a 1920x1080 frame (landscape), and the canvas
// scales so that this frame fits inside the screen and covers it (canvas_space.h): 1080 units
// high and wider on a wide screen, 1920 wide and taller on a narrow one; positions are in
// those units, origin at the bottom left, +y up.
#pragma once

#include "platform/base/math.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/binding.h"
#include "platform/scene/component.h"
#include "platform/scene/field_codec.h"

#include <string>
#include <string_view>
#include <vector>

namespace td {

class World;
class SceneObject;

inline constexpr Vec2 kCanvasReferenceSize{1920, 1080};

// The root of an interface tree: everything under it is drawn over the scene in canvas units.
// sortOrder puts one canvas over another (the ad card's canvas is drawn over the game's).
// A canvas lays its elements out in the area the screen's strips leave free (under the ad
// banner), unless it is fullScreen (the ad overlay that draws the strip itself).
class Canvas : public Component {
public:
    int sortOrder = 0;
    bool fullScreen = false;
};

// Where an interface element sits inside its parent's rectangle: anchors (fractions of the
// parent, 0..1), a pivot (fraction of its own size), an anchored position (offset of the pivot
// from the anchor point, canvas units), a size, and a turn about the screen's normal (degrees,
// counter-clockwise).
class UiRect : public Component {
public:
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 anchoredPosition{0, 0};
    Vec2 size{100, 100};
    float rotation = 0;

    // The rectangle in canvas units given the parent's (x, y, w, h); anchors that differ
    // stretch the element with the parent, size then adds to the stretched extent.
    Vec4 rectIn(const Vec4& parentRect) const;
    // The rectangle in canvas units, following the parents' UiRects up to the canvas, whose
    // own rectangle is its area on the world's screen (the whole canvas less the strips kept
    // by the ad banner, or all of it for a fullScreen canvas).
    Vec4 canvasRect() const;
    // The centre of canvasRect().
    Vec2 canvasCentre() const;
};

enum class TextAlign { Left, Center, Right };

class TextLabel : public Component {
public:
    std::string text;
    float fontSize = 48;
    Colour colour{1, 1, 1, 1};
    std::string align = "center";  // "left", "center", "right"
    bool bold = false;
    bool enabled = true;
};

// An image: a procedural shape ("rect", "rounded", "circle", "ring", and the icons "arrow"
// (pointing right), "back", "next", "prev", "play", "pause", "home", "restart", "sound", "mute",
// "lock", "star", "heart", "check", "close", "coin", "clock", "gear"; render/ui_shapes.cpp
// draws them), tinted by colour, drawn only while enabled, and filled up to fillAmount along
// fillMethod ("none", "horizontal", "vertical", "radial").
class Image : public Component {
public:
    bool enabled = true;
    Colour colour{1, 1, 1, 1};
    std::string shape = "rect";
    float fillAmount = 1.0f;
    std::string fillMethod = "none";
    // Blocks pointer input to what is under it even when it has no button.
    bool blocksInput = true;

    void setEnabled(bool e) { enabled = e; }
};

// A button: calls its bindings in order when pressed (a press and a release over it).
class Button : public Component {
public:
    std::vector<Binding> onClick;
    bool interactable = true;
    Colour pressedColour{0.8f, 0.8f, 0.8f, 1};
    // Set by the interface while a finger is held on it (the pressed look).
    bool held = false;

    // Carries out a press: every binding in order. Nothing while not interactable.
    void press();
};

// What the back key (Escape, the phone's back) does while this element is shown: the topmost
// shown element with a BackKey (in drawing order, as fingers find the topmost) takes the key,
// and nothing under it, nor any behaviour that reads the key later in the frame, sees that
// press (platform/ui/back_key.h). Its onBack bindings run in order; with none, the element's
// own Button is pressed (the screen's "back" or "resume" button).
class BackKey : public Component {
public:
    std::vector<Binding> onBack;

    // Carries the back key out as described above.
    void trigger();
};

// The outermost active canvases of the world in drawing order: ascending sortOrder, equal
// ones in scene order (a canvas inside another is drawn as part of the outer one).
std::vector<SceneObject*> outerCanvasesInDrawOrder(World& world);

enum class PointerEventKind { Press, Drag, Release };

// Pointer event entries: bindings run when a finger presses the object, on every movement of
// that finger while it stays down (wherever it moves), and when that finger lifts (wherever it
// lifts); the operation may take the pointer data.
class PointerEvents : public Component {
public:
    std::vector<Binding> onPress;
    std::vector<Binding> onDrag;
    std::vector<Binding> onRelease;

    void press(const PointerData& p);
    void drag(const PointerData& p);
    void release(const PointerData& p);

    // Appends an entry from code (a behaviour wiring a graphic's events to its own handlers):
    // the operation named op of target's class, which takes no argument or the pointer data.
    // False, logged as a content error naming both objects, when the class has no such
    // operation.
    bool addHandler(PointerEventKind kind, Component& target, std::string_view op);
};

// The on-screen joystick: a base with a stick image that follows the finger within `range`
// canvas units; its two axes, each in [-1, 1], are class-wide so that the joystick reset works
// without a reference to the joystick object.
class OnScreenJoystick : public Behaviour {
public:
    Ref<UiRect> stick;   // the stick image
    float range = 120;   // canvas units from centre to the rim

    static float horizontal;
    static float vertical;

    // Class-wide reset: both axes to 0, then the stick image back at its starting anchored
    // position (the one it had when its joystick was created).
    static void resetAll();
    // Both axes as a vector (x horizontal, y vertical).
    static Vec2 axes() { return {horizontal, vertical}; }

    void onCreate() override;
    void onDetach() override;
    // Pointer handlers (bound by the interface system or by content).
    void OnPress(const PointerData& p);
    void OnDrag(const PointerData& p);
    void OnRelease(const PointerData& p);
    // Sets the axes directly (keyboard, controller, scripts, the autoplay player) and moves
    // the stick to match.
    void setAxes(const Vec2& v);
    // The axes for a finger at canvas position p: its offset from the base's centre over
    // range, no longer than 1.
    Vec2 axesAt(const Vec2& p) const;

private:
    static Ref<UiRect> s_stick;
    static Vec2 s_stickStart;
    static bool s_haveStart;
};

}  // namespace td
