// Small interface behaviours that content puts on its screens:
// - Spinner: turns its element about the screen's normal at a steady rate, in real time (a
//   "please wait" that moves while a dialog holds game time).
// - StarRating: a row of stars that answers a tap. The stars are unlit while the row is shown;
//   Tap(i) lights stars 0 to i, and `delay` seconds of real time later runs `onRated` (the
//   rate prompt's "rate now"), once per showing.
#pragma once

#include "platform/scene/behaviour.h"
#include "platform/scene/binding.h"
#include "platform/scene/field_codec.h"
#include "platform/scene/handle.h"

#include <vector>

namespace td {

class Spinner : public Behaviour {
public:
    float degreesPerSecond = -270;  // negative: clockwise on screen

    void onFrame() override;
};

class StarRating : public Behaviour {
public:
    std::vector<ObjectRef> stars;  // objects with an Image, first to last
    Colour litColour{1.0f, 0.79f, 0.16f, 1};
    Colour unlitColour{0.8f, 0.76f, 0.74f, 1};
    std::vector<Binding> onRated;
    float delay = 0.35f;

    // A tap on star `index` (0 = the first).
    void Tap(int index);
    // How many stars are lit now.
    int lit() const { return m_lit; }

    void onActiveChanged(bool activeInScene) override;
    void onFrame() override;

private:
    void light(int count);
    int m_lit = 0;
    float m_waitLeft = -1;  // counting down to onRated; -1 when not
    bool m_unlitPending = false;
};

}  // namespace td
