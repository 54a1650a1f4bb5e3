// Action: trailer parking, the gun and its enemies, pursuers, chasers and the hammer hazard,
// and the small helpers the parking, shooting and chase levels of "GamePlayVask" run on.
//
// Class names, fields and operations bear the spellings the content and the delayed calls use;
// every class registers itself under its own name beside its definition. Completion and failure
// go through the scene's one GameplayScript (found by class), whose single end holds a level to
// one completion or failure however many callers report it.
//
// Missing scene content (an empty reference, a name not found, a list too short) is logged as a
// content error naming the object and what was missing; the operation carries on with the rest.
#pragma once

#include "platform/scene/behaviour.h"
#include "platform/scene/field_codec.h"
#include "platform/scene/handle.h"

#include <string>
#include <string_view>
#include <vector>

namespace td {

class AudioSource;
class BoxCollider;
class Camera;
class NavAgent;
class TextLabel;
class playerGunScript;

namespace action {

// Tags and names the classes recognise.
inline constexpr std::string_view kVehicleTag = "Vehicle";
inline constexpr std::string_view kEnemyTag = "enemy";          // walks a preset path
inline constexpr std::string_view kTargetEnemyTag = "enemy11";  // its hit completes the level
inline constexpr std::string_view kIdleEnemyTag = "enemyidle";  // hits are counted
inline constexpr std::string_view kGangsterName = "gangster1";
inline constexpr std::string_view kHammerTargetTag = "hittt";   // the player's character
inline constexpr std::string_view kGpSoundObject = "GPSound";
inline constexpr std::string_view kHitSoundObject = "HitSound";
// The enemies' and chasers' animation parameters.
inline constexpr std::string_view kDieParameter = "die";
inline constexpr std::string_view kWalkParameter = "walk";

}  // namespace action

// --- Trailer parking ------------------------------------------------------------------------------

// The parking bay: a trigger box, its first child the parking pose. The selected vehicle (the
// first or second bus) entering it fills the parking image, is snapped onto the pose and frozen
// at 0.4 s, its image hidden and sound stopped at 1.4 s, and the level completes at 2.4 s.
class TrailerClass : public Behaviour {
public:
    ObjectRef parkingimage;  // carries an Image whose fill amount grows while parking
    int currentTruck = 0;    // zero-based index of the selected vehicle
    bool isParking = false;

    void onStartup() override;
    void onZoneEnter(const ZoneEvent& e) override;
    void onFrame() override;  // fills the image by 0.03 a frame while parking

    void vehicleisKinematic();
    void parkingImageFalse();
    void compDialouge();
};

// --- Gun and enemies --------------------------------------------------------------------------------

// A first-person gun: while the fire control is held it fires fireRate shots a second, at most
// one a frame; each shot flashes, sounds and casts a ray from fpsCam along its forward.
class playerGunScript : public Behaviour {
public:
    float damage = 10;
    float range = 100;
    float fireRate = 15;  // shots per second; one not above 0 is a content error, and 15 serves
    Ref<AudioSource> fireSound;  // taken at start-up from the gun's own object
    ObjectRef muzzleFlash;
    Ref<Camera> fpsCam;
    std::string impactEffect;   // template copied where a shot hits anything but an enemy
    std::string impactEffect1;  // template copied where a shot hits an enemy (blood)
    float nextTimeToFire = 0;   // seconds since start from which the next shot may fire
    bool isShoot = false;
    int counter = 0;            // idle enemies hit so far

    void onStartup() override;
    void onFrame() override;
    void Fire();  // the fire control went down
    void Hold();  // the fire control was let go
    void Shoot();
    void gameComp();
    void muzzleFalse();

    int shotsFired() const { return m_shots; }

private:
    // A copy of the named template at point, its forward along normal; destroyed 2 s later.
    void spawnEffect(const std::string& name, const std::string& field, const Vec3& point,
                     const Vec3& normal);
    int m_shots = 0;
};

// Health of an enemy that shots can destroy.
class enemyHealth : public Behaviour {
public:
    float Health = 0;

    void TakeDamage(float amount);
    void enemyDie();
};

// --- Pursuers and hazards ---------------------------------------------------------------------------

// A pursuer on the navmesh: walks toward target every frame and fails the level when it comes
// strictly nearer than destinationReachedTreshold (in 3D); the first catch disables every
// pursuer of the scene, so the level fails once through them.
class policeNavMesh : public Behaviour {
public:
    Ref<NavAgent> agent;
    bool isReached = false;
    float destinationReachedTreshold = 0;
    ObjectRef target;

