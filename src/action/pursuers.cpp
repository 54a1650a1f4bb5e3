// Pursuers and hazards: the catching pursuer and the chaser on the navmesh, the hammer and its
// crash scene, the contact logger, and the pendulum that swings the hammer.
#include "action/action.h"

#include "flow/flow.h"
#include "platform/anim/animation_controller.h"
#include "platform/audio/audio_source.h"
#include "platform/base/log.h"
#include "platform/nav/nav_agent.h"
#include "platform/render/camera.h"
#include "platform/scene/registry.h"
#include "platform/scene/world.h"

#include <cmath>
#include <numbers>

namespace td {

// Moves the chasing characters along the navmesh, swings the hammer, and turns a catch or a hammer
// blow into a failed level. The two pursuer classes find their NavAgent at start-up and renew its
// destination every frame from a target handle, switching themselves off when the target is gone.
// A catch reports to the GameplayScript at once; a hammer blow first stages the crash and reports
// through a delayed call to failcall.
TD_REGISTER_CLASS(policeNavMesh, "policeNavMesh") {
    c.field("destinationReachedTreshold", &policeNavMesh::destinationReachedTreshold);
    c.field("target", &policeNavMesh::target);
    c.operation("CheckDestinationReached", &policeNavMesh::CheckDestinationReached);
}

TD_REGISTER_CLASS(policeChaseTargetScript, "policeChaseTargetScript") {
    c.field("Target", &policeChaseTargetScript::Target);
}

TD_REGISTER_CLASS(HammerHitScript, "HammerHitScript") {
    c.field("failedCamera", &HammerHitScript::failedCamera);
    c.field("mainCam", &HammerHitScript::mainCam);
    c.field("explosion", &HammerHitScript::explosion);
    c.operation("failcall", &HammerHitScript::failcall);
}

TD_REGISTER_CLASS(cameraDetection, "cameraDetection") {}

TD_REGISTER_CLASS(PendulumScript, "PendulumScript") {
    c.field("amplitude", &PendulumScript::amplitude);
    c.field("period", &PendulumScript::period);
    c.field("phase", &PendulumScript::phase);
    c.field("inPlayOnly", &PendulumScript::inPlayOnly);
}

namespace {

// The navigation agent on the behaviour's own object; a content error when there is none.
NavAgent* ownAgent(const Behaviour& b) {
    NavAgent* a = b.object().find<NavAgent>();
    if (!a) Log::contentf("{}: {} has no NavAgent on its object", b.object().path(), b.classInfo().name);
    return a;
}

// Plays or stops the audio source on the active object with this name.
void soundByName(World& world, std::string_view name, bool play, const Behaviour& asker) {
    // An object that is found but carries no AudioSource ends in the same content error as a name
    // that is not found.
    SceneObject* o = world.findByName(name);
    AudioSource* sound = o ? o->find<AudioSource>() : nullptr;
    if (!sound) {
        Log::contentf("{}: {} found no audio object named \"{}\"", asker.object().path(),
                      asker.classInfo().name, name);
        return;
    }
    if (play)
        sound->Play();
    else
        sound->Stop();
}

}  // namespace

// --- policeNavMesh ---------------------------------------------------------------------------------

void policeNavMesh::onStartup() {
    // Without an agent the pursuer stays where it is, but onFrame still measures the distance, so
    // a target that comes near enough is caught all the same.
    agent = ownAgent(*this);
    // Despite its name, true means that the catch is still to come: CheckDestinationReached needs
    // it true to fail the level, and clears it afterwards.
    isReached = true;
}

void policeNavMesh::onFrame() {
    SceneObject* t = target.get();
    if (!t) {
        Log::contentf("{}: policeNavMesh.target is empty", object().path());
        setEnabled(false);  // named once; a pursuer with nothing to chase stands
        return;
    }
    // Renewed each frame because the target moves; the agent is given a position, not the object.
    if (NavAgent* a = agent.get()) a->setDestination(t->position());
    CheckDestinationReached();
}

void policeNavMesh::CheckDestinationReached() {
    SceneObject* t = target.get();
    if (!t) return;
    float d = glm::length(object().position() - t->position());
    // The comparison is strict: with a threshold of 3, a distance of 3 is no catch and 2.9 is. The
    // default threshold of 0 can never catch, since a length is not below zero.
    if (d < destinationReachedTreshold && isReached) {
        if (GameplayScript* g = findGameplay(world(), *this)) g->ShowGameOver();
        // Disabling the behaviour does not cover a call to this method by its operation name, so
        // the flag also keeps this pursuer from reporting twice.
        isReached = false;
        // Every pursuer of the scene stops, this one included: the level fails once.
        for (policeNavMesh* p : world().findAllByClass<policeNavMesh>()) p->setEnabled(false);
        Log::game("Destination reached");
    }
}

void policeNavMesh::SetTarget(SceneObject& position) {
    target = position.ref();
    if (NavAgent* a = agent.get()) a->setDestination(position.position());
}

// --- policeChaseTargetScript -----------------------------------------------------------------------

void policeChaseTargetScript::onStartup() { nav = ownAgent(*this); }

// Speed and animation follow the agent's present motion. With 50 units left, a standing chaser is
// set to speed 2; once it has a velocity, it gets 20 until 10 units remain, then 2 again. A
// remaining distance of 0 while still moving matches neither branch, so the last speed and
// animation stay.
void policeChaseTargetScript::onFrame() {
    NavAgent* a = nav.get();
    SceneObject* t = Target.get();
    if (!a || !t) {
        // Only the empty Target is named here, as ownAgent has already reported a missing agent at
        // start-up. Disabling then keeps the message from repeating every frame.
        if (!t) Log::contentf("{}: policeChaseTargetScript.Target is empty", object().path());
        setEnabled(false);
        return;
    }
    a->setDestination(t->position());
    AnimationController* anim = object().find<AnimationController>();
    auto walk = [&](bool on) {
        if (anim) anim->setBool(std::string(action::kWalkParameter), on);
    };
    Vec3 v = a->velocity();
    // No velocity means the agent has not set off or has stopped, so the path length is not
    // consulted and the walking animation goes off.
    if (glm::dot(v, v) <= 0) {
        a->setSpeed(2);
        walk(false);
        return;
    }
    float r = a->remainingDistance();
    if (r > 0 && r <= 10) {
        walk(true);
        a->setSpeed(2);
    } else if (r > 10) {
        walk(true);
        a->setSpeed(20);
    }
}

// --- HammerHitScript -------------------------------------------------------------------------------

void HammerHitScript::onContact(const ContactEvent& e) {
    if (!e.other.hasTag(action::kHammerTargetTag)) return;
    soundByName(world(), action::kGpSoundObject, false, *this);
    soundByName(world(), action::kHitSoundObject, true, *this);
    if (Camera* c = failedCamera.get())
        c->setEnabled(true);
    else
        Log::contentf("{}: HammerHitScript.failedCamera is empty", object().path());
    if (Camera* c = mainCam.get())
        c->setEnabled(false);
    else
        Log::contentf("{}: HammerHitScript.mainCam is empty", object().path());
    // The struck character freezes in its pose.
    for (SceneObject* o = &e.other; o; o = o->parent()) {
        if (AnimationController* anim = o->find<AnimationController>()) {
            anim->setEnabled(false);
            break;
        }
    }
    flow::setActiveRef(explosion, true, *this, "explosion");
    // Leaves the crash camera and explosion on view for two seconds before the level fails.
    callLater("failcall", 2);
}

void HammerHitScript::failcall() {
    if (GameplayScript* g = findGameplay(world(), *this)) g->ShowGameOver();
}

// --- cameraDetection -------------------------------------------------------------------------------

void cameraDetection::onContact(const ContactEvent&) { Log::game(object().tag()); }

// --- PendulumScript --------------------------------------------------------------------------------

void PendulumScript::onStartup() {
    m_rest = object().localEuler();
    m_time = 0;
}

void PendulumScript::onFrame() {
    // Returns before the time is advanced, so the first frame of play starts the swing from its
    // phase however long the dialog was open.
    if (inPlayOnly && !GameplayScript::isGameStarted) return;  // hangs at rest until play
    m_time += frameTime();
    // With a period of 2.4, phase 0 and amplitude 60, the offset is +60 degrees at 0.6 s, 0 at 1.2
    // s and -60 at 1.8 s. A period of 0 or less avoids the division and holds the object at
    // amplitude x sin(phase).
    float turn = period > 0 ? 2 * std::numbers::pi_v<float> * m_time / period : 0;
    // Each frame starts again from the rest pose, so offsets do not add up and the x and y angles
    // stay as they were at start-up.
    Vec3 e = m_rest;
    e.z += amplitude * std::sin(turn + phase);
    object().setLocalEuler(e);
}

}  // namespace td
