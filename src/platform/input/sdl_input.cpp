#include "platform/input/sdl_input.h"

#include "platform/base/log.h"
#include "platform/input/input.h"
#include "platform/ui/canvas_space.h"

#include <algorithm>
#include <cmath>

namespace td {

namespace {

bool keyFor(SDL_Scancode code, Key& out) {
    switch (code) {
        case SDL_SCANCODE_ESCAPE:
        case SDL_SCANCODE_AC_BACK: out = Key::Escape; return true;
        case SDL_SCANCODE_UP: out = Key::Up; return true;
        case SDL_SCANCODE_DOWN: out = Key::Down; return true;
        case SDL_SCANCODE_LEFT: out = Key::Left; return true;
        case SDL_SCANCODE_RIGHT: out = Key::Right; return true;
        case SDL_SCANCODE_W: out = Key::W; return true;
        case SDL_SCANCODE_A: out = Key::A; return true;
        case SDL_SCANCODE_S: out = Key::S; return true;
        case SDL_SCANCODE_D: out = Key::D; return true;
        case SDL_SCANCODE_SPACE: out = Key::Space; return true;
        case SDL_SCANCODE_RETURN:
        case SDL_SCANCODE_KP_ENTER: out = Key::Enter; return true;
        case SDL_SCANCODE_F1: out = Key::F1; return true;
        case SDL_SCANCODE_F3: out = Key::F3; return true;
        case SDL_SCANCODE_TAB: out = Key::Tab; return true;
        default: return false;
    }
}

int pointerButtonFor(Uint8 sdlButton) {
    switch (sdlButton) {
        case SDL_BUTTON_LEFT: return 0;
        case SDL_BUTTON_RIGHT: return 1;
        case SDL_BUTTON_MIDDLE: return 2;
        default: return -1;
    }
}

// The raw range is lopsided: -32768 / 32767 falls just below -1, so the result is clamped.
float stickAxis(Sint16 raw) { return std::clamp(raw / 32767.0f, -1.0f, 1.0f); }

}  // namespace

SdlInput::SdlInput() {
    // The subsystem is started here only if it is not running yet, and only then does the
    // destructor quit it. A failure is just logged; mouse, touch and keyboard do not depend on it.
    if (SDL_WasInit(SDL_INIT_GAMECONTROLLER) == 0) {
        if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0)
            m_ownsSubsystem = true;
        else
            Log::warnf("input: no game controllers ({})", SDL_GetError());
    }
    // Controllers attached before start come as device-added events once SDL pumps events.
}

