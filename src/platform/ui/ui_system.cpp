#include "platform/ui/ui_system.h"

#include "platform/base/log.h"
#include "platform/input/input.h"
#include "platform/scene/pointer_data.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene_object.h"
#include "platform/ui/ui_components.h"

#include <algorithm>
#include <cmath>

namespace td {

namespace {

// The interface components of one object, found in one pass over its components by their
// registered class (a pointer compare: hit tests visit every interface object).
struct UiParts {
    Canvas* canvas = nullptr;
    UiRect* rect = nullptr;
    Image* image = nullptr;
    bool handler = false;  // a Button, PointerEvents or OnScreenJoystick

    // The class records are looked up once, on the first call, and kept in statics, so the classes
    // must be registered before the first hit test. If an object has several images the first one
    // counts.
    explicit UiParts(const SceneObject& o) {
        static const ClassInfo* const kCanvas = ClassRegistry::instance().find<Canvas>();
        static const ClassInfo* const kRect = ClassRegistry::instance().find<UiRect>();
        static const ClassInfo* const kImage = ClassRegistry::instance().find<Image>();
        static const ClassInfo* const kButton = ClassRegistry::instance().find<Button>();
        static const ClassInfo* const kEvents = ClassRegistry::instance().find<PointerEvents>();
        static const ClassInfo* const kStick = ClassRegistry::instance().find<OnScreenJoystick>();
        for (const auto& c : o.components()) {
            const ClassInfo* info = &c->classInfo();
            if (info == kRect) rect = static_cast<UiRect*>(c.get());
            else if (info == kImage) image = image ? image : static_cast<Image*>(c.get());
            else if (info == kCanvas) canvas = static_cast<Canvas*>(c.get());
            else if (info == kButton || info == kEvents || info == kStick) handler = true;
        }
    }
    bool takesInput() const {
        // A disabled image is not drawn, so it takes the whole element out of hit testing, even
        // one with a handler.
        if (image && !image->enabled) return false;
        return handler || (image && image->blocksInput);
    }
};


// All four edges count as inside, so where two elements share an edge both contain it and drawing
// order decides.
bool contains(const Vec4& r, const Vec2& p) {
    return p.x >= r.x && p.x <= r.x + r.z && p.y >= r.y && p.y <= r.y + r.w;
}

struct HitWalk {
    Vec2 point;
    Vec4 root;
    Vec4 area;        // a canvas's area: what the screen's strips leave
    Vec4 fullArea;    // a fullScreen canvas's: the whole canvas
    // Counts the rectangles met, so a higher number means drawn later and therefore on top within
    // one sort order.
    long index = 0;
    int bestSort = 0;
    long bestIndex = -1;
    SceneObject* best = nullptr;
};

// Takes a point into the frame of an element that is drawn turned (its UiRect's rotation plus
// its object's own turn about z) and scaled (its object's x and y scale) about its pivot, as the
// renderer draws it (its slight shrink while held is left out, so the target stays put under
// the finger). False when the element is scaled to nothing (nothing of it is seen).
bool intoElementFrame(const SceneObject& o, const UiRect& r, const Vec4& rect, Vec2& point) {
    float turn = r.rotation;
    // Skips the conversion to Euler angles for objects that are not turned.
    if (o.localRotation() != Quat(1, 0, 0, 0)) {
        float z = o.localEuler().z;
        // Brings the angle into a signed range, so 350 becomes -10 and can cancel a rotation of 10
        // exactly, which lets the early return below apply.
        turn += z > 180 ? z - 360 : z;
    }
    Vec2 scale{o.localScale().x, o.localScale().y};
    if (turn == 0 && scale == Vec2(1)) return true;
    // Guards the division by scale below.
    if (std::abs(scale.x) < 1e-6f || std::abs(scale.y) < 1e-6f) return false;
    Vec2 pivot{rect.x + rect.z * r.pivot.x, rect.y + rect.w * r.pivot.y};
    // Undoes the drawing transform: the point is turned back by -turn about the pivot, then
    // divided by the scale. With turn 90 and scale 2, a point 100 above the pivot turns to 100
    // right of it and ends up 50 right, ready to compare with the unturned rectangle.
    float a = glm::radians(-turn), c = std::cos(a), s = std::sin(a);
    Vec2 d = point - pivot;
    Vec2 turned{c * d.x - s * d.y, s * d.x + c * d.y};
    point = pivot + turned / scale;
    return true;
}

// Walks the objects in drawing order. `point` is the finger in the frame of the parent's
// element. A canvas is laid out in its area of the canvas (what the screen's strips leave, or
// all of it when fullScreen); a canvas inside another is part of the outer one and takes its
// sort order.
void visit(SceneObject& o, const Canvas* canvas, Vec4 parentRect, Vec2 point, bool seen, HitWalk& w) {
    if (!o.activeInScene()) return;
    UiParts parts(o);
    if (!canvas && parts.canvas) {
        canvas = parts.canvas;
        parentRect = canvas->fullScreen ? w.fullArea : w.area;
        point = w.point;
        seen = true;
    }
    Vec4 forChildren = parentRect;
    if (parts.rect) {
        Vec4 rect = parts.rect->rectIn(parentRect);
        forChildren = rect;
        if (seen) seen = intoElementFrame(o, *parts.rect, rect, point);
        long index = w.index++;
        if (canvas && seen && contains(rect, point) && parts.takesInput()) {
            bool above = w.best == nullptr || canvas->sortOrder > w.bestSort ||
                         (canvas->sortOrder == w.bestSort && index > w.bestIndex);
            if (above) {
                w.best = &o;
                w.bestSort = canvas->sortOrder;
                w.bestIndex = index;
            }
        }
    }
    for (SceneObject* c : o.children()) visit(*c, canvas, forChildren, point, seen, w);
}

PointerData pointerData(int id, const Vec2& p, const Vec2& last, const Vec2& pressed) {
    PointerData d;
    d.position = p;
    d.delta = p - last;
    d.pressPosition = pressed;
    d.pointerId = id;
    return d;
}

}  // namespace

// The world is handed pointers to this object and to m_screen, so the system must keep its address
// and the world must outlive it.
InterfaceSystem::InterfaceSystem(World& world) : m_world(world) {
    m_world.addSystem(this);
    m_world.setService<CanvasScreen>(&m_screen);
    m_world.setService<InterfaceSystem>(this);
}

InterfaceSystem::~InterfaceSystem() {
    for (Ref<Button>& b : m_heldButtons)
        if (Button* button = b.get()) button->held = false;
    m_world.removeSystem(this);
    // A service is removed only if it is still ours, so one that has since been installed in its
    // place stays.
    if (m_world.service<CanvasScreen>() == &m_screen) m_world.setService<CanvasScreen>(nullptr);
    if (m_world.service<InterfaceSystem>() == this) m_world.setService<InterfaceSystem>(nullptr);
}

std::unique_ptr<InterfaceSystem> installInterface(World& world) {
    return std::make_unique<InterfaceSystem>(world);
}

void InterfaceSystem::setScreenSize(const Vec2& pixels) {
    // Sizes below one pixel are raised to 1, so a minimised window reported as 0x0 is stored as
    // 1x1.
    m_screen.sizePixels = Vec2(std::max(pixels.x, 1.0f), std::max(pixels.y, 1.0f));
}

InterfaceSystem::Hit InterfaceSystem::hitTest(const Vec2& p) const {
    HitWalk w;
    w.point = p;
    Vec2 size = canvasSize();
    w.root = Vec4(0, 0, size.x, size.y);
    ScreenStrips strips = stripsOf(m_world);
    w.area = canvasArea(m_screen.sizePixels, strips, false);
    w.fullArea = canvasArea(m_screen.sizePixels, strips, true);
    for (SceneObject* r : m_world.roots()) visit(*r, nullptr, w.root, p, true, w);
    Hit hit;
    hit.element = w.best;
    for (SceneObject* o = w.best; o; o = o->parent()) {
        UiParts parts(*o);
        if (parts.handler) {
            hit.handler = o;
            break;
        }
        if (parts.canvas) break;
    }
    return hit;
}

// --- Fingers ----------------------------------------------------------------------------

InterfaceSystem::Finger* InterfaceSystem::finger(int id, bool scripted) {
    for (Finger& f : m_fingers)
        if (f.id == id && f.scripted == scripted) return &f;
    return nullptr;
}

void InterfaceSystem::fingerDown(int id, const Vec2& p, bool scripted) {
    if (finger(id, scripted)) fingerUp(id, p, scripted);  // a down without its up: end it first
    Hit hit = hitTest(p);
    Finger f;
    f.id = id;
    f.last = p;
    f.pressed = p;
    f.scripted = scripted;
    f.seen = true;
    f.over = hit.handler != nullptr;
    if (hit.handler) f.handler = hit.handler->ref();
    // Stored even when nothing was hit, so that this finger is not taken for a new press on the
    // next frame and cannot start pressing something it slides onto.
    m_fingers.push_back(f);
    SceneObject* h = hit.handler;
    if (!h) return;
    // The same point is passed three times, which makes the delta of a press zero.
    PointerData d = pointerData(id, p, p, p);
    // PointerEvents takes precedence: on an object that has both, the joystick gets the finger
    // only through bindings.
    if (PointerEvents* pe = h->find<PointerEvents>()) {
        pe->press(d);
    } else if (OnScreenJoystick* j = h->find<OnScreenJoystick>()) {
        j->OnPress(d);
    }
}

void InterfaceSystem::fingerMove(Finger& f, const Vec2& p) {
    // A finger at rest sends no drag events. This also covers the move that readTouches makes
    // right after a new press.
    if (p == f.last) return;
    Vec2 last = f.last;
    f.last = p;
    SceneObject* h = f.handler.get();
    if (!h || !h->activeInScene()) return;
    if (h->find<Button>()) f.over = hitTest(p).handler == h;  // for the pressed look only
    // Everything needed from f is read before the handler runs. f refers into m_fingers, which a
    // handler may change, so do not use it after the call.
    PointerData d = pointerData(f.id, p, last, f.pressed);
    if (PointerEvents* pe = h->find<PointerEvents>()) {
        pe->drag(d);
    } else if (OnScreenJoystick* j = h->find<OnScreenJoystick>()) {
        j->OnDrag(d);
    }
}

void InterfaceSystem::fingerUp(int id, const Vec2& p, bool scripted) {
    auto it = std::find_if(m_fingers.begin(), m_fingers.end(),
                           [&](const Finger& f) { return f.id == id && f.scripted == scripted; });
    if (it == m_fingers.end()) return;
    // Copied and erased before any handler runs, so the finger is already gone if a handler causes
    // another release of the same id.
    Finger f = *it;
    m_fingers.erase(it);
    SceneObject* h = f.handler.get();
    if (!h || !h->activeInScene()) return;
    PointerData d = pointerData(f.id, p, f.last, f.pressed);
    // Tested before the release handler, which may move or hide elements; the click is judged by
    // what was under the finger as it lifted.
    bool over = hitTest(p).handler == h;
    ObjectRef ref = h->ref();
    if (PointerEvents* pe = h->find<PointerEvents>()) {
        pe->release(d);
    } else if (OnScreenJoystick* j = h->find<OnScreenJoystick>()) {
        j->OnRelease(d);
    }
    // A release handler may have switched the object off; a hidden button is not pressed.
    h = ref.get();
    if (!h || !h->activeInScene() || !over) return;
    if (Button* b = h->find<Button>()) {
        // Cleared before press, because a binding may destroy the button.
        b->held = false;
        b->press();
    }
}

void InterfaceSystem::readTouches() {
    Input& input = m_world.input();
    // Marks all fingers as unseen; the loop below marks those still in the touch list, and the
    // rest are lifted at the end.
    for (Finger& f : m_fingers) f.seen = false;
    // Copied: a handler may write the input (a script, a test) while we walk it.
    std::vector<Touch> touches = input.touches();
    for (const Touch& t : touches) {
        Finger* f = finger(t.id, false);
        if (!f) {
            fingerDown(t.id, t.position, false);
            // Looked up again because fingerDown adds to the vector, and a press handler may have
            // ended the finger, in which case it is skipped.
            f = finger(t.id, false);
        }
        if (!f) continue;
        f->seen = true;
        // A touch first seen already ended still gets a press and then a release within this one
        // call.
        if (t.phase == Touch::Phase::Ended)
            fingerUp(t.id, t.position, false);
        else
            fingerMove(*f, t.position);
    }
    // A finger that vanished from the list without lifting (the input was cleared) is lifted
    // where it was last.
    std::vector<std::pair<int, Vec2>> gone;
    for (const Finger& f : m_fingers)
        if (!f.scripted && !f.seen) gone.emplace_back(f.id, f.last);
    // Lifted from a separate list because fingerUp erases from m_fingers, which would upset a loop
    // over it.
    for (const auto& [id, p] : gone) fingerUp(id, p, false);
}

// --- Scripted input ------------------------------------------------------------------------

int InterfaceSystem::nextScriptFinger() {
    // The joystick finger keeps its id; others cycle through a range well away from it.
    m_scriptFingerCounter = (m_scriptFingerCounter + 1) % 500;
    return kFirstScriptFinger + 1 + m_scriptFingerCounter;
}

bool InterfaceSystem::click(std::string_view name) {
    SceneObject* o = m_world.findByName(name);
    if (!o || !o->find<UiRect>()) {
        Log::warnf("interface: no active interface element named '{}' to click", name);
        return false;
    }
    return click(*o);
}

bool InterfaceSystem::click(const SceneObject& element) {
    std::optional<Vec2> c = drawnCentre(element);
    if (!c) {
        Log::warnf("interface: '{}' is not shown, so it cannot be clicked", element.path());
        return false;
    }
    int id = nextScriptFinger();
    m_script.push_back({{ScriptEvent::Kind::Down, id, *c, element.ref()},
                        {ScriptEvent::Kind::Up, id, *c, {}}});
    return true;
}

std::optional<Vec2> InterfaceSystem::drawnCentre(const SceneObject& element) const {
    if (!element.activeInScene() || !element.find<UiRect>()) return std::nullopt;
    // The chain from the outermost canvas down to the element.
    std::vector<const SceneObject*> chain;
    const SceneObject* canvas = nullptr;
    for (const SceneObject* o = &element; o; o = o->parent()) {
        chain.push_back(o);
        if (o->find<Canvas>()) canvas = o;
    }
    if (!canvas) return std::nullopt;
    while (chain.back() != canvas) chain.pop_back();
    std::reverse(chain.begin(), chain.end());
    Vec4 parentRect = canvasArea(m_screen.sizePixels, stripsOf(m_world),
                                 canvas->find<Canvas>()->fullScreen);
    struct Frame {
        const SceneObject* object;
        const UiRect* rect;
        Vec4 area;
    };
    std::vector<Frame> frames;
    for (const SceneObject* o : chain) {
        const UiRect* r = o->find<UiRect>();
        if (!r) continue;
        Vec4 area = r->rectIn(parentRect);
        frames.push_back({o, r, area});
        parentRect = area;
    }
    if (frames.empty()) return std::nullopt;
    const Vec4& own = frames.back().area;
    Vec2 p{own.x + own.z * 0.5f, own.y + own.w * 0.5f};
    // Out through each element's turn and scale about its pivot, innermost first.
    for (auto it = frames.rbegin(); it != frames.rend(); ++it) {
        const SceneObject& o = *it->object;
        float turn = it->rect->rotation;
        if (o.localRotation() != Quat(1, 0, 0, 0)) {
            float z = o.localEuler().z;
            turn += z > 180 ? z - 360 : z;
        }
        Vec2 scale{o.localScale().x, o.localScale().y};
        if (turn == 0 && scale == Vec2(1)) continue;
        if (std::abs(scale.x) < 1e-6f || std::abs(scale.y) < 1e-6f) return std::nullopt;
        Vec2 pivot{it->area.x + it->area.z * it->rect->pivot.x,
                   it->area.y + it->area.w * it->rect->pivot.y};
        Vec2 d = (p - pivot) * scale;
        float a = glm::radians(turn), c = std::cos(a), s = std::sin(a);
        p = pivot + Vec2(c * d.x - s * d.y, s * d.x + c * d.y);
    }
    return p;
}

void InterfaceSystem::tap(const Vec2& p) {
    int id = nextScriptFinger();
    m_script.push_back({{ScriptEvent::Kind::Down, id, p, {}}, {ScriptEvent::Kind::Up, id, p, {}}});
}

// Queues frames + 1 batches, one per readInput. With frames = 4 these are the press, moves to 1/4,
// 1/2 and 3/4 of the way, then the move to the end together with the release.
void InterfaceSystem::drag(const Vec2& from, const Vec2& to, int frames) {
    frames = std::max(frames, 1);
    int id = nextScriptFinger();
    m_script.push_back({{ScriptEvent::Kind::Down, id, from, {}}});
    for (int i = 1; i < frames; ++i) {
        float t = static_cast<float>(i) / static_cast<float>(frames);
        m_script.push_back({{ScriptEvent::Kind::Move, id, from + (to - from) * t, {}}});
    }
    m_script.push_back({{ScriptEvent::Kind::Move, id, to, {}}, {ScriptEvent::Kind::Up, id, to, {}}});
}

bool InterfaceSystem::holdJoystick(const Vec2& axes) {
    if (!m_world.findByClass<OnScreenJoystick>()) {
        Log::warn("interface: no active joystick to hold");
        return false;
    }
    m_holdAxes = axes;
    // Cancels a release asked for since the last readInput, so a finger already holding the
    // joystick slides to the new axes without lifting.
    m_holdRelease = false;
    return true;
}

void InterfaceSystem::releaseJoystick() {
    // Only records the request; the finger is lifted in the next runScript.
    m_holdAxes.reset();
    m_holdRelease = true;
}

void InterfaceSystem::runScript() {
    if (!m_script.empty()) {
        std::vector<ScriptEvent> events = std::move(m_script.front());
        m_script.pop_front();
        for (const ScriptEvent& e : events) {
            switch (e.kind) {
                case ScriptEvent::Kind::Down: {
                    fingerDown(e.id, e.position, true);
                    Finger* f = finger(e.id, true);
                    SceneObject* h = f ? f->handler.get() : nullptr;
                    m_lastTapTarget = h ? h->path() : std::string();
                    if (SceneObject* want = e.expect.get()) {
                        Hit hit = hitTest(e.position);
                        // A handler (a button) is reached when it takes the finger itself, not
                        // a button of its own child (a lock over a level button) in its place.
                        bool reached = UiParts(*want).handler
                                           ? hit.handler == want
                                           : hit.element && (hit.element == want ||
                                                             hit.element->isDescendantOf(want));
                        if (!reached)
                            Log::warnf("interface: the click on '{}' at ({:.0f}, {:.0f}) reached {}",
                                       want->name(), e.position.x, e.position.y,
                                       hit.element ? fmt::format("'{}' instead", hit.element->path())
                                                   : std::string("nothing"));
                    }
                    break;
                }
                case ScriptEvent::Kind::Move:
                    if (Finger* f = finger(e.id, true)) fingerMove(*f, e.position);
                    break;
                case ScriptEvent::Kind::Up: fingerUp(e.id, e.position, true); break;
            }
        }
    }
    // The held joystick finger.
    if (m_holdRelease) {
        m_holdRelease = false;
        if (m_holdFinger >= 0) {
            Finger* f = finger(m_holdFinger, true);
            fingerUp(m_holdFinger, f ? f->last : Vec2(0), true);
        }
        m_holdFinger = -1;
    }
    if (m_holdAxes) {
        // The joystick held, found again only when it has gone or been switched off.
        OnScreenJoystick* j = m_holdStick.get();
        if (!j || !j->object().activeInScene()) {
            j = m_world.findByClass<OnScreenJoystick>();
            m_holdStick = Ref<OnScreenJoystick>(j);
        }
        UiRect* base = j ? j->object().find<UiRect>() : nullptr;
        if (!base) return;
        Vec2 a = *m_holdAxes;
        float len = glm::length(a);
        if (len > 1) a /= len;
        Vec2 p = base->canvasCentre() + a * j->range;
        Finger* f = m_holdFinger >= 0 ? finger(m_holdFinger, true) : nullptr;
        if (!f) {
            m_holdFinger = kFirstScriptFinger;
            fingerDown(m_holdFinger, p, true);
        } else {
            fingerMove(*f, p);
        }
    }
}

// --- Keyboard and controller stick -------------------------------------------------------

void InterfaceSystem::driveJoystickFromKeys() {
    const Input& input = m_world.input();
    Vec2 k = input.keyboardStick();
    // The keyboard wins whenever it is not at zero. Two keys giving (1, 1) are shortened below to
    // about (0.71, 0.71), so diagonals are no stronger than straight directions.
    Vec2 v = (k.x != 0 || k.y != 0) ? k : input.controllerStick();
    float len = glm::length(v);
    if (len > 1) v /= len;
    // Acts only on a change, so a stick at rest does not overwrite axes set by a finger or a
    // script. Letting go is a change to zero, which centres the stick.
    if (v == m_lastKeyStick) return;
    m_lastKeyStick = v;
    OnScreenJoystick* j = m_world.findByClass<OnScreenJoystick>();
    if (!j) return;
    for (const Finger& f : m_fingers)
        if (f.handler.get() == &j->object()) return;  // a finger holds it
    j->setAxes(v);
}

// Rebuilds the pressed look from the current fingers. m_heldButtons remembers which buttons were
// marked last time, so they can be cleared without searching the scene.
void InterfaceSystem::updateHeldLooks() {
    for (Ref<Button>& b : m_heldButtons)
        if (Button* button = b.get()) button->held = false;
    m_heldButtons.clear();
    for (const Finger& f : m_fingers) {
        SceneObject* h = f.handler.get();
        if (!h || !f.over || !h->activeInScene()) continue;
        Button* b = h->find<Button>();
        if (!b || !b->interactable) continue;
        b->held = true;
        m_heldButtons.emplace_back(b);
    }
}

// The order matters: the stick comes after touches and script so that it sees the fingers now
// holding the joystick, and the pressed looks come last so that they reflect all of this frame's
// input.
void InterfaceSystem::readInput(World&) {
    readTouches();
    runScript();
    driveJoystickFromKeys();
    updateHeldLooks();
}


}  // namespace td
