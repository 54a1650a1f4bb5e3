/*
 * Registers the interface components and gives them their behaviour: layout, running bindings, and
 * turning a finger's position into joystick axes. A rectangle is worked out afresh on each call,
 * from the outermost canvas's area down through the parents' rectangles, so a moved parent or
 * resized screen needs no update step. Pointer positions pass through axesAt to setAxes, which
 * writes the class-wide axes and moves the stick. Binding lists are copied before they run,
 * because a handler may change or destroy their owner.
 */
#include "platform/ui/ui_components.h"

#include "platform/base/log.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene_object.h"
#include "platform/scene/world.h"
#include "platform/ui/canvas_space.h"

#include <algorithm>

namespace td {

TD_REGISTER_CLASS(Canvas, "Canvas") {
    c.field("sortOrder", &Canvas::sortOrder);
    c.field("fullScreen", &Canvas::fullScreen);
}

TD_REGISTER_CLASS(UiRect, "UiRect") {
    c.field("anchorMin", &UiRect::anchorMin);
    c.field("anchorMax", &UiRect::anchorMax);
    c.field("pivot", &UiRect::pivot);
    c.field("anchoredPosition", &UiRect::anchoredPosition);
    c.field("size", &UiRect::size);
    c.field("rotation", &UiRect::rotation);
}

TD_REGISTER_CLASS(TextLabel, "TextLabel") {
    c.field("text", &TextLabel::text);
    c.field("fontSize", &TextLabel::fontSize);
    c.field("colour", &TextLabel::colour);
    c.field("align", &TextLabel::align);
    c.field("bold", &TextLabel::bold);
    c.field("enabled", &TextLabel::enabled);
}

TD_REGISTER_CLASS(Image, "Image") {
    c.field("enabled", &Image::enabled);
    c.field("colour", &Image::colour);
    c.field("shape", &Image::shape);
    c.field("fillAmount", &Image::fillAmount);
    c.field("fillMethod", &Image::fillMethod);
    c.field("blocksInput", &Image::blocksInput);
}

// held is not registered: it is run-time state that the interface sets while a finger is down.
TD_REGISTER_CLASS(Button, "Button") {
    c.field("onClick", &Button::onClick);
    c.field("interactable", &Button::interactable);
    c.field("pressedColour", &Button::pressedColour);
    c.operation("Press", &Button::press);
}

TD_REGISTER_CLASS(PointerEvents, "PointerEvents") {
    c.field("onPress", &PointerEvents::onPress);
    c.field("onDrag", &PointerEvents::onDrag);
    c.field("onRelease", &PointerEvents::onRelease);
}

TD_REGISTER_CLASS(OnScreenJoystick, "OnScreenJoystick") {
    c.field("stick", &OnScreenJoystick::stick);
    c.field("range", &OnScreenJoystick::range);
    c.operation("OnPress", &OnScreenJoystick::OnPress);
    c.operation("OnDrag", &OnScreenJoystick::OnDrag);
    c.operation("OnRelease", &OnScreenJoystick::OnRelease);
}

// Finds the point that the pivot sits on, then steps back by the pivot's share of the size. In a
// 1920x1080 parent at (0, 0), anchors and pivot (0.5, 0), position (0, 150) and size 1500x120 give
// anchor point (960, 0) and origin (960 - 750, 150) = (210, 150). Rotation plays no part here.
Vec4 UiRect::rectIn(const Vec4& parent) const {
    Vec2 pMin{parent.x, parent.y};
    Vec2 pSize{parent.z, parent.w};
    Vec2 aMin = pMin + anchorMin * pSize;
    Vec2 aMax = pMin + anchorMax * pSize;
    Vec2 extent = (aMax - aMin) + size;
    Vec2 anchorPoint = aMin + (aMax - aMin) * pivot;
    Vec2 origin = anchorPoint + anchoredPosition - extent * pivot;
    return {origin.x, origin.y, extent.x, extent.y};
}

Vec4 UiRect::canvasRect() const {
    // The parent rectangle is the nearest parent's UiRect, up to the outermost canvas, whose
    // rectangle is its area of the canvas (a canvas inside another is laid out as part of it).
    const Canvas* outer = nullptr;
    for (SceneObject* p = &object(); p; p = p->parent()) {
        // This object's own UiRect is skipped, or the call would recurse into itself for ever. The
        // first one found above it does the rest of the climb through its own canvasRect.
        if (UiRect* r = p->find<UiRect>(); r && r != this) return rectIn(r->canvasRect());
        if (const Canvas* c = p->find<Canvas>()) {
            bool nested = false;
            // A canvas with another above it does not end the walk; its fullScreen flag is ignored
            // in favour of the outermost one's.
            for (SceneObject* q = p->parent(); q && !nested; q = q->parent()) nested = q->find<Canvas>();
            if (!nested) {
                outer = c;
                break;
            }
        }
    }
    // Reached when no parent has a UiRect. Without a canvas, the area is the one for a canvas that
    // is not fullScreen.
    return rectIn(canvasAreaOf(object().world(), outer && outer->fullScreen));
}

Vec2 UiRect::canvasCentre() const {
    Vec4 r = canvasRect();
    return {r.x + r.z * 0.5f, r.y + r.w * 0.5f};
}

void Button::press() {
    if (!interactable) return;
    // A handler may load a scene or destroy this button: copy the bindings first.
    std::vector<Binding> bindings = onClick;
    for (const Binding& b : bindings) b.invoke();
}

namespace {
void runAll(const std::vector<Binding>& list, const PointerData& p) {
    std::vector<Binding> copy = list;
    for (const Binding& b : copy) b.invoke(&p);
}
}  // namespace

void PointerEvents::press(const PointerData& p) { runAll(onPress, p); }
void PointerEvents::drag(const PointerData& p) { runAll(onDrag, p); }
void PointerEvents::release(const PointerData& p) { runAll(onRelease, p); }

bool PointerEvents::addHandler(PointerEventKind kind, Component& target, std::string_view op) {
    const OperationInfo* info = target.classInfo().findOperation(op);
    // An operation that takes another kind of argument is refused here, when it is wired, rather
    // than when the event comes.
    if (!info || (info->arg != ArgKind::None && info->arg != ArgKind::Pointer)) {
        Log::contentf("{}: pointer event handler {}.{} on '{}' is not an operation without an "
                      "argument or with the pointer data",
                      object().path(), target.classInfo().name, op, target.object().path());
        return false;
    }
    Binding b;
    b.target = target.object().ref();
    b.targetPath = target.object().path();
    b.className = target.classInfo().name;
    b.operation = std::string(op);
    // The operation and component already found are stored beside their names.
    b.op = info;
    b.component = &target;
    std::vector<Binding>& list = kind == PointerEventKind::Press  ? onPress
                                 : kind == PointerEventKind::Drag ? onDrag
                                                                  : onRelease;
    list.push_back(std::move(b));
    return true;
}

float OnScreenJoystick::horizontal = 0;
float OnScreenJoystick::vertical = 0;
// Shared by all joysticks: the last one created with a stick is the one resetAll moves back.
Ref<UiRect> OnScreenJoystick::s_stick;
Vec2 OnScreenJoystick::s_stickStart{0};
bool OnScreenJoystick::s_haveStart = false;

void OnScreenJoystick::onCreate() {
    if (!stick) {
        Log::contentf("{}: OnScreenJoystick has no stick image", object().path());
        return;
    }
    s_stick = stick;
    s_stickStart = stick->anchoredPosition;
    s_haveStart = true;
}

// Lets go of the shared stick only if it is still this joystick's, so one created later keeps its
// own.
void OnScreenJoystick::onDetach() {
    if (s_stick.get() == stick.get()) s_stick = Ref<UiRect>();
}

void OnScreenJoystick::resetAll() {
    horizontal = 0;
    vertical = 0;
    if (UiRect* r = s_stick.get(); r && s_haveStart) r->anchoredPosition = s_stickStart;
}

// Shortens a vector longer than 1 but keeps its direction: (3, 4) has length 5 and becomes (0.6,
// 0.8), which puts the stick (72, 96) from its start at range 120. Shorter vectors pass unchanged,
// so a half push stays a half push.
void OnScreenJoystick::setAxes(const Vec2& v) {
    Vec2 a = v;
    float len = glm::length(a);
    if (len > 1) a /= len;
    horizontal = a.x;
    vertical = a.y;
    if (UiRect* r = stick.get()) r->anchoredPosition = s_stickStart + a * range;
}

// A press counts as a drag to the same point, so touching off centre steers at once.
void OnScreenJoystick::OnPress(const PointerData& p) { OnDrag(p); }

Vec2 OnScreenJoystick::axesAt(const Vec2& p) const {
    UiRect* base = object().find<UiRect>();
    if (!base) return Vec2(0);
    // At range 120, a finger 60 units right of the centre gives (0.5, 0), and one 240 units right
    // is cut to (1, 0). The floor of 1 keeps a zero range from dividing by zero.
    Vec2 a = (p - base->canvasCentre()) / std::max(range, 1.0f);
    float len = glm::length(a);
    return len > 1 ? a / len : a;
}

void OnScreenJoystick::OnDrag(const PointerData& p) {
    // axesAt would answer (0, 0) without a UiRect, and setAxes would then recentre the stick;
    // returning here leaves the axes as they were.
    if (!object().find<UiRect>()) {
        Log::contentf("{}: OnScreenJoystick has no UiRect to measure the finger from",
                      object().path());
        return;
    }
    setAxes(axesAt(p.position));
}

void OnScreenJoystick::OnRelease(const PointerData&) { resetAll(); }

}  // namespace td

