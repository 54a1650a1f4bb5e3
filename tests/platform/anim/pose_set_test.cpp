// Poses from data: the animation controller's parameters select a pose, the model's parts
// blend to it over the blend time, limbs swing while the model walks, and mistakes in the
// data are content errors naming the model.
#include "platform/anim/animation_controller.h"
#include "platform/anim/pose_set.h"
#include "support/test_world.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace td;

namespace {

// Degrees between two rotations.
float angleBetween(const Quat& a, const Quat& b) {
    // A quaternion and its negative are the same rotation, hence the absolute value. Rounding can
    // push the product just above 1, where acos gives NaN, hence the limit.
    float d = std::min(1.0f, std::abs(glm::dot(glm::normalize(a), glm::normalize(b))));
    // The product is the cosine of half the angle: about 0.7071 gives 45 degrees, doubled to 90.
    return glm::degrees(2.0f * std::acos(d));
}

// The order of the poses matters: "both" stands first because "pram" and "carry" also hold when
// both parameters are set. "moving" is not a controller parameter but comes from the model's own
// motion. ArmL and Baby have rest values other than zero, so a return to rest can be told from a
// reset to zero.
const char* kMother = R"({"objects": [
  {"name": "Mother", "components": [
     {"class": "AnimationController", "parameters": ["carry", "trollyWalk"]},
     {"class": "PoseSet", "blendTime": 0.2,
      "poses": [
        {"name": "both", "when": ["carry", "trollyWalk"], "parts": [ {"path": "Body/ArmL", "rotation": [-30, 0, 0]} ]},
        {"name": "pram", "when": "trollyWalk", "parts": [
           {"path": "Body/ArmL", "rotation": [-60, 0, 0]}, {"path": "Body/ArmR", "rotation": [-60, 0, 0]} ]},
        {"name": "carry", "when": ["carry"], "parts": [
           {"path": "Body/ArmL", "rotation": [-80, 0, 20]},
           {"path": "Body/Baby", "position": [0, 1.2, 0.4]} ]}
      ],
      "swings": [
        {"when": ["moving"], "frequency": 2, "parts": [
           {"path": "Body/LegL", "amplitude": [30, 0, 0]}, {"path": "Body/LegR", "amplitude": [30, 0, 0], "phase": 0.5} ]},
        {"when": ["moving", "!carry", "!trollyWalk"], "frequency": 2, "parts": [
           {"path": "Body/ArmR", "amplitude": [20, 0, 0]} ]}
      ]} ],
   "children": [ {"name": "Body", "children": [
     {"name": "ArmL", "rotation": [0, 0, 5]}, {"name": "ArmR"}, {"name": "LegL"}, {"name": "LegR"},
     {"name": "Baby", "position": [0, 0.8, 0.3]} ]} ]}
]})";

// Holds one world per test, made by open() once the scene is written. The helpers dereference what
// they find without a check, so a misspelt name or path crashes the test instead of failing it.
class PoseSetTest : public ::testing::Test {
protected:
    void open(const std::string& json) {
        content.addScene("S", json);
        w = std::make_unique<test::TestWorld>(content.dir());
        ASSERT_TRUE(w->load("S"));
        // One step runs the start-up, so the model stands in its first pose before a test changes
        // a parameter. A test that needs to act before that step cannot use open().
        w->step();
    }
    SceneObject& part(const std::string& path) { return *w->world().findPath(path); }
    AnimationController& anim(const std::string& name) {
        return *w->find(name)->find<AnimationController>();
    }
    PoseSet& poses(const std::string& name) { return *w->find(name)->find<PoseSet>(); }

    test::ContentFixture content;
    test::LogCapture log;
    // Declared last and so destroyed first, while the content and the log still exist.
    std::unique_ptr<test::TestWorld> w;
};

