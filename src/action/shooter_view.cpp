// What the action levels run on besides the gun, the pursuers and the hazards: the shooter's
// view and fire controls, the start of play for what must wait for it, and each level's
// objective text.
#include "action/action.h"

#include "flow/flow.h"
#include "platform/base/log.h"
#include "platform/input/input.h"
#include "platform/render/camera.h"
#include "platform/scene/registry.h"
#include "platform/scene/world.h"
#include "platform/ui/ui_components.h"
#include "platform/ui/ui_system.h"

#include <algorithm>

namespace td {

TD_REGISTER_CLASS(ShooterViewScript, "ShooterViewScript") {
    c.field("body", &ShooterViewScript::body);
    c.field("pitchPivot", &ShooterViewScript::pitchPivot);
    c.field("firstPersonCamera", &ShooterViewScript::firstPersonCamera);
    c.field("thirdPersonCamera", &ShooterViewScript::thirdPersonCamera);
    c.field("playerModel", &ShooterViewScript::playerModel);
    c.field("firstPersonButton", &ShooterViewScript::firstPersonButton);
    c.field("thirdPersonButton", &ShooterViewScript::thirdPersonButton);
    c.field("gun", &ShooterViewScript::gun);
    c.field("lookSensitivity", &ShooterViewScript::lookSensitivity);
    c.field("keyTurnSpeed", &ShooterViewScript::keyTurnSpeed);
    c.field("minPitch", &ShooterViewScript::minPitch);
    c.field("maxPitch", &ShooterViewScript::maxPitch);
    c.field("startFirstPerson", &ShooterViewScript::startFirstPerson);
    c.operation("ShowFirstPerson", &ShooterViewScript::ShowFirstPerson);
    c.operation("ShowThirdPerson", &ShooterViewScript::ShowThirdPerson);
}

TD_REGISTER_CLASS(LevelStartScript, "LevelStartScript") {
    c.field("activate", &LevelStartScript::activate);
}

TD_REGISTER_CLASS(LevelObjectiveScript, "LevelObjectiveScript") {
    c.field("label", &LevelObjectiveScript::label);
    c.field("text", &LevelObjectiveScript::text);
}

namespace {

// Brings an angle read as 0 to 360 into the signed range that the pitch limits use: 350 becomes
// -10, while 180 stays 180. Without it a view that starts 10 degrees up would count as 350 and be
// clamped to maxPitch on the first turn.
float signedAngle(float degrees) { return degrees > 180 ? degrees - 360 : degrees; }

}  // namespace

// --- ShooterViewScript -----------------------------------------------------------------------------

void ShooterViewScript::onStartup() {
    // onFrame writes absolute angles, so yaw and pitch start from the rotations set in the scene;
    // otherwise the first turn would snap the view to zero.
    if (SceneObject* b = body.get())
        m_yaw = b->localEuler().y;
    else
        Log::contentf("{}: ShooterViewScript.body is empty", object().path());
    if (SceneObject* p = pitchPivot.get())
        m_pitch = signedAngle(p->localEuler().x);
    else
        Log::contentf("{}: ShooterViewScript.pitchPivot is empty", object().path());
    // A missing gun is only logged: onFrame then skips firing, and looking works as usual.
    if (!gun) Log::contentf("{}: ShooterViewScript.gun is empty", object().path());
    showView(startFirstPerson);
}

void ShooterViewScript::onFrame() {
    Input& in = world().input();
    InterfaceSystem* ui = world().service<InterfaceSystem>();
    // A touch counts as on the scene when no interface element lies under it. Without an interface
    // system every touch counts.
    auto onScene = [&](const Touch& t) { return !ui || !ui->hitTest(t.position).element; };

    // The fire control's key, and the mouse's left button pressed on the scene.
    if (playerGunScript* g = gun.get()) {
        if (in.keyWentDown(Key::Space)) g->Fire();
        if (in.keyWentUp(Key::Space)) g->Hold();
        const Touch* mouse = nullptr;
        for (const Touch& t : in.touches())
            if (t.id == Touch::kMouseId) mouse = &t;
        // Only a press that begins on the scene fires. m_mouseFiring remembers it, so the release
        // ends the fire wherever the pointer is by then, even over a button, and a press that
        // began on a button gives neither Fire nor Hold.
        if (!m_mouseFiring && mouse && mouse->phase == Touch::Phase::Began && onScene(*mouse)) {
            m_mouseFiring = true;
            g->Fire();
        } else if (m_mouseFiring && (!mouse || mouse->phase == Touch::Phase::Ended)) {
            m_mouseFiring = false;
            g->Hold();
        }
    }

    // Looking: a finger dragged on the scene, the mouse with its right button held, the keys.
    Vec2 turn(0);
    // One finger owns the look from its start until it ends or is gone; further fingers are
    // ignored meanwhile. Only its start is tested against the interface, so a drag may pass over
    // buttons.
    if (m_looking) {
        Touch* t = in.touch(m_lookFinger);
        if (!t || t->phase == Touch::Phase::Ended) {
            m_looking = false;
        } else {
            turn += (t->position - m_lookLast) * lookSensitivity;
            // Moved along each frame, so the turn is the step since the last frame and not the
            // whole drag added again and again.
            m_lookLast = t->position;
        }
    } else {
        for (const Touch& t : in.touches()) {
            // The mouse is left out because its left button fires; it looks with the right button
            // below.
            if (t.id == Touch::kMouseId || t.phase != Touch::Phase::Began || !onScene(t)) continue;
            m_looking = true;
            m_lookFinger = t.id;
            m_lookLast = t.position;
            break;
        }
    }
    if (in.pointerHeld(1)) turn += in.pointerDelta() * lookSensitivity;
    // The key speed is per second, so it is scaled by the frame time: 90 at a frame of 0.02 s
    // turns 1.8 degrees. Drags are not scaled, as they are already the distance moved in this
    // frame.
    float keys = keyTurnSpeed * frameTime();
    if (in.keyHeld(Key::Left) || in.keyHeld(Key::A)) turn.x -= keys;
    if (in.keyHeld(Key::Right) || in.keyHeld(Key::D)) turn.x += keys;
    if (in.keyHeld(Key::Up) || in.keyHeld(Key::W)) turn.y += keys;
    if (in.keyHeld(Key::Down) || in.keyHeld(Key::S)) turn.y -= keys;
    // Without a turn neither object is written.
    if (turn == Vec2(0)) return;

    // Yaw may grow without limit in either direction; only pitch is clamped.
    m_yaw += turn.x;
    // Moving up on the canvas looks up, which is a negative turn about x.
    m_pitch = std::clamp(m_pitch - turn.y, minPitch, maxPitch);
    if (SceneObject* b = body.get()) {
        // The two angles other than the one turned are read back and kept, so body takes only yaw
        // and pitchPivot only pitch.
        Vec3 e = b->localEuler();
        b->setLocalEuler({e.x, m_yaw, e.z});
    }
    if (SceneObject* p = pitchPivot.get()) {
        Vec3 e = p->localEuler();
        p->setLocalEuler({m_pitch, e.y, e.z});
    }
}

void ShooterViewScript::ShowFirstPerson() { showView(true); }

void ShooterViewScript::ShowThirdPerson() { showView(false); }

// Shared by start-up and both operations, so the cameras, the model and the buttons change
// together. The player model is hidden in first person, and the button left showing is the one
// that leads to the other view. An empty camera is logged; an empty model or button is passed over
// silently.
void ShooterViewScript::showView(bool firstPerson) {
    auto setCamera = [this](const Ref<Camera>& camera, bool on, const char* field) {
        if (Camera* c = camera.get())
            c->setEnabled(on);
        else
            Log::contentf("{}: ShooterViewScript.{} is empty", object().path(), field);
    };
    setCamera(firstPersonCamera, firstPerson, "firstPersonCamera");
    setCamera(thirdPersonCamera, !firstPerson, "thirdPersonCamera");
    auto setActive = [](const ObjectRef& ref, bool on) {
        if (SceneObject* o = ref.get()) o->setActive(on);
    };
    setActive(playerModel, !firstPerson);
    setActive(firstPersonButton, !firstPerson);
    setActive(thirdPersonButton, firstPerson);
}

// --- LevelStartScript -----------------------------------------------------------------------------

void LevelStartScript::onStartup() { m_done = false; }

void LevelStartScript::onFrame() {
    // isGameStarted is a class-wide flag, so it is polled each frame until it is set; m_done then
    // makes the activation happen once per start-up.
    if (m_done || !GameplayScript::isGameStarted) return;
    m_done = true;
    flow::setActiveEach(activate, true, *this, "activate");
}

// --- LevelObjectiveScript --------------------------------------------------------------------------

void LevelObjectiveScript::onCreate() {
    // The label gets the text once, at creation; a later change to the field does not reach it.
    if (TextLabel* l = label.get())
        l->text = text;
    else
        Log::contentf("{}: LevelObjectiveScript.label is empty", object().path());
}

}  // namespace td
