// Pursuers and hazards: the pursuer's strict catch distance in 3D and its single fail, a real
// chase over the navmesh, the chaser's two speeds, the hammer's hit sequence through real
// contacts, and the contact logger.
#include "action_fixture.h"

#include "action/action.h"
#include "platform/anim/animation_controller.h"
#include "platform/audio/audio_source.h"
#include "platform/nav/nav_agent.h"
#include "platform/physics/character_mover.h"
#include "platform/render/camera.h"

using namespace td;
using td::test::ActionWorld;

namespace {

// Builds small worlds from scene JSON, puts pursuers, chasers, a hammer or a pendulum into them,
// steps time and checks what the scripts did to the level, cameras, sounds and log. Pursuer scenes
// are assembled from the JSON helper here, which leaves the distance key out altogether when its
// last argument is false, so the threshold passed is then ignored. Outcomes are read from the
// world's failed state and from counts of exact log lines. The log belongs to the fixture, so its
// counts add up over every world a test creates.
std::string pursuer(const std::string& name, float x, float threshold, bool set = true) {
    std::string t = set ? ", \"destinationReachedTreshold\": " + std::to_string(threshold) : "";
    return "{ \"name\": \"" + name + "\", \"position\": [" + std::to_string(x) +
           ", 0, 0], \"components\": [ { \"class\": \"NavAgent\", \"speed\": 4 }, { \"class\": "
           "\"policeNavMesh\", \"target\": \"Target\"" +
           t + " } ] }";
}

const char* kTarget = R"({ "name": "Target", "position": [0, 0, 0] })";

class Pursuer : public ::testing::Test {
protected:
    test::ContentFixture content;
    test::LogCapture log;
};

TEST_F(Pursuer, CatchesOnlyStrictlyInsideTheDistanceHeightIncluded) {
    struct Case {
        Vec3 pursuer, target;
        bool caught;
    } cases[] = {
        {{2, 0, 0}, {0, 0, 0}, false},      // exactly at the distance
        {{1.99f, 0, 0}, {0, 0, 0}, true},
        {{1.5f, 0, 0}, {0, 1.5f, 0}, false},  // 2.12 away once the height counts
        {{1.5f, 0, 0}, {0, 1.2f, 0}, true},   // 1.92
    };
    for (const Case& c : cases) {
        // A new world for each case, because a level that one case has failed would still count as
        // failed in the next.
        test::ContentFixture fresh;
        // The start at 20 is far outside the distance of 2, so nothing can be caught before the
        // case places both objects.
        ActionWorld w(fresh, std::string(kTarget) + ",\n" + pursuer("Police", 20, 2));
        SceneObject* p = w.at("Police");
        p->find<policeNavMesh>()->setEnabled(false);  // hold it still; test the catch alone
        p->setPosition(c.pursuer);
        w.at("Target")->setPosition(c.target);
        p->find<policeNavMesh>()->CheckDestinationReached();
        w.step();
        EXPECT_EQ(w.failed(), c.caught) << c.pursuer.x << " " << c.target.y;
    }
    // The count covers all four cases, two of which catch.
    EXPECT_EQ(test::countLines(log, "Destination reached"), 2);
}

TEST_F(Pursuer, TwoPursuersInReachInOneFrameFailTheLevelOnce) {
    ActionWorld w(content, std::string(kTarget) + ",\n" + pursuer("Police1", 10, 3) + ",\n" +
                               pursuer("Police2", -10, 3));
    // Both start 10 away, outside their distance of 3, and are moved to 1 away together, so the
    // same frame finds both in reach.
    w.at("Police1")->setPosition({1, 0, 0});
    w.at("Police2")->setPosition({-1, 0, 0});
    w.step();
    EXPECT_TRUE(w.failed());
    EXPECT_EQ(test::countLines(log, "Destination reached"), 1);
    // A second request to fail would have left this line, so its absence shows that the other
    // pursuer never asked.
    EXPECT_EQ(test::countLines(log, "ShowGameOver ignored: the level has already ended"), 0);
    // The catch switches off both pursuers, not only the one that made it, which is why another
    // second adds no log line.
    EXPECT_FALSE(w.get<policeNavMesh>("Police1").enabled());
    EXPECT_FALSE(w.get<policeNavMesh>("Police2").enabled());
    w.run(1);
    EXPECT_EQ(test::countLines(log, "Destination reached"), 1);
}

TEST_F(Pursuer, WalksOverTheNavmeshToTheTargetAndCatchesIt) {
    ActionWorld w(content, std::string(kTarget) + ",\n" + pursuer("Police", 12, 1.5f));
    EXPECT_FALSE(w.failed());
    w.run(1);
    // At speed 4 a second covers about 4 of the 12 units; the bound of 10.5 leaves room for
    // getting up to speed.
    EXPECT_LT(w.at("Police")->position().x, 10.5f);  // on its way
    EXPECT_FALSE(w.failed());
    // The catch needs 10.5 units of travel (12 - 1.5), about 2.6 s at full speed, so five seconds
    // in all are ample.
    w.run(4);
    EXPECT_TRUE(w.failed());
    EXPECT_EQ(test::countLines(log, "Destination reached"), 1);
}

TEST_F(Pursuer, WithNoCatchDistanceItReachesTheTargetAndNeverCatches) {
    // The 0 is not written into the scene; the component runs on its own default distance.
    ActionWorld w(content, std::string(kTarget) + ",\n" + pursuer("Police", 6, 0, false));
    w.run(5);
    EXPECT_LT(glm::length(w.at("Police")->position()), 0.5f);
    EXPECT_FALSE(w.failed());
}

// --- The chaser ---------------------------------------------------------------------------------

const char* kChaser = R"({ "name": "Chaser", "position": [0, 0, 0], "components": [
      { "class": "NavAgent", "speed": 2, "acceleration": 1000 },
      { "class": "AnimationController", "parameters": ["walk"] },
      { "class": "policeChaseTargetScript", "Target": "Runner" } ] },
    { "name": "Runner", "position": [25, 0, 0] })";

