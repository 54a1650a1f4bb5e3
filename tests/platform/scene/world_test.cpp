// Lookups, scene loads, kept objects, parents and messages.
#include "platform/scene/registry.h"
#include "support/test_world.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace td;
using td::test::Recorder;

namespace {

// A class-wide field, as game classes keep them: it must survive scene loads.
class Counter : public Behaviour {
public:
    static int loads;
    void onCreate() override { ++loads; }
};
int Counter::loads = 0;
TD_REGISTER_CLASS(Counter, "Counter") {}

// Keeps its object across loads when it is the first of its kind, like a persistent singleton.
class Keeper : public Behaviour {
public:
    static ObjectRef first;
    void onCreate() override {
        if (first && first.get() != &object()) {
            world().destroy(object());
            return;
        }
        first = object().ref();
        world().keepAcrossLoads(object());
    }
};
ObjectRef Keeper::first;
TD_REGISTER_CLASS(Keeper, "Keeper") {}

class WorldTest : public ::testing::Test {
protected:
    void SetUp() override {
        Recorder::calls().clear();
        Counter::loads = 0;
        Keeper::first = ObjectRef();
        content.addScene("One", R"({"objects": [
            {"name": "Player", "tag": "Player", "components": [ {"class": "Counter"} ]},
            {"name": "Hidden", "tag": "Player", "active": false, "components": [ {"class": "Recorder"} ]},
            {"name": "Parent", "active": false, "children": [ {"name": "Kid", "components": [ {"class": "Recorder"} ]} ]},
            {"template": "Music"}
        ]})");
        content.addScene("Two", R"({"objects": [ {"name": "Other"}, {"template": "Music"} ]})");
        content.addTemplate("Music", R"({"object": {"name": "Music", "components": [ {"class": "Keeper"}, {"class": "Recorder"} ]}})");
    }
    test::ContentFixture content;
    test::LogCapture log;
};

TEST_F(WorldTest, LookupsSeeActiveObjectsOnly) {
    test::TestWorld w(content.dir());
    w.load("One");
    World& world = w.world();
    EXPECT_EQ(world.findByName("Hidden"), nullptr);
    EXPECT_EQ(world.findByName("Kid"), nullptr);  // its parent is inactive
    EXPECT_EQ(world.findByTag("Player")->name(), "Player");
    EXPECT_EQ(world.findAllByTag("Player").size(), 1u);
    EXPECT_EQ(world.findAllByClass<Recorder>().size(), 1u);  // only Music's
    // By child index and by path, over any object.
    SceneObject* parent = world.findPath("Parent");
    ASSERT_NE(parent, nullptr);
    EXPECT_EQ(parent->child(0)->name(), "Kid");
    EXPECT_EQ(parent->child(1), nullptr);
    parent->setActive(true);
    EXPECT_EQ(world.findByName("Kid"), parent->child(0));
    EXPECT_TRUE(parent->child(0)->activeInScene());
}

TEST_F(WorldTest, SceneLoadKeepsMarkedObjectsAndClassWideFields) {
    test::TestWorld w(content.dir());
    w.load("One");
    w.step();
    ObjectRef music = w.world().findByName("Music")->ref();
    ObjectRef player = w.world().findByName("Player")->ref();
    EXPECT_EQ(Counter::loads, 1);
    w.world().requestLoad("Two");
    w.step();
    EXPECT_EQ(w.world().sceneName(), "Two");
    EXPECT_FALSE(player);
    EXPECT_TRUE(music);  // kept; the second copy destroyed itself at its creation step
    int musics = 0;
    w.world().visitAll([&](SceneObject& o) { musics += o.name() == "Music"; });
    EXPECT_EQ(musics, 1);
    EXPECT_NE(w.world().findByName("Other"), nullptr);
    w.world().requestReload();
    w.step();
    EXPECT_EQ(w.world().loadCount(), 3);
    EXPECT_EQ(Counter::loads, 1);  // class-wide value kept across loads
    w.world().requestLoad("One");
    w.step();
    EXPECT_EQ(Counter::loads, 2);
}

TEST_F(WorldTest, UnknownSceneIsAContentErrorAndPlayStays) {
    test::TestWorld w(content.dir());
    log.expectContentError("unknown scene 'Nowhere'");
    w.load("One");
    w.world().requestLoad("Nowhere");
    w.step();
    EXPECT_EQ(w.world().sceneName(), "One");
    EXPECT_NE(w.world().findByName("Player"), nullptr);
}

TEST_F(WorldTest, SetParentKeepsOrResetsWorldPose) {
    World world;
    SceneObject& p = world.createObject("P");
    p.setLocalPosition({10, 0, 0});
    p.setLocalEuler({0, 90, 0});
    SceneObject& a = world.createObject("A");
    a.setLocalPosition({1, 2, 3});
    ASSERT_TRUE(a.setParent(&p, true));
    Vec3 pos = a.position();
    EXPECT_NEAR(pos.x, 1, 1e-4);
    EXPECT_NEAR(pos.y, 2, 1e-4);
    EXPECT_NEAR(pos.z, 3, 1e-4);
    SceneObject& b = world.createObject("B");
    b.setLocalPosition({0, 0, 1});
    b.setParent(&p, false);  // local kept: one unit along the parent's forward (+x now)
    EXPECT_NEAR(b.position().x, 11, 1e-4);
    EXPECT_NEAR(b.position().z, 0, 1e-4);
    EXPECT_FALSE(p.setParent(&a));  // a cycle is refused
}

TEST(Transform, EulerFollowsTheWorldFrame) {
    // A positive x angle tips forward down; a positive y angle turns forward to the right.
    Vec3 f = quatFromEuler({30, 0, 0}) * kForward;
    EXPECT_LT(f.y, -0.49f);
    Vec3 r = quatFromEuler({0, 90, 0}) * kForward;
    EXPECT_NEAR(r.x, 1, 1e-5);
    // z first, then x, then y: the round trip gives the same angles back.
    Vec3 e{20, 135, 300};
    Vec3 back = eulerFromQuat(quatFromEuler(e));
    EXPECT_NEAR(back.x, e.x, 1e-3);
    EXPECT_NEAR(back.y, e.y, 1e-3);
    EXPECT_NEAR(back.z, e.z, 1e-3);
    // right = cross(up, forward)
    Quat q = quatFromEuler({10, 40, 0});
    Vec3 right = q * kRight;
    Vec3 expect = glm::cross(q * kUp, q * kForward);
    EXPECT_NEAR(glm::length(right - expect), 0, 1e-5);
}

TEST_F(WorldTest, MessagesReachEveryBehaviourWithTheOperation) {
    World world;
    SceneObject& o = world.createObject("Wheel");
    o.add<Recorder>();
    o.add<Recorder>()->label = "second";  // named after its creation step
    EXPECT_EQ(world.sendMessage(o, "PingFloat", OpArg(0.5f)), 2);
    EXPECT_EQ(world.sendMessage(o, "PingFloat", OpArg(2)), 2);  // an int widens to a float
    EXPECT_EQ(Recorder::calls(), (std::vector<std::string>{"Wheel:create", "Wheel:create",
                                                           "Wheel:PingFloat 0.5", "second:PingFloat 0.5",
                                                           "Wheel:PingFloat 2", "second:PingFloat 2"}));
    log.expectContentError("no behaviour has the operation 'SetSteerInput'");
    EXPECT_EQ(world.sendMessage(o, "SetSteerInput", OpArg(0.5f)), 0);
    EXPECT_EQ(log.contentErrors().size(), 1u);
}

}  // namespace