TEST_F(PoseSetTest, APoseBlendsOverTheBlendTimeAndEndsOnIt) {
    open(kMother);
    SceneObject& arm = part("Mother/Body/ArmL");
    SceneObject& baby = part("Mother/Body/Baby");
    // The rest pose is the rotation stored in the scene, here 5 degrees about z, not the identity.
    const Quat rest = quatFromEuler({0, 0, 5});
    const Quat carry = quatFromEuler({-80, 0, 20});
    const float full = angleBetween(rest, carry);
    EXPECT_LT(angleBetween(arm.localRotation(), rest), 1e-3f);

    anim("Mother").setBool("carry", true);
    // A step is 1/60 s, so six make 0.1 s. Baby's height goes from 0.8 to 1.2 and is at 1.0 half
    // way.
    w->step(6);  // 0.1 s: half of the blend time, half way on the smooth curve
    EXPECT_NEAR(angleBetween(arm.localRotation(), rest), full * 0.5f, 1.0f);
    EXPECT_NEAR(baby.localPosition().y, 1.0f, 0.02f);
    w->step(6);  // 0.2 s: there
    EXPECT_LT(angleBetween(arm.localRotation(), carry), 1e-3f);
    EXPECT_NEAR(glm::distance(baby.localPosition(), Vec3(0, 1.2f, 0.4f)), 0.0f, 1e-5f);
    // Well past the end of the blend, the pose must hold without overshoot or drift.
    w->step(30);
    EXPECT_LT(angleBetween(arm.localRotation(), carry), 1e-3f);

    // Back to standing from the middle of a blend: it turns round where it is, no jump.
    anim("Mother").setBool("carry", false);
    // Three steps are 0.05 s, a quarter of the blend time, so the arm is caught on its way.
    w->step(3);
    Quat mid = arm.localRotation();
    anim("Mother").setBool("carry", true);
    w->step(1);
    // A blend restarted from rest instead of from the present rotation would jump by far more than
    // a tenth of the full angle in this one frame.
    EXPECT_LT(angleBetween(arm.localRotation(), mid), full * 0.1f);
    w->step(12);
    EXPECT_LT(angleBetween(arm.localRotation(), carry), 1e-3f);

    // A stopped clock (a dialog) stops the blend.
    anim("Mother").setBool("carry", false);
    w->world().clock().setTimeScale(0);
    // With the clock running, 30 steps would be 0.5 s, more than twice the blend time.
    w->step(30);
    EXPECT_LT(angleBetween(arm.localRotation(), carry), 1e-3f);
    w->world().clock().setTimeScale(1);
    // One step more than the 12 that make up 0.2 s, so rounding in the summed frame times cannot
    // leave the blend just short of its end.
    w->step(13);
    EXPECT_LT(angleBetween(arm.localRotation(), rest), 1e-3f);
    EXPECT_NEAR(baby.localPosition().y, 0.8f, 1e-5f);  // parts not in the pose go back to rest
}

TEST_F(PoseSetTest, TheSelectedPoseFollowsTheParameters) {
    open(kMother);
    struct Case {
        bool carry, trolly;
        const char* pose;
    };
    // The world is kept between cases, so each one also tests the change from the pose before it.
    // The last returns to no pose, whose name is empty.
    const Case cases[] = {
        {false, false, ""}, {true, false, "carry"}, {false, true, "pram"},
        {true, true, "both"},  // a combination comes first in the list, so it wins
        {false, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "carry " << c.carry << ", trollyWalk " << c.trolly);
        anim("Mother").setBool("carry", c.carry);
        anim("Mother").setBool("trollyWalk", c.trolly);
        // 15 steps are 0.25 s, enough to finish the 0.2 s blend.
        w->step(15);
        EXPECT_EQ(poses("Mother").currentPose(), c.pose);
        // Only "pram" moves ArmR. With both parameters set the arm must be at rest, which shows
        // that poses are not added together.
        Quat armR = part("Mother/Body/ArmR").localRotation();
        EXPECT_LT(angleBetween(armR, quatFromEuler(c.trolly && !c.carry ? Vec3(-60, 0, 0) : Vec3(0))), 1e-3f);
    }
}

TEST_F(PoseSetTest, AModelStartsInItsPoseWithoutABlend) {
    // The mission's start-up sets "carry" before the first frame: the level opens carrying.
    content.addScene("S", kMother);
    // Written out instead of calling open(), because that would take the first step before "carry"
    // is set.
    w = std::make_unique<test::TestWorld>(content.dir());
    ASSERT_TRUE(w->load("S"));
    anim("Mother").setBool("carry", true);
    // A single step is a twelfth of the blend time, so the full pose can be there only if the
    // first one is applied without a blend.
    w->step();
    EXPECT_LT(angleBetween(part("Mother/Body/ArmL").localRotation(), quatFromEuler({-80, 0, 20})), 1e-3f);
}