TEST_F(Pursuer, AChaserRunsAtTwentyBeyondTenUnitsAndWalksAtTwoWithin) {
    // The remaining distance of a new destination is the straight line until its path is found.
    struct Case {
        float distance, speed;
    } cases[] = {{10.0f, 2}, {10.01f, 20}, {4, 2}, {24, 20}};
    for (const Case& c : cases) {
        test::ContentFixture fresh;
        ActionWorld w(fresh, kChaser);
        auto& chaser = w.get<policeChaseTargetScript>("Chaser");
        NavAgent& agent = w.get<NavAgent>("Chaser");
        // Placed relative to the chaser, so that the distance is exact wherever the chaser stands.
        // The cases 10 and 10.01 pin the limit: exactly ten still walks.
        w.at("Runner")->setPosition(w.at("Chaser")->position() + Vec3(c.distance, 0, 0));
        agent.setMeasured({1, 0, 0});  // moving
        // Called directly rather than through a step, so the agent does not move between the
        // placing and the checks.
        chaser.onFrame();
        EXPECT_NEAR(agent.remainingDistance(), c.distance, 1e-3f);
        EXPECT_EQ(agent.speed, c.speed) << c.distance;
        EXPECT_TRUE(w.get<AnimationController>("Chaser").getBool("walk")) << c.distance;
    }
}

TEST_F(Pursuer, AChaserChasesFastSlowsNearAndStandsWithItsWalkOff) {
    // The gap is 25. Running at 20 covers the first 15 units in about 0.75 s, and walking the last
    // ten at 2 takes up to 5 s. So 0.3 s falls in the run, 3.3 s in the walk with roughly 5 units
    // left, and 11.3 s well after the arrival. The acceleration of 1000 keeps the speed changes
    // from blurring these times.
    ActionWorld w(content, kChaser);
    NavAgent& agent = w.get<NavAgent>("Chaser");
    auto& anim = w.get<AnimationController>("Chaser");
    w.run(0.3);
    EXPECT_EQ(agent.speed, 20.0f);
    EXPECT_TRUE(anim.getBool("walk"));
    w.run(3);
    EXPECT_EQ(agent.speed, 2.0f);  // the last ten units
    EXPECT_LT(glm::length(w.at("Chaser")->position() - w.at("Runner")->position()), 10.0f);
    w.run(8);  // arrived: standing
    EXPECT_EQ(glm::length(agent.velocity()), 0.0f);
    EXPECT_FALSE(anim.getBool("walk"));
    EXPECT_EQ(agent.speed, 2.0f);
}

// --- The hammer -----------------------------------------------------------------------------------

