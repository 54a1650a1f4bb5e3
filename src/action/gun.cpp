// The gun and its enemies: the fire rate, one shot's ray and what its hit does, the two ways a
// shooting level completes, and enemy health.
#include "action/action.h"

#include "flow/flow.h"
#include "platform/anim/animation_controller.h"
#include "platform/audio/audio_source.h"
#include "platform/base/log.h"
#include "platform/nav/path_follower.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/render/camera.h"
#include "platform/scene/registry.h"
#include "platform/scene/world.h"

#include <cmath>

namespace td {

// Turns a held fire control into shots, and each shot's ray into effects, animation, damage and
// level completion. Fire and Hold only set isShoot; onFrame reads it and calls Shoot once the
// clock reaches nextTimeToFire. Shoot casts one ray from fpsCam, and the object hit selects one
// row of reactions, after which an enemyHealth on that object takes the damage. Completion does
// not run inside the shot: callLater reaches gameComp by its registered name, and gameComp reports
// to the scene's GameplayScript. Renaming an operation here therefore means changing the delayed
// calls as well.
TD_REGISTER_CLASS(playerGunScript, "playerGunScript") {
    c.field("damage", &playerGunScript::damage);
    c.field("range", &playerGunScript::range);
    c.field("fireRate", &playerGunScript::fireRate);
    c.field("muzzleFlash", &playerGunScript::muzzleFlash);
    c.field("fpsCam", &playerGunScript::fpsCam);
    c.field("impactEffect", &playerGunScript::impactEffect);
    c.field("impactEffect1", &playerGunScript::impactEffect1);
    c.field("nextTimeToFire", &playerGunScript::nextTimeToFire);
    c.operation("Fire", &playerGunScript::Fire);
    c.operation("Hold", &playerGunScript::Hold);
    c.operation("Shoot", &playerGunScript::Shoot);
    c.operation("gameComp", &playerGunScript::gameComp);
    c.operation("muzzleFalse", &playerGunScript::muzzleFalse);
}

TD_REGISTER_CLASS(enemyHealth, "enemyHealth") {
    c.field("Health", &enemyHealth::Health);
    c.operation("enemyDie", &enemyHealth::enemyDie);
}

namespace {

// Sets "die" on the hit object's animation controller; a content error when it has none.
void setDie(SceneObject& hit) {
    if (AnimationController* anim = hit.find<AnimationController>())
        anim->setBool(std::string(action::kDieParameter), true);
    else
        Log::contentf("{}: an enemy shot has no AnimationController for \"die\"", hit.path());
}

// Waits two seconds of game time, then destroys the effect copy (if it is still there).
Routine destroyAfter(World& world, ObjectRef effect, float seconds) {
    co_await waitSeconds(seconds);
    if (SceneObject* o = effect.get()) world.destroy(*o);
}

}  // namespace

// The rate test is written as a negation so that NaN, which fails every comparison, is replaced
// too; an infinite rate would make the interval between shots zero. nextTimeToFire is not reset,
// so a positive value from the content holds back the first shot.
void playerGunScript::onStartup() {
    // At 0 shots a second the gun would fire once and never again, below 0 on every frame.
    if (!(fireRate > 0) || !std::isfinite(fireRate)) {
        Log::contentf("{}: playerGunScript.fireRate {} is not above 0; 15 serves", object().path(),
                      fireRate);
        fireRate = 15;
    }
    isShoot = false;
    fireSound = object().find<AudioSource>();
    if (!fireSound) Log::contentf("{}: playerGunScript's object has no AudioSource", object().path());
    counter = 0;
}

void playerGunScript::Fire() { isShoot = true; }

void playerGunScript::Hold() { isShoot = false; }

void playerGunScript::onFrame() {
    if (!isShoot) return;
    float now = static_cast<float>(clock().time());
    if (now >= nextTimeToFire) {
        // Counted from this frame, not from the time the shot was due, so time lost to frame steps
        // is not made up. At 15 shots a second the interval is about 0.067 s; with frames of 0.02
        // s the next shot comes four frames later, after 0.08 s.
        nextTimeToFire = now + 1.0f / fireRate;
        Log::game("shoot");
        Shoot();
    }
}

void playerGunScript::Shoot() {
    ++m_shots;
    flow::setActiveRef(muzzleFlash, true, *this, "muzzleFlash");
    if (AudioSource* sound = fireSound.get()) sound->Play();
    // Tested before this shot's ray, so the hit that raises counter from 1 to 2 does not itself
    // start the completion. The next shot does, even if it misses, and the level completes 2 s
    // after it.
    if (counter == 2) callLater("gameComp", 2);

    Camera* cam = fpsCam.get();
    RaycastHit hit;
    if (!cam) {
        Log::contentf("{}: playerGunScript.fpsCam is empty", object().path());
    } else if (PhysicsWorld::rayCast(world(), cam->object().position(), cam->object().forward(),
                                     range, hit) &&
               hit.object) {
        // The first matching row wins. The name is tested before the tags, so an object named
        // "gangster1" gets only the blood effect from these rows, even when it also bears an enemy
        // tag.
        SceneObject& o = *hit.object;
        Log::game(o.name());
        if (o.name() == action::kGangsterName) {
            spawnEffect(impactEffect1, "impactEffect1", hit.point, hit.normal);
            Log::game("blood");
        } else if (o.hasTag(action::kEnemyTag)) {
            setDie(o);
            if (PathFollower* path = o.find<PathFollower>())
                path->StopMoving();
            else
                Log::contentf("{}: an enemy tagged \"enemy\" has no PathFollower", o.path());
            spawnEffect(impactEffect1, "impactEffect1", hit.point, hit.normal);
            Log::game("enemy");
        } else if (o.hasTag(action::kTargetEnemyTag)) {
            setDie(o);
            spawnEffect(impactEffect1, "impactEffect1", hit.point, hit.normal);
            callLater("gameComp", 3);
            Log::game("enemy11");
        } else if (o.hasTag(action::kIdleEnemyTag)) {
            // The box is switched off below so that later rays pass through it and the same enemy
            // is not counted again by way of that box.
            ++counter;
            setDie(o);
            spawnEffect(impactEffect1, "impactEffect1", hit.point, hit.normal);
            if (BoxCollider* box = o.find<BoxCollider>())
                box->setEnabled(false);
            else
                Log::contentf("{}: an enemy tagged \"enemyidle\" has no BoxCollider", o.path());
            Log::game("enemyidle");
        } else {
            spawnEffect(impactEffect, "impactEffect", hit.point, hit.normal);
        }
        // Every hit object with health takes the damage, whatever row matched.
        if (enemyHealth* health = o.find<enemyHealth>()) health->TakeDamage(damage);
    }
    // Outside the ray's branches, because the flash was lit before the ray: it must go out after a
    // miss or with no camera too.
    callLater("muzzleFalse", 0.1f);
}

void playerGunScript::spawnEffect(const std::string& name, const std::string& field,
                                  const Vec3& point, const Vec3& normal) {
    if (name.empty()) {
        Log::contentf("{}: playerGunScript.{} names no template", object().path(), field);
        return;
    }
    SceneObject* effect = world().instantiate(name);
    if (!effect) return;  // the world named the unknown template
    effect->setPosition(point);
    // A zero normal gives no direction to look along, so the copy then keeps the rotation it was
    // created with.
    if (glm::dot(normal, normal) > 0) effect->setRotation(lookRotation(normal));
    startRoutine(destroyAfter(world(), effect->ref(), 2));
}

void playerGunScript::gameComp() {
    if (GameplayScript* g = findGameplay(world(), *this)) g->ShowGameComplete();
}

void playerGunScript::muzzleFalse() { flow::setActiveRef(muzzleFlash, false, *this, "muzzleFlash"); }

// Health may pass below zero, and reaching exactly zero destroys. With damage 10, a Health of 30
// goes to 20, 10 and 0, so the third hit destroys the object; the default Health of 0 goes at the
// first.
void enemyHealth::TakeDamage(float amount) {
    Health -= amount;
    if (Health <= 0) enemyDie();
}

// Further hits, or a call by the operation's name, may come after destruction was requested; the
// check keeps the request to one.
void enemyHealth::enemyDie() {
    if (!object().destroyRequested()) world().destroy(object());
}

}  // namespace td