TEST_F(PoseSetTest, LimbsSwingWhileTheModelWalksAndSettleWhenItStops) {
    open(kMother);
    SceneObject& mother = *w->find("Mother");
    SceneObject& legL = part("Mother/Body/LegL");
    SceneObject& legR = part("Mother/Body/LegR");
    SceneObject& armR = part("Mother/Body/ArmR");
    float maxL = 0, maxArm = 0, worstOpposite = 0;
    for (int i = 0; i < 60; ++i) {  // one second at 1.5 units a second
        // The test moves the model itself; the pose set has to notice the motion from the change
        // of position, as no parameter is set.
        mother.translate(Vec3(0, 0, 1.5f / 60));
        w->step();
        if (i < 12) continue;  // the swing fades in over the blend time
        // The legs swing about x alone, so this one angle describes them.
        float l = eulerFromQuat(legL.localRotation()).x, r = eulerFromQuat(legR.localRotation()).x;
        // Euler angles can come back as 0 to 360: 330 means -30. Without this the largest swing
        // would read as 330 and the sum of the two legs as 360.
        if (l > 180) l -= 360;
        if (r > 180) r -= 360;
        maxL = std::max(maxL, std::abs(l));
        // With a phase of half a cycle one leg is at 30 when the other is at -30, so the sum stays
        // near zero.
        worstOpposite = std::max(worstOpposite, std::abs(l + r));  // half a cycle apart
        maxArm = std::max(maxArm, angleBetween(armR.localRotation(), Quat(1, 0, 0, 0)));
    }
    EXPECT_TRUE(poses("Mother").moving());
    EXPECT_NEAR(maxL, 30.0f, 1.5f);
    EXPECT_LT(worstOpposite, 0.5f);
    EXPECT_NEAR(maxArm, 20.0f, 1.5f);

    // Carrying, the free arm stops swinging but the legs go on.
    anim("Mother").setBool("carry", true);
    // The model keeps walking for 0.5 s while the arm's swing fades out, so that only "carry" can
    // be what stops it.
    for (int i = 0; i < 30; ++i) {
        mother.translate(Vec3(0, 0, 1.5f / 60));
        w->step();
    }
    EXPECT_LT(angleBetween(armR.localRotation(), Quat(1, 0, 0, 0)), 1e-3f);
    // An average over many frames is used because a single frame may fall just where the leg
    // passes through rest.
    float swingSum = 0;
    for (int i = 0; i < 30; ++i) {
        mother.translate(Vec3(0, 0, 1.5f / 60));
        w->step();
        swingSum += angleBetween(legL.localRotation(), Quat(1, 0, 0, 0));
    }
    EXPECT_GT(swingSum / 30, 5.0f);

    // Standing still: back to rest once the swing has faded.
    w->step(13);
    EXPECT_FALSE(poses("Mother").moving());
    EXPECT_LT(angleBetween(legL.localRotation(), Quat(1, 0, 0, 0)), 1e-3f);
    EXPECT_LT(angleBetween(legR.localRotation(), Quat(1, 0, 0, 0)), 1e-3f);
}

