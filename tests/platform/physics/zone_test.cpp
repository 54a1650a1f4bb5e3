// Trigger zones: entries and exits of a walking capsule, delivered to both objects, in a fixed
// order, and the rules for colliders that leave the world while inside a zone.
#include "physics_fixture.h"

#include "platform/physics/character_mover.h"
#include "platform/physics/collider.h"
#include "platform/scene/registry.h"
#include "platform/ui/ui_components.h"

using namespace td;
using td::test::Recorder;

namespace {

// Counts zone entries of objects tagged "Player" only, keeping what the event named.
class PlayerZone : public Behaviour {
public:
    // Objects without the tag return before anything is stored. Each accepted entry adds a name
    // but overwrites both collider pointers, so these describe the latest accepted entry. They do
    // not own the colliders and are only good for comparing while the world lives.
    void onZoneEnter(const ZoneEvent& e) override {
        if (!e.other.hasTag("Player")) return;
        entered.push_back(e.other.name());
        other = e.otherCollider;
        own = e.ownCollider;
    }
    std::vector<std::string> entered;
    Component* other = nullptr;
    Component* own = nullptr;
};
TD_REGISTER_CLASS(PlayerZone, "PlayerZone") {}

// A floor, a 2x2x2 zone spanning z 4..6, and the walking mother at the origin.
const char* kWalk = R"({ "objects": [
  { "name": "Floor", "position": [0, -0.5, 0],
    "components": [ { "class": "BoxCollider", "size": [40, 1, 40] } ] },
  { "name": "Zone", "tag": "checkBaby", "position": [0, 1, 5],
    "components": [ { "class": "BoxCollider", "size": [2, 2, 2], "isTrigger": true },
                    { "class": "Recorder" } ] },
  { "name": "Mother", "tag": "Player",
    "components": [ { "class": "CapsuleCollider", "radius": 0.4, "height": 1.8, "center": [0, 0.9, 0] },
                    { "class": "CharacterMover", "speed": 4 },
                    { "class": "Recorder" } ] }
]})";

// Fixture for walking tests. Several tests build more than one world in a single body, so they
// replace the inherited `tw` and `physics` themselves instead of calling load().
class Zones : public test::PhysicsScene {
protected:
    // Dereferences the result unchecked, so the loaded scene must hold an object "Mother" with a
    // CharacterMover.
    CharacterMover& mover() { return *obj("Mother").find<CharacterMover>(); }
    // Walks forward until the mother's z passes z (at most `limit` frames); the frames taken.
    int walkTo(float z, int limit = 600) {
        // The second input component drives +z. It is set once and stays in force over the steps
        // below.
        mover().setMoveInput({0, 1});
        int frames = 0;
        // The limit ends the loop if something blocks her. At speed 4 and 60 steps a second, 600
        // frames allow about 40 units.
        while (obj("Mother").position().z < z && frames < limit) {
            step();
            ++frames;
        }
        // Without this she would go on walking during the caller's next steps.
        mover().setMoveInput({0, 0});
        return frames;
    }
};

TEST_F(Zones, WalkingInGivesOneEntryAndWalkingOutOneExitToBothObjects) {
    load(kWalk);
    step(10);  // lands on the floor
    EXPECT_TRUE(events().empty());

    // The capsule (radius 0.4) touches the zone's face at z 4 when its centre passes 3.6.
    mover().setMoveInput({0, 1});
    // Stays at -1 if no entry comes, which makes the lower bound below fail. The 120 steps allow
    // about 8 units of walking, more than twice the 3.6 needed.
    float zAtEntry = -1;
    for (int i = 0; i < 120 && events().empty(); ++i) {
        step();
        if (!events().empty()) zAtEntry = obj("Mother").position().z;
    }
    EXPECT_EQ(events(), (std::vector<std::string>{"Zone:enter Mother", "Mother:enter Zone"}));
    EXPECT_GT(zAtEntry, 3.6f);
    // The entry may be noticed up to one step late: 4 / 60 is about 0.067 units, and 0.01 is
    // slack, so the bound is about 3.677.
    EXPECT_LT(zAtEntry, 3.6f + 4.0f / 60 + 0.01f);

    // The zone ends at z 6, so the capsule is clear of it once its centre passes 6.4; 9 is well
    // beyond.
    walkTo(9);
    step(5);
    // The list still holds the entry pair, so this comparison also shows that staying inside
    // repeated no entry.
    EXPECT_EQ(events(), (std::vector<std::string>{"Zone:enter Mother", "Mother:enter Zone",
                                                  "Zone:exit Mother", "Mother:exit Zone"}));
}

