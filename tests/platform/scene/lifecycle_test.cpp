// The lifecycle and the order of a frame, proved with recording behaviours.
#include "platform/scene/registry.h"
#include "support/test_world.h"

#include <gtest/gtest.h>

using namespace td;
using td::test::Recorder;

namespace {

// Records where in the frame it is called: frame step, a delayed call, after-frame step.
class OrderProbe : public Behaviour {
public:
    void onStartup() override {
        Recorder::calls().push_back("probe:start");
        // A delay of zero does not call Tick at once: the call waits until the frame steps of this
        // frame are over. The name has to match the operation registered below.
        callLater("Tick", 0.0f);
    }
    void onFrame() override { Recorder::calls().push_back("probe:frame"); }
    void onAfterFrame() override { Recorder::calls().push_back("probe:after"); }
    void Tick() { Recorder::calls().push_back("probe:Tick"); }
};

// Creates a new object with a Recorder from its frame step, once.
class Spawner : public Behaviour {
public:
    void onFrame() override {
        if (done) return;
        // Without this flag every frame would make one more object.
        done = true;
        SceneObject& o = world().createObject("Spawned");
        // The creation step runs inside add(), so it is recorded before this flag is set and
        // before "spawner:made".
        o.add<Recorder>()->recordFrames = true;
        Recorder::calls().push_back("spawner:made");
    }
    bool done = false;
};

TD_REGISTER_CLASS(OrderProbe, "OrderProbe") { c.operation("Tick", &OrderProbe::Tick); }
TD_REGISTER_CLASS(Spawner, "Spawner") {}

// Covers the states that matter: A is active with an active child C, B is an inactive object, and
// D is an active object whose behaviour is disabled. The recorded lines begin with the object's
// name.
const char* kScene = R"({
  "objects": [
    { "name": "A", "components": [ { "class": "Recorder" } ],
      "children": [ { "name": "C", "components": [ { "class": "Recorder" } ] } ] },
    { "name": "B", "active": false, "components": [ { "class": "Recorder" } ] },
    { "name": "D", "components": [ { "class": "Recorder", "enabled": false } ] }
  ]
})";

class Lifecycle : public ::testing::Test {
protected:
    void SetUp() override {
        // The list of calls is shared by all the tests, so entries left by an earlier one would
        // break the exact comparisons.
        Recorder::calls().clear();
        content.addScene("S", kScene);
    }
    test::ContentFixture content;
    test::LogCapture log;
};

TEST_F(Lifecycle, LoadCreatesActiveObjectsInFileOrderBeforeAnyStartup) {
    test::TestWorld w(content.dir());
    ASSERT_TRUE(w.load("S"));
    // Depth first, file order; B is inactive and waits; D's disabled behaviour is still created.
    EXPECT_EQ(Recorder::calls(), (std::vector<std::string>{"A:create", "C:create", "D:create"}));
    // Startup belongs to the first frame, not to the load. B and D add nothing here, one being
    // inactive and the other disabled.
    w.step();
    EXPECT_EQ(Recorder::calls(), (std::vector<std::string>{"A:create", "C:create", "D:create",
                                                           "A:start", "C:start"}));
}

TEST_F(Lifecycle, InactiveObjectIsCreatedOnFirstActivationAndStartsNextFrame) {
    test::TestWorld w(content.dir());
    w.load("S");
    w.step();
    Recorder::calls().clear();
    // B is looked up by path because findByName passes over inactive objects.
    SceneObject* b = w.world().findPath("B");
    ASSERT_NE(b, nullptr);
    // The creation step runs inside this call, before any frame; only the startup waits for the
    // next step.
    b->setActive(true);
    EXPECT_EQ(Recorder::calls(), std::vector<std::string>{"B:create"});
    w.step();
    EXPECT_EQ(Recorder::calls(), (std::vector<std::string>{"B:create", "B:start"}));
    // Deactivating and activating again creates nothing anew.
    b->setActive(false);
    b->setActive(true);
    w.step();
    // Still two entries: neither creation nor startup is repeated.
    EXPECT_EQ(Recorder::calls().size(), 2u);
}

