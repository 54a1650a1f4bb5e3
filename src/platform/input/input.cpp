/*
 * Keeps input as levels (held keys, buttons, the stick) and as edges that last one frame. The
 * setters find an edge by comparing the new state with the held one, so a key pressed and released
 * between two beginFrame() calls reports both edges. A lifted finger stays in the touch list until
 * beginFrame() drops it, which is why lookups by id skip ended entries.
 */
#include "platform/input/input.h"

#include <algorithm>
#include <array>

namespace td {

namespace {
constexpr std::array<std::pair<std::string_view, Key>, 14> kKeyNames{{
    {"Escape", Key::Escape}, {"Up", Key::Up}, {"Down", Key::Down}, {"Left", Key::Left},
    {"Right", Key::Right}, {"W", Key::W}, {"A", Key::A}, {"S", Key::S}, {"D", Key::D},
    {"Space", Key::Space}, {"Enter", Key::Enter}, {"F1", Key::F1}, {"F3", Key::F3},
    {"Tab", Key::Tab},
}};
}  // namespace

bool parseKey(std::string_view name, Key& out) {
    for (const auto& [n, k] : kKeyNames)
        if (n == name) {
            out = k;
            return true;
        }
    return false;
}

void Input::beginFrame() {
    std::fill(std::begin(m_down), std::end(m_down), false);
    std::fill(std::begin(m_up), std::end(m_up), false);
    std::fill(std::begin(m_buttonsDown), std::end(m_buttonsDown), false);
    m_pointerDelta = Vec2(0);
    m_wheel = 0;
    // Ended touches go before the phases are reset; in the other order they would turn Stationary
    // and stay in the list.
    std::erase_if(m_touches, [](const Touch& t) { return t.phase == Touch::Phase::Ended; });
    for (Touch& t : m_touches) t.phase = Touch::Phase::Stationary;
}

void Input::releaseAll() {
    // Goes through setKey so that each key that was held also gets its went-up edge.
    for (int i = 0; i < static_cast<int>(Key::Count); ++i) setKey(static_cast<Key>(i), false);
    for (bool& b : m_buttons) b = false;
    for (Touch& t : m_touches) t.phase = Touch::Phase::Ended;
    m_stick = Vec2(0);
}

Touch* Input::touch(int id) {
    // After a lift and a new press in one frame, two entries share the id; the ended one is
    // skipped. The result points into the vector, so a later touchDown may invalidate it.
    for (auto it = m_touches.rbegin(); it != m_touches.rend(); ++it)
        if (it->id == id && it->phase != Touch::Phase::Ended) return &*it;
    return nullptr;
}

void Input::touchDown(int id, const Vec2& position) {
    if (Touch* t = touch(id)) {  // a repeated down: the finger is simply still there
        t->position = position;
        return;
    }
    m_touches.push_back(Touch{id, position, Touch::Phase::Began});
}

void Input::touchMove(int id, const Vec2& position) {
    Touch* t = touch(id);
    if (!t) return;
    t->position = position;
    // A touch that begins and moves within one frame stays Began, so its start is not hidden.
    if (t->phase != Touch::Phase::Began) t->phase = Touch::Phase::Moved;
}

void Input::touchUp(int id, const Vec2& position) {
    Touch* t = touch(id);
    if (!t) return;
    t->position = position;
    t->phase = Touch::Phase::Ended;
}

float Input::axis(std::string_view name) const {
    if (name == "Mouse X") return m_pointerDelta.x * kMouseAxisPerUnit;
    if (name == "Mouse Y") return m_pointerDelta.y * kMouseAxisPerUnit;
    if (name == "Mouse ScrollWheel") return m_wheel * kWheelAxisPerNotch;
    if (name == "Horizontal" || name == "Vertical") {
        Vec2 k = keyboardStick();
        // The keys replace the controller stick as a whole, not per axis: with only D held,
        // "Vertical" is 0 even if the stick is pushed up. A and D together cancel to 0, and the
        // stick is used again.
        Vec2 v = (k.x != 0 || k.y != 0) ? k : m_stick;
        return name == "Horizontal" ? v.x : v.y;
    }
    return 0;
}

void Input::setKey(Key key, bool down) {
    int i = static_cast<int>(key);
    if (down && !m_held[i]) m_down[i] = true;
    if (!down && m_held[i]) m_up[i] = true;
    m_held[i] = down;
}

void Input::setPointerButton(int button, bool down) {
    if (button < 0 || button > 2) return;
    if (down && !m_buttons[button]) m_buttonsDown[button] = true;
    m_buttons[button] = down;
}

bool Input::pointerHeld(int button) const {
    return button >= 0 && button <= 2 && m_buttons[button];
}
bool Input::pointerWentDown(int button) const {
    return button >= 0 && button <= 2 && m_buttonsDown[button];
}

Vec2 Input::keyboardStick() const {
    Vec2 v{0};
    if (keyHeld(Key::A) || keyHeld(Key::Left)) v.x -= 1;
    if (keyHeld(Key::D) || keyHeld(Key::Right)) v.x += 1;
    if (keyHeld(Key::S) || keyHeld(Key::Down)) v.y -= 1;
    if (keyHeld(Key::W) || keyHeld(Key::Up)) v.y += 1;
    return v;
}

}  // namespace td