TEST_F(PoseSetTest, ADoorOpensAndClosesAndAnEnemyFalls) {
    // Each pose gives its own blend time here, and "when" appears both as a list and as a single
    // word. The "closed" pose has the same rotation as the hinge at rest.
    open(R"({"objects": [
      {"name": "Door", "components": [
         {"class": "AnimationController", "parameters": ["open", "close"]},
         {"class": "PoseSet", "poses": [
            {"name": "open", "when": ["open", "!close"], "blendTime": 0.5, "parts": [ {"path": "Hinge", "rotation": [0, -95, 0]} ]},
            {"name": "closed", "when": "close", "blendTime": 0.5, "parts": [ {"path": "Hinge", "rotation": [0, 0, 0]} ]} ]} ],
       "children": [ {"name": "Hinge"} ]},
      {"name": "Enemy", "components": [
         {"class": "AnimationController", "parameters": ["die"]},
         {"class": "PoseSet", "poses": [
            {"name": "die", "when": "die", "blendTime": 0.4, "parts": [ {"path": "Body", "rotation": [-90, 0, 0], "position": [0, 0.3, -0.5]} ]} ]} ],
       "children": [ {"name": "Body", "position": [0, 1, 0]} ]}
    ]})");
    SceneObject& hinge = part("Door/Hinge");
    // "open" needs "close" to be off as well, so the two parameters are always set as a pair.
    anim("Door").setBool("open", true);
    anim("Door").setBool("close", false);
    w->step(15);  // 0.25 of 0.5 s
    // Half way through the blend the hinge should be near 47.5 degrees of its 95. The wide limits
    // allow for the shape of the curve but rule out a jump to either end.
    EXPECT_GT(angleBetween(hinge.localRotation(), Quat(1, 0, 0, 0)), 30.0f);
    EXPECT_LT(angleBetween(hinge.localRotation(), Quat(1, 0, 0, 0)), 65.0f);
    w->step(15);
    EXPECT_LT(angleBetween(hinge.localRotation(), quatFromEuler({0, -95, 0})), 1e-3f);
    anim("Door").setBool("close", true);
    anim("Door").setBool("open", false);
    w->step(30);
    EXPECT_LT(angleBetween(hinge.localRotation(), Quat(1, 0, 0, 0)), 1e-3f);

    SceneObject& body = part("Enemy/Body");
    anim("Enemy").setBool("die", true);
    // 24 steps are exactly the 0.4 s of this pose. Rotation and position must both arrive by then.
    w->step(24);
    EXPECT_LT(angleBetween(body.localRotation(), quatFromEuler({-90, 0, 0})), 1e-3f);
    EXPECT_NEAR(glm::distance(body.localPosition(), Vec3(0, 0.3f, -0.5f)), 0.0f, 1e-5f);
}

TEST_F(PoseSetTest, MistakesInThePoseDataAreContentErrorsNamingTheModel) {
    // Two separate mistakes: a part path that leads nowhere, and a condition on a parameter the
    // controller does not have. The second part, "Body", is valid and must raise no error.
    log.expectContentError("PoseSet part 'Body/Tail' is not a child of the model");
    log.expectContentError("names the parameter 'carri'");
    open(R"({"objects": [
      {"name": "Mother", "components": [
         {"class": "AnimationController", "parameters": ["carry"]},
         {"class": "PoseSet", "poses": [
            {"name": "carry", "when": "carri", "parts": [ {"path": "Body/Tail", "rotation": [10, 0, 0]}, {"path": "Body", "rotation": [5, 0, 0]} ]} ]} ],
       "children": [ {"name": "Body"} ]} ]})");
    std::vector<std::string> errors = log.contentErrors();
    // Exactly two, so neither mistake is reported again on later frames or hides the other.
    ASSERT_EQ(errors.size(), 2u);
    for (const std::string& e : errors) EXPECT_NE(e.find("Mother"), std::string::npos) << e;
    // Setting the correctly spelt parameter must not select the pose, since its condition names
    // another.
    anim("Mother").setBool("carry", true);
    w->step(20);
    EXPECT_EQ(poses("Mother").currentPose(), "");  // "carri" never holds

    test::ContentFixture bad;
    // These mistakes are in the form of the data and can be found without a world: a pose part
    // with no path, and a swing with a key that is not known.
    bad.addScene("Bad", R"({"objects": [ {"name": "M", "components": [
        {"class": "PoseSet", "poses": [ {"name": "x", "parts": [ {"rotation": [1, 2, 3]} ]} ],
                             "swings": [ {"when": "moving", "speed": 3} ]} ]} ]})");
    ContentLibrary lib;
    std::string error;
    ASSERT_TRUE(lib.open(bad.dir(), error)) << error;
    std::vector<std::string> found = lib.validate();
    // The order is checked as well, poses before swings. The exact count also shows that a pose
    // set without an animation controller is not reported here.
    ASSERT_EQ(found.size(), 2u);
    EXPECT_NE(found[0].find("needs a 'path'"), std::string::npos) << found[0];
    EXPECT_NE(found[1].find("unknown key 'speed' in a swing"), std::string::npos) << found[1];
}

}  // namespace