SdlInput::~SdlInput() {
    // The controllers are closed while the subsystem is still up, since quitting it first would
    // leave these handles stale.
    for (SDL_GameController* c : m_controllers) SDL_GameControllerClose(c);
    if (m_ownsSubsystem) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

void SdlInput::setHints() { SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1"); }

// Returns the small id for an SDL finger. A new finger gets the lowest id not in use: with 0 and 2
// taken, it gets 1. An unknown finger gives -1 when allocate is false, and the table is left
// alone.
int SdlInput::fingerSlot(SDL_FingerID finger, bool allocate) {
    for (const Finger& f : m_fingers)
        if (f.sdl == finger) return f.id;
    if (!allocate) return -1;
    int id = 0;
    while (std::any_of(m_fingers.begin(), m_fingers.end(), [&](const Finger& f) { return f.id == id; }))
        ++id;
    m_fingers.push_back({finger, id});
    return id;
}

void SdlInput::releaseFinger(SDL_FingerID finger) {
    std::erase_if(m_fingers, [&](const Finger& f) { return f.sdl == finger; });
}

void SdlInput::updateControllerStick(Input& input) {
    Vec2 v = m_analog;
    // The dead zone is measured on the stick's length, not per axis, so the direction is kept. A
    // length of 0.625 becomes (0.625 - 0.25) / 0.75 = 0.5. The first branch also keeps a centred
    // stick from being divided by a length of 0, and the cap at 1 covers diagonals that reach past
    // the unit circle.
    float len = glm::length(v);
    if (len < kStickDeadZone) {
        v = Vec2(0);
    } else {
        // Rescale so the stick starts from 0 at the rim of the dead zone.
        float scaled = std::min(1.0f, (len - kStickDeadZone) / (1.0f - kStickDeadZone));
        v = v / len * scaled;
    }
    // A pressed d-pad direction replaces the analog stick entirely. The result is not normalised:
    // up and right together give (1, 1).
    if (m_dpad.x != 0 || m_dpad.y != 0) v = m_dpad;
    input.setStick(v);
}

void SdlInput::handleEvent(const SDL_Event& e, Input& input, const Vec2& window,
                           const ScreenStrips& strips) {
    switch (e.type) {
        case SDL_MOUSEMOTION: {
            if (e.motion.which == SDL_TOUCH_MOUSEID) return;
            float k = 1.0f / canvasScale(window, strips);
            input.addPointerDelta(Vec2(e.motion.xrel * k, -e.motion.yrel * k));
            Vec2 p = screenToCanvas(Vec2(e.motion.x, e.motion.y), window, strips);
            input.setPointer(p);
            input.touchMove(Touch::kMouseId, p);
            return;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            if (e.button.which == SDL_TOUCH_MOUSEID) return;
            bool down = e.type == SDL_MOUSEBUTTONDOWN;
            Vec2 p = screenToCanvas(Vec2(e.button.x, e.button.y), window, strips);
            input.setPointer(p);
            int button = pointerButtonFor(e.button.button);
            if (button < 0) return;
            input.setPointerButton(button, down);
            if (button == 0) {
                if (down)
                    input.touchDown(Touch::kMouseId, p);
                else
                    input.touchUp(Touch::kMouseId, p);
            }
            return;
        }
        case SDL_MOUSEWHEEL: {
            if (e.wheel.which == SDL_TOUCH_MOUSEID) return;
            float y = e.wheel.preciseY;
            if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) y = -y;
            input.addWheel(y);
            return;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            Vec2 p = screenToCanvas(Vec2(e.tfinger.x * window.x, e.tfinger.y * window.y), window, strips);
            int id = fingerSlot(e.tfinger.fingerId, e.type == SDL_FINGERDOWN);
            if (id < 0) return;  // motion or lift of a finger that never went down here
            if (e.type == SDL_FINGERDOWN) {
                input.touchDown(id, p);
                if (m_primaryFinger == -2) {
                    m_primaryFinger = id;
                    input.setPointer(p);
                    input.setPointerButton(0, true);
                }
            } else if (e.type == SDL_FINGERMOTION) {
                input.touchMove(id, p);
                if (id == m_primaryFinger) {
                    input.addPointerDelta(p - input.pointer());
                    input.setPointer(p);
                }
            } else {
                input.touchUp(id, p);
                releaseFinger(e.tfinger.fingerId);
                if (id == m_primaryFinger) {
                    m_primaryFinger = -2;
                    input.setPointer(p);
                    input.setPointerButton(0, false);
                }
            }
            return;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            if (e.key.repeat) return;
            Key k = Key::Escape;
            bool known = keyFor(e.key.keysym.scancode, k);
            if (!known && e.key.keysym.sym == SDLK_AC_BACK) known = true;  // k is Escape
            if (known) input.setKey(k, e.type == SDL_KEYDOWN);
            return;
        }
        case SDL_CONTROLLERDEVICEADDED: {
            if (SDL_GameController* c = SDL_GameControllerOpen(e.cdevice.which))
                m_controllers.push_back(c);
            return;
        }
        case SDL_CONTROLLERDEVICEREMOVED: {
            std::erase_if(m_controllers, [&](SDL_GameController* c) {
                SDL_Joystick* j = SDL_GameControllerGetJoystick(c);
                if (j && SDL_JoystickInstanceID(j) == e.cdevice.which) {
                    SDL_GameControllerClose(c);
                    return true;
                }
                return false;
            });
            m_analog = Vec2(0);
            m_dpad = Vec2(0);
            updateControllerStick(input);
            return;
        }
        case SDL_CONTROLLERAXISMOTION: {
            if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX)
                m_analog.x = stickAxis(e.caxis.value);
            else if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY)
                m_analog.y = -stickAxis(e.caxis.value);  // SDL's +y is down
            else
                return;
            updateControllerStick(input);
            return;
        }
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
            float v = e.type == SDL_CONTROLLERBUTTONDOWN ? 1.0f : 0.0f;
            switch (e.cbutton.button) {
                case SDL_CONTROLLER_BUTTON_DPAD_UP: m_dpad.y = v; break;
                case SDL_CONTROLLER_BUTTON_DPAD_DOWN: m_dpad.y = -v; break;
                case SDL_CONTROLLER_BUTTON_DPAD_LEFT: m_dpad.x = -v; break;
                case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: m_dpad.x = v; break;
                default: return;
            }
            updateControllerStick(input);
            return;
        }
        case SDL_WINDOWEVENT: {
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                input.releaseAll();
                m_fingers.clear();
                m_primaryFinger = -2;
                m_analog = Vec2(0);
                m_dpad = Vec2(0);
            }
            return;
        }
        case SDL_APP_WILLENTERBACKGROUND: {
            input.releaseAll();
            m_fingers.clear();
            m_primaryFinger = -2;
            return;
        }
        default: return;
    }
}

}  // namespace td
