// Cameras: the third-person orbit camera (TP_Camera) with the Helper maths class, the look-at
// cameras (SmoothLookAt1, SmoothLookAt) and the first-/third-person view switch's dummy gun
// (aimScript).
//
// Class names, fields and operations bear the spellings the content uses; every class registers
// itself under its own name beside its definition. The cameras do their work in the after-frame
// step, so that they see where their targets moved in the same frame. Angles are in degrees,
// distances in world units, times in seconds of game time (a time scale of 0 holds them).
#pragma once

#include "platform/base/math.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/handle.h"

#include <vector>

namespace td {

class World;
class Camera;
struct RaycastHit;

// Two class-wide maths operations of the orbit camera.
class Helper {
public:
    // World-space corners of a camera's near clipping rectangle.
    struct ClipPlanePoints {
        Vec3 UpperLeft{0};
        Vec3 UpperRight{0};
        Vec3 LowerLeft{0};
        Vec3 LowerRight{0};
    };

    // Wraps the angle into [-360, 360] by whole turns, then clamps it to [min, max].
    static float ClamAngle(float angle, float min, float max);
    // The near clipping rectangle a camera with the main camera's orientation, field of view,
    // aspect and near clip would have standing at pos; four zero corners without a main camera.
    static ClipPlanePoints ClipPlaneAtNear(World& world, const Vec3& pos);
    // The aspect ratio (width / height) a camera draws with: its own, or the screen's when 0.
    static float aspectOf(World& world, const Camera& camera);
};

// The orbit camera: keeps its object at Distance from TargetLookAt, turned by mouseX (yaw) and
// mouseY (pitch). The right mouse button, or a finger or the left button pressed on the scene
// where no interface element takes it, turns it; the wheel zooms; scenery between the camera
// and the target pulls it in, and it glides back out once the view is clear. Distance or pitch
// limits given the wrong way round are a content error, and serve the right way round.
class TP_Camera : public Behaviour {
public:
    static Ref<TP_Camera> Instance;  // class-wide: the most recently created orbit camera

    ObjectRef TargetLookAt;
    float Distance = 5;
    float DistanceMin = 3;
    float DistanceMax = 10;
    float DistanceSmooth = 0.05f;
    float DistanceResumeSmooth = 1;
    float X_Smooth = 0.05f;
    float Y_Smooth = 0.1f;
    float X_MouseSensitivity = 5;
    float Y_MouseSensitivity = 5;
    float MouseWheelSensitivity = 5;
    float Y_MinLimit = -40;
    float Y_MaxLimit = 80;
    float OcclusionDistanceStep = 0.5f;
    int MaxOcclusionChecks = 10;
    // A finger (or the left button) pressed on the scene outside every interface element turns
    // the camera as the right button does; off leaves turning to the right button alone.
    bool dragTurns = true;

    float mouseX = 0;
    float mouseY = 0;
    float velX = 0, velY = 0, velZ = 0;
    float velDistance = 0;
    float startDistance = 0;
    Vec3 position{0};
    Vec3 desiredPosition{0};
    float desiredDistance = 0;
    float distanceSmooth = 0;
    float preOccludedDistance = 0;

    void onCreate() override;
    void onStartup() override;
    void onAfterFrame() override;

    void Reset();
    // Equips the running scene with an orbit camera on its main camera (made when there is
    // none) and a target "targetLookAt" (made at the origin when there is none).
    static void UseExistingOrCreateNewCamera(World& world);

    // The distance each pass of the occlusion search tested in the last frame (diagnostics).
    const std::vector<float>& lastPasses() const { return m_passes; }

private:
    void HandlePlayerInput();
    void CalculateDesiredPosition();
    Vec3 CalculatePosition(float rotationX, float rotationY, float distance) const;
    bool CheckIfOccluded(int count);
    float CheckCameraPoints(const Vec3& from, const Vec3& to);
    void ResetDesiredDistance();
    void UpdatePosition();
    // The pointer movement that turns the camera this frame, in the units of "Mouse X"/"Y".
    Vec2 turnAxes();
    float nearClipOfMain();
    float nearClipOfOwn();
    // The first hit from `from` to `to` whose object is not tagged "Player", looking through
    // the player's own colliders; false when there is none.
    bool castPastPlayer(const Vec3& from, const Vec3& to, float& distance) const;

    std::vector<float> m_passes;
    int m_dragFinger = 0;
    bool m_dragging = false;
    Vec2 m_dragLast{0};
};

// Turns its object toward target every frame, gliding by frame time x damping of the remaining
// angle.
class SmoothLookAt1 : public Behaviour {
public:
    ObjectRef target;
    float damping = 6;

    void onStartup() override;
    void onAfterFrame() override;
};

// The same glide; with smooth off it snaps so that its object's back faces the target.
class SmoothLookAt : public Behaviour {
public:
    ObjectRef target;
    float damping = 6;
    bool smooth = true;
    ObjectRef _myTransform;

    void onCreate() override;
    void onAfterFrame() override;
};

// The dummy gun of the first-person view: hidden from start-up, shown 0.4 s after each
// first-person request, hidden at once by each third-person request.
class aimScript : public Behaviour {
public:
    ObjectRef dummyGun;

    void onStartup() override;
    void changeCamToFPS();
    void gunActive();
    void changeCamToTPS();
};

}  // namespace td