TEST_F(Lifecycle, DisabledBehaviourStartsWhenFirstEnabled) {
    test::TestWorld w(content.dir());
    w.load("S");
    w.step(3);
    Recorder::calls().clear();
    // The object D is active, so its name is found although its behaviour is off. That behaviour
    // was created at load, so enabling it brings only the startup.
    auto* d = w.world().findByName("D")->find<Recorder>();
    d->setEnabled(true);
    w.step();
    EXPECT_EQ(Recorder::calls(), std::vector<std::string>{"D:start"});
}

TEST_F(Lifecycle, FrameStepsThenDelayedCallsThenAfterFrameSteps) {
    content.addScene("P", R"({"objects": [ {"name": "P", "components": [ {"class": "OrderProbe"} ]} ]})");
    test::TestWorld w(content.dir());
    w.load("P");
    // Two frames are run to show that Tick is called once, in the first.
    w.step(2);
    EXPECT_EQ(Recorder::calls(),
              (std::vector<std::string>{"probe:start", "probe:frame", "probe:Tick", "probe:after",
                                        "probe:frame", "probe:after"}));
}

TEST_F(Lifecycle, ObjectMadeDuringAFrameStartsAtTheNextFrame) {
    content.addScene("G", R"({"objects": [ {"name": "G", "components": [ {"class": "Spawner"} ]} ]})");
    test::TestWorld w(content.dir());
    w.load("G");
    w.step();  // spawner starts and makes the object in its first frame step
    // The new object is created at once but has no startup or frame step yet, even though it was
    // made in the middle of a frame.
    EXPECT_EQ(Recorder::calls(), (std::vector<std::string>{"Spawned:create", "spawner:made"}));
    w.step();
    EXPECT_EQ(Recorder::calls(), (std::vector<std::string>{"Spawned:create", "spawner:made",
                                                           "Spawned:start", "Spawned:frame",
                                                           "Spawned:after"}));
}

TEST_F(Lifecycle, DestroyHappensAtTheEndOfTheFrameAndHandlesReadEmpty) {
    test::TestWorld w(content.dir());
    w.load("S");
    w.step();
    SceneObject* a = w.world().findByName("A");
    // The handles are taken before the object goes. After the next step the plain pointer a is
    // dangling, so only the handles may be asked.
    ObjectRef ref = a->ref();
    ObjectRef child = a->child(0)->ref();
    Ref<Recorder> rec = a->find<Recorder>();
    w.world().destroy(*a);
    EXPECT_TRUE(ref);  // still there until the frame ends
    EXPECT_NE(w.world().findByName("A"), nullptr);
    w.step();
    EXPECT_FALSE(ref);
    EXPECT_FALSE(child);
    EXPECT_EQ(rec.get(), nullptr);
    // This tells a handle whose object has gone from one that was never set.
    EXPECT_TRUE(ref.wasSet());
    EXPECT_EQ(w.world().findByName("C"), nullptr);
}

TEST_F(Lifecycle, EventsReachActiveEnabledStartedBehavioursOfTheObjectOnly) {
    test::TestWorld w(content.dir());
    w.load("S");
    w.step();
    Recorder::calls().clear();
    SceneObject* a = w.world().findByName("A");
    SceneObject* b = w.world().findPath("B");
    SceneObject* d = w.world().findByName("D");
    // Only the receiver has to be active: B is inactive and is still reported as the other object.
    // C, the child of A, hears nothing.
    w.world().deliverZoneEnter(*a, ZoneEvent{*b});
    w.world().deliverZoneEnter(*b, ZoneEvent{*a});  // inactive: nothing
    w.world().deliverZoneExit(*d, ZoneEvent{*a});   // disabled: nothing
    EXPECT_EQ(Recorder::calls(), std::vector<std::string>{"A:enter B"});
}

}  // namespace