    void onStartup() override;
    void onFrame() override;
    void CheckDestinationReached();
    void SetTarget(SceneObject& position);
};

// A chaser: follows Target at speed 20 while more than 10 units of path remain, 2 for the last
// 10, with the walking animation on while it moves.
class policeChaseTargetScript : public Behaviour {
public:
    Ref<NavAgent> nav;
    ObjectRef Target;

    void onStartup() override;
    void onFrame() override;
};

// A hammer: striking the player's character (tag "hittt") stops "GPSound", plays "HitSound",
// switches to the crash camera, freezes the character, shows the explosion and fails the level
// 2 s later. Every such contact repeats the sequence.
class HammerHitScript : public Behaviour {
public:
    Ref<Camera> failedCamera;
    Ref<Camera> mainCam;
    ObjectRef explosion;

    void onContact(const ContactEvent& e) override;
    void failcall();
};

// Logs its own object's tag on every contact.
class cameraDetection : public Behaviour {
public:
    void onContact(const ContactEvent& e) override;
};

// --- What the levels run on -------------------------------------------------------------------------

// The shooter's view: a finger dragged on the scene (or the mouse moved with its right button
// held, or the arrow and WASD keys) turns `body` about the up axis and `pitchPivot` up and down;
// the left mouse button pressed on the scene, and Space, work the gun's fire control. Its two
// operations switch between the first-person camera and the third-person one (the controls
// that call them also call aimScript's changeCamToFPS / changeCamToTPS).
class ShooterViewScript : public Behaviour {
public:
    ObjectRef body;        // turned about the up axis
    ObjectRef pitchPivot;  // turned up and down, carries both cameras
    Ref<Camera> firstPersonCamera;
    Ref<Camera> thirdPersonCamera;
    ObjectRef playerModel;        // hidden in the first-person view
    ObjectRef firstPersonButton;  // shown in the third-person view
    ObjectRef thirdPersonButton;  // shown in the first-person view
    Ref<playerGunScript> gun;
    float lookSensitivity = 0.15f;  // degrees per canvas unit dragged
    float keyTurnSpeed = 90;        // degrees per second
    float minPitch = -30;
    float maxPitch = 40;
    bool startFirstPerson = false;

    void onStartup() override;
    void onFrame() override;
    void ShowFirstPerson();
    void ShowThirdPerson();

    float yaw() const { return m_yaw; }
    float pitch() const { return m_pitch; }

private:
    void showView(bool firstPerson);
    float m_yaw = 0;
    float m_pitch = 0;
    int m_lookFinger = 0;
    bool m_looking = false;
    Vec2 m_lookLast{0};
    bool m_mouseFiring = false;
};

// Swings its object to and fro about its local z axis: angle = amplitude x sin(2 pi t / period
// + phase), t counting game time from start-up (a stopped clock holds it), or from the first
// frame of play with inPlayOnly, so that a swing's timing counts from the objective's OK.
class PendulumScript : public Behaviour {
public:
    float amplitude = 60;  // degrees
    float period = 2.4f;   // seconds for a whole swing there and back
    float phase = 0;       // radians
    bool inPlayOnly = false;

    void onStartup() override;
    void onFrame() override;

private:
    Vec3 m_rest{0};
    float m_time = 0;
};

// Activates its objects on the first frame of play (once the objective's OK has started the
// level), so that pursuers wait for the player to have read the objective.
class LevelStartScript : public Behaviour {
public:
    std::vector<ObjectRef> activate;

    void onStartup() override;
    void onFrame() override;

private:
    bool m_done = false;
};

// Sets the scene's light and sky for the level it belongs to, at its start-up step (after the
// level set-up has chosen the day's sky): a level played at dusk or by night. A sky name that
// is not a sky material is a content error, and the sky the set-up chose stays.
class LevelLightingScript : public Behaviour {
public:
    std::string sky;  // a sky material's name; empty keeps the sky
    Colour ambient{0.45f, 0.45f, 0.5f, 1};
    Colour sunColour{1, 0.96f, 0.9f, 1};
    float sunIntensity = 1;
    Vec3 sunDirection{0};  // the direction the light travels; zero keeps the scene's
    Colour fogColour{0.7f, 0.75f, 0.8f, 1};
    float fogStart = 0;  // with fogEnd above it, fog from here; otherwise the fog is kept
    float fogEnd = 0;

    void onStartup() override;
};

// Sets the objective dialog's text for the level it belongs to, when that level is set up
// (only the active level's content is created).
class LevelObjectiveScript : public Behaviour {
public:
    Ref<TextLabel> label;
    std::string text;

    void onCreate() override;
};

}  // namespace td