class Hammer : public ::testing::Test {
protected:
    // The hammer waits at z = 12, clear of the runner at 0 and the crate at 6, so no contact
    // happens until a test asks for one. The engine sound plays from the start and the crash
    // camera and explosion start off, so each effect of a hit shows as a change.
    void SetUp() override {
        w = std::make_unique<ActionWorld>(content, R"(
    { "name": "Runner", "tag": "hittt", "position": [0, 1, 0], "components": [
      { "class": "CapsuleCollider", "radius": 0.4, "height": 1.8 },
      { "class": "CharacterMover", "turnToMove": false },
      { "class": "AnimationController", "parameters": ["walk"] },
      { "class": "PoseSet", "swings": [ { "when": "moving", "frequency": 2,
          "parts": [ { "path": "Leg", "amplitude": [30, 0, 0] } ] } ] } ],
      "children": [ { "name": "Leg", "position": [0, -0.5, 0] } ] },
    { "name": "Crate", "position": [0, 0.5, 6], "components": [
      { "class": "BoxCollider" }, { "class": "RigidBody" } ] },
    { "name": "Hammer", "position": [0, 1, 12], "components": [
      { "class": "BoxCollider", "size": [1, 1, 1] }, { "class": "RigidBody", "isKinematic": true },
      { "class": "HammerHitScript", "failedCamera": "CrashCam", "mainCam": "MainCam",
        "explosion": "Explosion" } ] },
    { "name": "MainCam", "tag": "MainCamera", "components": [ { "class": "Camera" } ] },
    { "name": "CrashCam", "components": [ { "class": "Camera", "enabled": false, "depth": 2 } ] },
    { "name": "Explosion", "active": false },
    { "name": "GPSound", "components": [ { "class": "AudioSource", "clip": "engine", "loop": true, "playOnStart": true } ] },
    { "name": "HitSound", "components": [ { "class": "AudioSource", "clip": "hammerHit" } ] })");
    }
    // Brings the hammer down onto an object and lifts it again.
    void strike(const std::string& what) {
        SceneObject* h = w->at("Hammer");
        // The hammer's half size 0.5 and the runner's radius 0.4 add up to 0.9, so an offset of
        // 0.8 overlaps them by 0.1 and gives a real contact.
        h->setPosition(w->at(what)->position() + Vec3(0, 0, 0.8f));
        w->step(2);
        // Lifting it away ends the contact, so that a later strike begins a new one.
        h->setPosition({0, 1, 12});
        w->step(2);
    }
    test::ContentFixture content;
    test::LogCapture log;
    // Declared last and so destroyed first, while the content and the log it was built with still
    // exist.
    std::unique_ptr<ActionWorld> w;
};

TEST_F(Hammer, ATouchOfAnythingButThePlayersCharacterChangesNothing) {
    strike("Crate");
    EXPECT_TRUE(w->get<AudioSource>("GPSound").isPlaying());
    EXPECT_FALSE(w->get<AudioSource>("HitSound").isPlaying());
    EXPECT_TRUE(w->get<Camera>("MainCam").enabled);
    EXPECT_FALSE(w->active("Explosion"));
    // Longer than the two seconds between a hit and the failure, so a delayed failure would show
    // too.
    w->run(3);
    EXPECT_FALSE(w->failed());
}

TEST_F(Hammer, StrikingThePlayerRunsTheCrashSceneAndFailsTwoSecondsLater) {
    // The runner walks sideways, swinging its leg, into the hammer's way.
    w->get<CharacterMover>("Runner").setMoveInput({1, 0});
    SceneObject* leg = w->at("Runner/Leg");
    w->step(10);
    Quat before = leg->localRotation();
    w->step(5);
    // Proves that the leg really swings beforehand; without this the frozen pose checked later
    // would mean nothing. The swing is about x, so that component is enough.
    EXPECT_GT(glm::length(Vec4(leg->localRotation().x - before.x, 0, 0, 0)), 1e-4f);
    strike("Runner");
    EXPECT_FALSE(w->get<AudioSource>("GPSound").isPlaying());
    EXPECT_TRUE(w->get<AudioSource>("HitSound").isPlaying());
    EXPECT_TRUE(w->get<Camera>("CrashCam").enabled);
    EXPECT_FALSE(w->get<Camera>("MainCam").enabled);
    EXPECT_EQ(Camera::drawing(w->world()), &w->get<Camera>("CrashCam"));
    EXPECT_FALSE(w->get<AnimationController>("Runner").enabled());
    Quat struck = leg->localRotation();
    w->step(10);  // still walking, but frozen in its pose
    EXPECT_EQ(leg->localRotation(), struck);
    EXPECT_TRUE(w->active("Explosion"));
    // With the contact on the strike's first step, 3 frames of the strike, 10 steps and these 99
    // make 112 frames, or 1.87 s. The next 12 frames pass two seconds.
    w->run(1.65);  // about 1.87 s after the hit
    EXPECT_FALSE(w->failed());
    w->run(0.2);
    EXPECT_TRUE(w->failed());
}