TEST_F(Zones, LeavingTheWorldInsideAZoneGivesNoEventAndComingBackGivesAnEntry) {
    struct Case {
        const char* name;
        const char* object;  // whose state is switched
        bool collider;       // the collider's enabled flag, else the object's active flag
    };
    const Case cases[] = {{"zone deactivated", "Zone", false},
                          {"zone collider disabled", "Zone", true},
                          {"mother deactivated", "Mother", false},
                          {"mother collider disabled", "Mother", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The recorded calls are static and outlive a world, so a round that did not clear them
        // would count the events of the round before.
        Recorder::calls().clear();
        // Physics was installed in the world that `tw` holds, so it is released first. The end of
        // the loop keeps the same order.
        physics.reset();
        tw.reset();
        // Lives for one round only. The world is loaded from its directory, so the resets at the
        // bottom of the loop take the world down before this goes.
        test::ContentFixture fresh;
        fresh.addScene("S", kWalk);
        tw = std::make_unique<test::TestWorld>(fresh.dir());
        physics = installPhysics(tw->world());
        ASSERT_TRUE(tw->load("S"));
        step(10);
        walkTo(5);
        step(5);
        // One entry told to both objects makes two events. An ASSERT, because the rest means
        // nothing unless she is inside.
        ASSERT_EQ(events().size(), 2u);
        Recorder::calls().clear();

        SceneObject& o = obj(c.object);
        // Asking for the base class Collider finds the zone's box and the mother's capsule alike.
        auto set = [&](bool on) {
            if (c.collider)
                o.find<Collider>()->setEnabled(on);
            else
                o.setActive(on);
        };
        set(false);
        step(10);
        EXPECT_TRUE(events().empty());
        set(true);
        // She has not walked since, so the entry comes from the overlap itself and not from
        // crossing a face. One step must be enough.
        step(1);
        EXPECT_EQ(events(), (std::vector<std::string>{"Zone:enter Mother", "Mother:enter Zone"}));
        physics.reset();
        tw.reset();
    }
}

TEST_F(Zones, AZoneWithATagFilterSeesTheRightObjectAndColliders) {
    load(R"({ "objects": [
      { "name": "Floor", "position": [0, -0.5, 0],
        "components": [ { "class": "BoxCollider", "size": [40, 1, 40] } ] },
      { "name": "Zone", "position": [0, 1, 5],
        "components": [ { "class": "BoxCollider", "size": [6, 2, 2], "isTrigger": true },
                        { "class": "PlayerZone" } ] },
      { "name": "Stranger", "position": [-2, 0, 0],
        "components": [ { "class": "CapsuleCollider", "radius": 0.4, "height": 1.8, "center": [0, 0.9, 0] },
                        { "class": "CharacterMover" } ] },
      { "name": "Mother", "tag": "Player", "position": [2, 0, 0],
        "components": [ { "class": "CapsuleCollider", "radius": 0.4, "height": 1.8, "center": [0, 0.9, 0] },
                        { "class": "CharacterMover" } ] }
    ]})");
    obj("Stranger").find<CharacterMover>()->setMoveInput({0, 1});
    obj("Mother").find<CharacterMover>()->setMoveInput({0, 1});
    // Both walkers start level in z, and the zone spans x -3 to 3, so both paths at x -2 and 2
    // lead into it. The movers name no speed, so reaching it in 90 steps rests on the default.
    step(90);
    auto* zone = obj("Zone").find<PlayerZone>();
    EXPECT_EQ(zone->entered, std::vector<std::string>{"Mother"});
    EXPECT_EQ(zone->other, obj("Mother").find<CapsuleCollider>());
    EXPECT_EQ(zone->own, obj("Zone").find<BoxCollider>());
}

