// The window's input backend: turns SDL events into the runtime's Input state, in canvas
// units (canvas_space.h).
//
//   mouse            the left button is a finger (Touch::kMouseId) and pointer button 0; the
//                    right button is pointer button 1 (the orbit camera turns while it is
//                    held), the middle one button 2; motion adds to the pointer delta; the
//                    wheel adds notches (positive away from the player)
//   touch            every finger is a Touch with a small id (0, 1, 2, ... reused once free);
//                    the first finger down is also the primary pointer
//   keyboard         WASD and the arrows (by key position), Space, Enter, Tab, F1, F3;
//                    Escape and the phone's back button (AC_BACK) are the back key
//   game controller  the left stick (with a dead zone) and the d-pad are the stick
//   window           losing focus lets go of everything held
//
// Mouse events that SDL makes up from touches are ignored (the fingers are already there).
// The window loop calls handleEvent for each event, with the window's size in the units that
// SDL's mouse coordinates use (SDL_GetWindowSize) and the strips the interface keeps along its
// edges (the ad banner's), which set the canvas's scale.
#pragma once

#include "platform/base/math.h"
#include "platform/ui/canvas_space.h"

#include <SDL.h>

#include <cstdint>
#include <vector>

namespace td {

class Input;

class SdlInput {
public:
    // Starts SDL's game-controller subsystem (for controller events) and opens the
    // controllers already attached.
    SdlInput();
    ~SdlInput();
    SdlInput(const SdlInput&) = delete;
    SdlInput& operator=(const SdlInput&) = delete;

    // Hints to set before SDL_Init: the phone's back button comes to the app as AC_BACK
    // instead of closing it.
    static void setHints();

    void handleEvent(const SDL_Event& event, Input& input, const Vec2& windowSizePixels,
                     const ScreenStrips& strips = {});

    // Controller stick values below this (of 1) read as 0.
    static constexpr float kStickDeadZone = 0.25f;

private:
    int fingerSlot(SDL_FingerID finger, bool allocate);
    void releaseFinger(SDL_FingerID finger);
    void updateControllerStick(Input& input);

    struct Finger {
        SDL_FingerID sdl = 0;
        int id = 0;
    };
    std::vector<Finger> m_fingers;
    int m_primaryFinger = -2;  // the finger id that drives the primary pointer, or -2 for none
    std::vector<SDL_GameController*> m_controllers;
    Vec2 m_analog{0};
    Vec2 m_dpad{0};
    bool m_ownsSubsystem = false;
};

}  // namespace td
