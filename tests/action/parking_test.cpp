// Trailer parking through the real parking level of "GamePlayVask": the timeline of a bus
// entering its bay (0, 0.4, 1.4 and 2.4 s), the third and fourth bus not parking, what else the
// bay ignores, and the parking picture's fill per frame.
#include "e2e/flow_game.h"

#include "action/action.h"
#include "platform/audio/audio_source.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigid_body.h"
#include "platform/ui/ui_components.h"
#include "support/test_world.h"
#include "vehicle/vehicle.h"

#include <algorithm>

using namespace td;
using td::test::FlowGame;
using td::test::SaveFile;

namespace {

const std::string kLevel = "Levels/Parking 2";

class Parking : public ::testing::Test {
protected:
    // Opens the parking level with bus `bus` selected and presses the objective's OK.
    std::unique_ptr<FlowGame> open(int bus) { return open(save, bus); }
    std::unique_ptr<FlowGame> open(SaveFile& file, int bus) {
        file.setInt("CurrentLevel", 2);
        file.setInt("SelectedBus", bus);
        auto g = std::make_unique<FlowGame>(file, "GamePlayVask");
        g->step();
        EXPECT_TRUE(g->runUntil([&] { return g->active("OkButton"); }, 8));
        g->click("OkButton");
        g->step();
        return g;
    }
    SceneObject& bus(FlowGame& g) { return *MyVehicleManager::SelectedVehicle.get(); }
    TrailerClass& bay(FlowGame& g) { return *g.find(kLevel + "/ParkingBay")->find<TrailerClass>(); }
    Image& picture(FlowGame& g) { return *g.find(kLevel + "/ParkUI/ParkingImage")->find<Image>(); }
    // Puts the bus just short of the bay's zone, heading in, so that the next step enters it.
    void rollIn(FlowGame& g) {
        SceneObject& b = bus(g);
        b.setPosition({0, 1.0f, 39.0f});
        b.setRotation(Quat(1, 0, 0, 0));
    }
    // Game lines exactly `line`, from the `from`th game line on.
    int lines(const std::string& line, std::size_t from = 0) {
        std::vector<std::string> all = log.gameLines();
        from = std::min(from, all.size());
        return static_cast<int>(std::count(all.begin() + static_cast<long>(from), all.end(), line));
    }
    SaveFile save;
    test::LogCapture log;
};

TEST_F(Parking, TheBusInItsBayIsFrozenAtPointFourHiddenAtOnePointFourAndCompletesAtTwoPointFour) {
    auto g = open(1);
    ASSERT_TRUE(g->active("PauseButton"));
    ASSERT_TRUE(g->active(kLevel + "/DriveUI/Controls"));
    RigidBody* body = bus(*g).find<RigidBody>();
    ASSERT_NE(body, nullptr);
    rollIn(*g);
    ASSERT_TRUE(g->runUntil([&] { return bay(*g).isParking || lines("Out") > 0; }, 1));
    // 0 s: the picture shows, the controls go, the zone is closed.
    EXPECT_EQ(lines("Truck: 0 in trigger"), 1);
    EXPECT_TRUE(g->active(kLevel + "/ParkUI/ParkingImage"));
    EXPECT_FALSE(g->active("PauseButton"));
    EXPECT_FALSE(g->active(kLevel + "/DriveUI/Controls"));
    EXPECT_FALSE(g->find(kLevel + "/ParkingBay")->find<BoxCollider>()->isEnabled());
    AudioSource* engine = bus(*g).find<AudioSource>();
    ASSERT_NE(engine, nullptr);
    EXPECT_TRUE(engine->isPlaying());

    // Frame by frame from the entry: when each step of the timeline is first seen.
    int frozen = -1, hidden = -1, complete = -1;
    for (int frame = 1; frame <= 160; ++frame) {
        g->step();
        if (frozen < 0 && body->kinematic()) frozen = frame;
        if (hidden < 0 && !g->active(kLevel + "/ParkUI/ParkingImage")) hidden = frame;
        if (complete < 0 && g->active("CompleteImage")) complete = frame;
    }
    EXPECT_NEAR(frozen, 24, 1);    // 0.4 s at 60 frames a second
    EXPECT_NEAR(hidden, 84, 1);    // 1.4 s
    EXPECT_NEAR(complete, 144, 1);  // 2.4 s
    EXPECT_FALSE(engine->isPlaying());
    // Snapped onto the bay's pose and held there.
    SceneObject* pose = g->find(kLevel + "/ParkingBay/ParkPose");
    EXPECT_NEAR(glm::length(bus(*g).localPosition() - pose->localPosition()), 0.0f, 1e-3f);
    EXPECT_EQ(g->store().getInt("UserCash"), 1000);  // level 2
    EXPECT_EQ(lines("Out"), 1);
}

TEST_F(Parking, TheThirdAndFourthBusOnlyLogOut) {
    for (int n : {3, 4}) {
        SaveFile fresh;
        auto g = open(fresh, n);
        std::size_t from = log.gameLines().size();
        EXPECT_EQ(bay(*g).currentTruck, n - 1);
        rollIn(*g);
        g->run(3.5);
        EXPECT_GE(lines("Out", from), 1) << n;
        EXPECT_FALSE(bay(*g).isParking) << n;
        EXPECT_FALSE(g->active(kLevel + "/ParkUI/ParkingImage")) << n;
        EXPECT_FALSE(g->active("CompleteImage")) << n;
        EXPECT_TRUE(g->active("PauseButton")) << n;
        EXPECT_FALSE(bus(*g).find<RigidBody>()->kinematic()) << n;
    }
    for (const std::string& l : log.gameLines()) EXPECT_EQ(l.find("Truck:"), std::string::npos) << l;
}

TEST_F(Parking, TheBaySeesOnlyItsFirstVehicleAndNothingElse) {
    auto g = open(2);
    // A crate dropped into the bay is not a vehicle: nothing happens, nothing is logged.
    SceneObject& crate = g->world().createObject("Crate");
    crate.setPosition({0, 1.5f, 44.0f});
    crate.add<BoxCollider>();
    crate.add<RigidBody>();
    g->run(0.5);
    EXPECT_EQ(lines("Out"), 0);
    EXPECT_FALSE(bay(*g).isParking);
    g->world().destroy(crate);
    g->step();
    // The bus goes in, out and in again before it is frozen: the second entry is not seen.
    rollIn(*g);
    ASSERT_TRUE(g->runUntil([&] { return bay(*g).isParking; }, 1));
    bus(*g).setPosition({0, 1.0f, 20.0f});
    g->step(3);
    rollIn(*g);
    g->step(3);
    EXPECT_EQ(lines("Out"), 1);
    EXPECT_EQ(lines("Truck: 1 in trigger"), 1);
}

TEST_F(Parking, ThePictureFillsByThreeHundredthsAFrame) {
    struct Case {
        float start;
        int framesToFull;  // counting the frame of the entry
    } cases[] = {{0.0f, 34}, {0.97f, 1}, {0.5f, 17}};
    for (const Case& c : cases) {
        SaveFile fresh;
        auto g = open(fresh, 1);
        FlowGame* raw = g.get();
        rollIn(*raw);
        // Set the fill before the entry frame's own fill step.
        picture(*raw).fillAmount = c.start;
        std::size_t from = log.gameLines().size();
        for (int frames = 0; lines("Truck: 0 in trigger", from) == 0 && frames < 60; ++frames)
            raw->step();
        ASSERT_EQ(lines("Truck: 0 in trigger", from), 1) << c.start;
        int filling = 1;  // the entry's frame has filled once already
        while (bay(*raw).isParking && filling < 100) {
            raw->step();
            ++filling;
        }
        EXPECT_EQ(filling, c.framesToFull) << c.start;
        EXPECT_EQ(picture(*raw).fillAmount, 1.0f) << c.start;
    }
}

}  // namespace