namespace td {

TD_REGISTER_CLASS(BackKey, "BackKey") { c.field("onBack", &BackKey::onBack); }

// Bindings take precedence over the Button, which is pressed only when onBack is empty. That press
// goes through Button::press, so a button that is not interactable does nothing.
void BackKey::trigger() {
    // A binding may load a scene or destroy this element: copy the bindings first.
    std::vector<Binding> bindings = onBack;
    if (!bindings.empty()) {
        for (const Binding& b : bindings) b.invoke();
    } else if (Button* button = object().find<Button>()) {
        button->press();
    } else {
        Log::contentf("{}: BackKey has no onBack binding and no Button to press", object().path());
    }
}

std::vector<SceneObject*> outerCanvasesInDrawOrder(World& world) {
    struct Entry {
        SceneObject* object;
        int sortOrder;
    };
    std::vector<Entry> canvases;
    world.visitActive([&](SceneObject& o) {
        if (Canvas* c = o.find<Canvas>()) {
            bool nested = false;
            // Only outermost canvases are listed, so the sortOrder of a nested one has no effect
            // here.
            for (SceneObject* p = o.parent(); p && !nested; p = p->parent()) nested = p->find<Canvas>();
            if (!nested) canvases.push_back({&o, c->sortOrder});
        }
        return true;
    });
    // The sort must be stable to keep equal canvases in the order they were visited: orders 5, 0,
    // 5 come out as 0, the first 5, the second 5.
    std::stable_sort(canvases.begin(), canvases.end(),
                     [](const Entry& a, const Entry& b) { return a.sortOrder < b.sortOrder; });
    std::vector<SceneObject*> out;
    out.reserve(canvases.size());
    for (const Entry& e : canvases) out.push_back(e.object);
    return out;
}

}  // namespace td
