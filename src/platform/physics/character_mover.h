// The walking player's mover: the CapsuleCollider on the same object walks over the ground
// under a two-axis input, with gravity, steps and sliding along walls. It is kinematic: it
// stops at walls and rigid bodies alike and pushes nothing; something that moves into it puts
// it just outside. It enters zones like any moving collider.
//
// Input: axes in [-1, 1] (x right, y forward; a longer vector is cut to length 1), turned by
// the camera: forward is the camera's forward flattened onto the ground, right is
// cross(up, forward). The camera is the `camera` object when set, else the main camera, else
// the world's axes. With `readJoystick` the axes are the on-screen joystick's (class-wide)
// axes, read every step, so that a joystick reset stands the mover still; otherwise they are
// whatever setMoveInput last gave (the game or the autoplay player). Input 0 means standing
// still: no drift, no sliding on level ground.
//
// Each physics substep: move up by `stepHeight` (unless a ceiling is nearer), move along the
// input sliding along what it hits, then down onto the ground (down steps of up to
// `stepHeight` are followed; ground steeper than `slopeLimit` is not stood on). Off the
// ground it falls with `gravity`.
#pragma once

#include "platform/base/math.h"
#include "platform/scene/component.h"
#include "platform/scene/handle.h"

namespace td {

class CharacterMover : public Component {
public:
    float speed = 4.0f;        // world units per second at full input
    float gravity = 20.0f;     // units per second squared, while off the ground
    float stepHeight = 0.35f;  // highest step it walks up (and down), world units
    float slopeLimit = 45.0f;  // steepest ground it stands on, degrees
    float skinWidth = 0.01f;   // the gap it keeps to what it touches, world units
    bool turnToMove = true;    // turns the object to face where it walks
    float turnSpeed = 720.0f;  // degrees per second
    bool readJoystick = false;
    ObjectRef camera;          // whose view turns the input; empty: the main camera

    void setMoveInput(const Vec2& axes) { m_input = axes; }
    Vec2 moveInput() const { return m_input; }
    // A world-space displacement carried out at the next physics substep, with sliding.
    void move(const Vec3& displacement) { m_pendingMove += displacement; }

    // What the last substep did: velocity in world units per second, and whether it stands.
    Vec3 velocity() const { return m_velocity; }
    bool isGrounded() const { return m_grounded; }

    void onActiveChanged(bool activeInScene) override;
    void onDetach() override;

    // Internal to the physics world.
    Vec3 takePendingMove() {
        Vec3 m = m_pendingMove;
        m_pendingMove = Vec3(0);
        return m;
    }
    void setState(const Vec3& velocity, bool grounded, float verticalSpeed) {
        m_velocity = velocity;
        m_grounded = grounded;
        m_verticalSpeed = verticalSpeed;
    }
    float verticalSpeed() const { return m_verticalSpeed; }
    bool registered = false;

private:
    Vec2 m_input{0};
    Vec3 m_pendingMove{0};
    Vec3 m_velocity{0};
    float m_verticalSpeed = 0;
    bool m_grounded = false;
};

}  // namespace td
