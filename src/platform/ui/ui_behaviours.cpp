/*
 * Turns an element steadily and runs a star row's countdown, both on real frame time. Tap lights
 * the stars at once and starts the countdown if none is running; onFrame counts it down and runs
 * the bindings. A negative m_waitLeft means no countdown, so delay must not be negative.
 */
#include "platform/ui/ui_behaviours.h"

#include "platform/base/log.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene_object.h"
#include "platform/time/clock.h"
#include "platform/ui/ui_components.h"

#include <algorithm>

namespace td {

TD_REGISTER_CLASS(Spinner, "Spinner") { c.field("degreesPerSecond", &Spinner::degreesPerSecond); }

TD_REGISTER_CLASS(StarRating, "StarRating") {
    c.field("stars", &StarRating::stars);
    c.field("litColour", &StarRating::litColour);
    c.field("unlitColour", &StarRating::unlitColour);
    c.field("onRated", &StarRating::onRated);
    c.field("delay", &StarRating::delay);
    c.operation("Tap", &StarRating::Tap);
}

void Spinner::onFrame() {
    Vec3 e = object().localEuler();
    float z = e.z + degreesPerSecond * clock().realFrameTime();
    // Wraps into 0 to 360 so the angle never grows: -4.5 has floor(-0.0125) = -1 and becomes
    // 355.5.
    z -= 360.0f * std::floor(z / 360.0f);
    object().setLocalEuler({e.x, e.y, z});
}

void StarRating::light(int count) {
    m_lit = std::clamp(count, 0, static_cast<int>(stars.size()));
    for (std::size_t i = 0; i < stars.size(); ++i) {
        SceneObject* s = stars[i].get();
        Image* image = s ? s->find<Image>() : nullptr;
        if (!image) {
            Log::contentf("{}: StarRating star {} is empty or has no Image", object().path(), i);
            continue;
        }
        // Tap(2) calls light(3), which lights stars 0, 1 and 2.
        image->colour = static_cast<int>(i) < m_lit ? litColour : unlitColour;
    }
}

void StarRating::Tap(int index) {
    if (index < 0 || index >= static_cast<int>(stars.size())) {
        Log::contentf("{}: StarRating has no star {}", object().path(), index);
        return;
    }
    light(index + 1);
    if (m_waitLeft < 0) m_waitLeft = delay;  // the first tap decides; a second only relights
}

void StarRating::onActiveChanged(bool activeInScene) {
    if (!activeInScene) return;
    // Shown again: unlit, at the next frame step (the references may not be set yet while the
    // scene is being placed).
    m_waitLeft = -1;
    m_unlitPending = true;
}

void StarRating::onFrame() {
    if (m_unlitPending) {
        m_unlitPending = false;
        // A tap that came before this step has already started the countdown, and its stars stay
        // lit.
        if (m_waitLeft < 0) light(0);
    }
    if (m_waitLeft < 0) return;
    m_waitLeft -= clock().realFrameTime();
    if (m_waitLeft > 0) return;
    // Cleared before the bindings run, so a Tap made by one of them starts a fresh countdown that
    // nothing here overwrites.
    m_waitLeft = -1;
    std::vector<Binding> bindings = onRated;  // a binding may hide or destroy this row
    for (const Binding& b : bindings) b.invoke();
}

}  // namespace td