TEST_F(Hammer, ASecondStrikeRepeatsTheSequenceAndTheLevelStillFailsOnce) {
    strike("Runner");
    // The scene is put back as it was, so that the repeat shows.
    w->get<AudioSource>("GPSound").Play();
    w->get<AudioSource>("HitSound").Stop();
    w->get<Camera>("CrashCam").setEnabled(false);
    w->get<Camera>("MainCam").setEnabled(true);
    w->at("Explosion")->setActive(false);
    w->run(0.5);
    strike("Runner");
    EXPECT_FALSE(w->get<AudioSource>("GPSound").isPlaying());
    EXPECT_TRUE(w->get<AudioSource>("HitSound").isPlaying());
    EXPECT_TRUE(w->get<Camera>("CrashCam").enabled);
    EXPECT_TRUE(w->active("Explosion"));
    w->run(3);
    EXPECT_TRUE(w->failed());
    // Each strike brings its own delayed failure. The first ends the level, and the second, about
    // half a second later, is turned away with this line.
    EXPECT_EQ(test::countLines(log, "ShowGameOver ignored: the level has already ended"), 1);
}

TEST_F(Hammer, TheContactLoggerLogsItsOwnTagOnEveryContact) {
    test::ContentFixture fresh;
    ActionWorld lw(fresh, R"(
    { "name": "Eye", "tag": "SecurityCam", "position": [0, 0.5, 0], "components": [
      { "class": "BoxCollider", "size": [4, 1, 4] }, { "class": "cameraDetection" } ] },
    { "name": "Ball", "position": [0, 3, 0], "components": [
      { "class": "SphereCollider", "radius": 0.3 }, { "class": "RigidBody" } ] })");
    // The ball's underside starts at 2.7 and the box's top is at 1, a fall of about 0.6 s under
    // ordinary gravity.
    lw.run(1.5);
    // At least one, because a bounce may make further contacts. The text is the tag of the object
    // carrying the script, not the ball's.
    EXPECT_GE(test::countLines(log, "SecurityCam"), 1);
}

}  // namespace

namespace {

// The hammer's swing: amplitude x sin(2 pi t / period + phase) about the local z axis, its time
// counted from start-up, or from the start of play for a swing that waits for it.
TEST(Pendulum, SwingsByTheSineOfItsTimeAndAWaitingOneHangsUntilPlayStarts) {
    test::ContentFixture content;
    test::LogCapture log;
    ActionWorld w(content, R"(
    { "name": "Free", "components": [ { "class": "PendulumScript", "amplitude": 60, "period": 2 } ] },
    { "name": "Waiting", "components": [
      { "class": "PendulumScript", "amplitude": 60, "period": 2, "phase": 0.5, "inPlayOnly": true } ] })");
    // The signed difference from 0, so a swing to the other side reads as negative rather than as
    // an angle near 360.
    auto angle = [&](const char* name) { return deltaAngle(0, w.at(name)->localEuler().z); };
    w.step(29);  // with the start-up frame: half a second of swinging
    // Half a second is a quarter of the period of 2, where the sine is 1 and the swing is at its
    // full 60.
    EXPECT_NEAR(angle("Free"), 60.0f, 0.05f);
    // With its phase applied it would already stand at 60 x sin(0.5), about 28.8 degrees; it hangs
    // straight until play starts.
    EXPECT_NEAR(angle("Waiting"), 0.0f, 1e-4f);
    // Pressing OK starts play, and with it the waiting pendulum's time.
    w.get<ObjectiveDialogScript>("LevelUI").OkButtonClicked();
    w.step(1);
    // One frame is 1/60 s, which is 2 pi / 120 of the cycle; with the phase this gives about 31.5
    // degrees.
    EXPECT_NEAR(angle("Waiting"), 60.0f * std::sin(2 * 3.14159265f / 120 + 0.5f), 0.05f);
    w.step(59);
    // Sixty frames in all are one second, half a period, so the angle is the phase's own mirrored:
    // about -28.8 degrees.
    EXPECT_NEAR(angle("Waiting"), 60.0f * std::sin(3.14159265f + 0.5f), 0.05f);
}

}  // namespace