TEST_F(Zones, EntriesOfOneStepComeInTheCollidersOrderAndRepeatExactly) {
    // Two equal zones in one place are entered in the same step: the one that joined the
    // world first hears of it first.
    const char* scene = R"({ "objects": [
      { "name": "Floor", "position": [0, -0.5, 0],
        "components": [ { "class": "BoxCollider", "size": [40, 1, 40] } ] },
      { "name": "First", "position": [0, 1, 3],
        "components": [ { "class": "BoxCollider", "size": [2, 2, 2], "isTrigger": true },
                        { "class": "Recorder" } ] },
      { "name": "Second", "position": [0, 1, 3],
        "components": [ { "class": "BoxCollider", "size": [2, 2, 2], "isTrigger": true },
                        { "class": "Recorder" } ] },
      { "name": "Walker", "tag": "Player",
        "components": [ { "class": "CapsuleCollider", "radius": 0.4, "height": 1.8, "center": [0, 0.9, 0] },
                        { "class": "CharacterMover", "speed": 4 }, { "class": "Recorder" } ] }
    ]})";
    std::vector<std::vector<std::string>> runs;
    std::vector<Vec3> ends;
    for (int run = 0; run < 2; ++run) {
        Recorder::calls().clear();
        physics.reset();
        tw.reset();
        test::ContentFixture fresh;
        fresh.addScene("S", scene);
        tw = std::make_unique<test::TestWorld>(fresh.dir());
        physics = installPhysics(tw->world());
        ASSERT_TRUE(tw->load("S"));
        // Switching "First" off and on makes it join the world after "Second".
        if (run == 1) {
            obj("First").setActive(false);
            obj("First").setActive(true);
        }
        // The sideways part makes the end position depend on x as well as z, so the comparison of
        // the two runs covers both.
        obj("Walker").find<CharacterMover>()->setMoveInput({0.3f, 1});
        step(120);
        runs.push_back(events());
        ends.push_back(obj("Walker").position());
        physics.reset();
        tw.reset();
    }
    const std::vector<std::string> enters = {"First:enter Walker", "Walker:enter First",
                                             "Second:enter Walker", "Walker:enter Second"};
    // Guards the begin() + 4 below, which would run past the end of a shorter list.
    ASSERT_GE(runs[0].size(), 4u);
    EXPECT_EQ(std::vector<std::string>(runs[0].begin(), runs[0].begin() + 4), enters);
    // The colliders keep the numbers they first joined with: the same order again.
    EXPECT_EQ(runs[0], runs[1]);
    // Compared without a tolerance: the same input from the same start must end in exactly the
    // same place.
    EXPECT_EQ(ends[0], ends[1]);
}

TEST_F(Zones, OnlyARealOverlapCountsNotTheBoundingBoxes) {
    // A zone turned 45 degrees: its bounding box reaches far past the diamond it covers.
    struct Case {
        Vec3 at;
        bool inside;
    };
    // The diamond's corners lie 1.414 from its centre (0, 5), its faces 1. At (1.75, 6.75) the
    // capsule's box starts at x 1.35 and z 6.35, within the zone's box, yet its axis is 2.475 out
    // along the face's normal, a gap of 1.475 against a radius of 0.4. At (0.9, 5.9) the axis is
    // 1.273 out, a gap of 0.273, so it touches.
    const Case cases[] = {{{1.75f, 0, 6.75f}, false}, {{0.9f, 0, 5.9f}, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.inside ? "touching the diamond" : "in the bounding box's corner");
        Recorder::calls().clear();
        physics.reset();
        tw.reset();
        test::ContentFixture fresh;
        fresh.addScene("S", R"({ "objects": [
          { "name": "Floor", "position": [0, -0.5, 0],
            "components": [ { "class": "BoxCollider", "size": [40, 1, 40] } ] },
          { "name": "Zone", "position": [0, 1, 5], "rotation": [0, 45, 0],
            "components": [ { "class": "BoxCollider", "size": [2, 2, 2], "isTrigger": true },
                            { "class": "Recorder" } ] },
          { "name": "Mother", "tag": "Player",
            "components": [ { "class": "CapsuleCollider", "radius": 0.4, "height": 1.8, "center": [0, 0.9, 0] },
                            { "class": "CharacterMover" } ] }
        ]})");
        tw = std::make_unique<test::TestWorld>(fresh.dir());
        physics = installPhysics(tw->world());
        ASSERT_TRUE(tw->load("S"));
        obj("Mother").setPosition(c.at);
        step(30);
        // One event and not two, because this mother carries no Recorder and just the zone's side
        // is written down.
        EXPECT_EQ(events().size(), c.inside ? 1u : 0u);
        physics.reset();
        tw.reset();
    }
}

TEST_F(Zones, TheMotherStandsStillAfterAJoystickReset) {
    load(kWalk);
    mover().readJoystick = true;
    step(10);
    // The stick's values are static, shared by whatever reads them, and hold until resetAll()
    // below.
    OnScreenJoystick::horizontal = 0;
    OnScreenJoystick::vertical = 1;
    step(30);
    const Vec3 walked = obj("Mother").position();
    // At speed 4, 30 steps give at most about 2 units; 1.5 leaves room for getting up to speed.
    EXPECT_GT(walked.z, 1.5f);
    OnScreenJoystick::resetAll();
    // One step lets the mover take in the released stick. From then on 120 steps must not shift
    // her at all, so even a slow drift fails.
    step(1);
    const Vec3 stopped = obj("Mother").position();
    step(120);
    EXPECT_EQ(obj("Mother").position(), stopped);
    EXPECT_EQ(mover().velocity(), Vec3(0));
    EXPECT_TRUE(mover().isGrounded());
}

}  // namespace
