// The interface system: what a finger reaches (dialogs and canvases on top block what is
// under them), buttons pressed on release, pointer events with their data, the joystick under
// a finger, two fingers at once, the keyboard as the joystick, and scripted taps.
#include "platform/input/input.h"
#include "platform/scene/registry.h"
#include "platform/ui/ui_components.h"
#include "platform/ui/ui_system.h"
#include "support/test_world.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>

using namespace td;
using td::test::Recorder;

namespace {

// Records the pointer events it is bound to, with their data.
class PointerLog : public Behaviour {
public:
    struct Entry {
        std::string kind;
        PointerData data;
    };
    static std::vector<Entry>& entries() {
        static std::vector<Entry> e;
        return e;
    }
    void Press(const PointerData& p) { entries().push_back({"press", p}); }
    void Drag(const PointerData& p) { entries().push_back({"drag", p}); }
    void Release(const PointerData& p) { entries().push_back({"release", p}); }
};
TD_REGISTER_CLASS(PointerLog, "PointerLog") {
    c.operation("Press", &PointerLog::Press);
    c.operation("Drag", &PointerLog::Drag);
    c.operation("Release", &PointerLog::Release);
}

// Wires a graphic's pointer events to its own handlers at start-up, as the steering wheel does.
class WheelLike : public Behaviour {
public:
    ObjectRef graphic;
    std::vector<std::string> seen;
    bool wiredBad = true;
    void onStartup() override {
        SceneObject* g = graphic.get();
        PointerEvents* events = g->find<PointerEvents>();
        if (!events) events = g->add<PointerEvents>();
        events->addHandler(PointerEventKind::Press, *this, "PressEvent");
        events->addHandler(PointerEventKind::Drag, *this, "DragEvent");
        events->addHandler(PointerEventKind::Release, *this, "ReleaseEvent");
        wiredBad = events->addHandler(PointerEventKind::Press, *this, "Turn");  // takes an int
    }
    void PressEvent(const PointerData& p) { seen.push_back(fmt::format("press {} {}", p.position.x, p.position.y)); }
    void DragEvent(const PointerData& p) { seen.push_back(fmt::format("drag {} {}", p.position.x, p.position.y)); }
    void ReleaseEvent(const PointerData&) { seen.push_back("release"); }
    void Turn(int) {}
};
TD_REGISTER_CLASS(WheelLike, "WheelLike") {
    c.field("graphic", &WheelLike::graphic);
    c.operation("PressEvent", &WheelLike::PressEvent);
    c.operation("DragEvent", &WheelLike::DragEvent);
    c.operation("ReleaseEvent", &WheelLike::ReleaseEvent);
    c.operation("Turn", &WheelLike::Turn);
}

// The screen: a play button (with an icon) in the middle, a dialog panel over it (off at
// first), a joystick at the bottom left with its stick, a drag pad at the top left and a button
// anchored to the right edge; a second canvas may sit over or under it.
std::string screen(const std::string& dialog = R"("active": false)", const std::string& extra = "") {
    return fmt::format(R"({{"objects": [
      {{"name": "Target", "components": [ {{"class": "Recorder"}}, {{"class": "PointerLog"}} ]}},
      {extra}
      {{"name": "Canvas", "components": [ {{"class": "Canvas"}} ], "children": [
        {{"name": "Play", "components": [
           {{"class": "UiRect", "size": [300, 120]}},
           {{"class": "Image"}},
           {{"class": "Button", "onClick": [ {{"target": "Target", "class": "Recorder", "operation": "Ping"}} ]}} ],
         "children": [ {{"name": "Icon", "components": [ {{"class": "UiRect", "size": [60, 60]}}, {{"class": "Image", "shape": "play"}} ]}},
                       {{"name": "Caption", "components": [ {{"class": "UiRect", "size": [300, 120]}}, {{"class": "TextLabel", "text": "Play"}} ]}} ]}},
        {{"name": "Dialog", {dialog}, "components": [ {{"class": "UiRect", "size": [800, 600]}}, {{"class": "Image"}} ]}},
        {{"name": "Joystick", "components": [
           {{"class": "UiRect", "anchorMin": [0, 0], "anchorMax": [0, 0], "anchoredPosition": [250, 250], "size": [300, 300]}},
           {{"class": "Image", "shape": "circle"}},
           {{"class": "OnScreenJoystick", "stick": "Canvas/Joystick/Stick", "range": 120}} ],
         "children": [ {{"name": "Stick", "components": [ {{"class": "UiRect", "size": [120, 120]}}, {{"class": "Image", "shape": "circle"}} ]}} ]}},
        {{"name": "Pad", "components": [
           {{"class": "UiRect", "anchorMin": [0, 1], "anchorMax": [0, 1], "anchoredPosition": [200, -200], "size": [200, 200]}},
           {{"class": "Image"}},
           {{"class": "PointerEvents",
             "onPress": [ {{"target": "Target", "class": "PointerLog", "operation": "Press"}} ],
             "onDrag": [ {{"target": "Target", "class": "PointerLog", "operation": "Drag"}} ],
             "onRelease": [ {{"target": "Target", "class": "PointerLog", "operation": "Release"}} ]}} ]}},
        {{"name": "Edge", "components": [
           {{"class": "UiRect", "anchorMin": [1, 0.5], "anchorMax": [1, 0.5], "anchoredPosition": [-150, 300], "size": [200, 100]}},
           {{"class": "Image"}},
           {{"class": "Button", "onClick": [ {{"target": "Target", "class": "Recorder", "operation": "PingInt", "argument": 7}} ]}} ]}}
      ]}}
    ]}})",
                       fmt::arg("dialog", dialog), fmt::arg("extra", extra));
}

const Vec2 kPlay{960, 540};
const Vec2 kJoystick{250, 250};
const Vec2 kPad{200, 880};

class InterfaceTest : public ::testing::Test {
protected:
    void SetUp() override {
        Recorder::calls().clear();
        PointerLog::entries().clear();
        OnScreenJoystick::resetAll();
    }
    void TearDown() override { OnScreenJoystick::resetAll(); }

    // Loads a scene made of the given JSON and installs the interface.
    void open(const std::string& json) {
        content.addScene("Screen", json);
        w = std::make_unique<test::TestWorld>(content.dir());
        ASSERT_TRUE(w->load("Screen"));
        ui = installInterface(w->world());
        w->step();
    }
    Input& input() { return w->world().input(); }
    void tap(const Vec2& p, int id = 0) {
        input().touchDown(id, p);
        input().touchUp(id, p);
        w->step();
    }
    int pings() const {
        return static_cast<int>(std::count(Recorder::calls().begin(), Recorder::calls().end(), "Target:Ping"));
    }
    Button& play() { return *w->find("Play")->find<Button>(); }

    test::ContentFixture content;
    test::LogCapture log;
    std::unique_ptr<test::TestWorld> w;
    std::unique_ptr<InterfaceSystem> ui;
};

struct BlockCase {
    const char* what;
    bool dialogActive;
    bool dialogBlocks;   // its image's blocksInput
    bool dialogEnabled;  // its image's enabled flag
    int overlaySort;     // sort order of a canvas placed before the game's; 0 for none
    bool pressed;
};

TEST_F(InterfaceTest, WhatIsDrawnOnTopBlocksWhatIsUnderIt) {
    const BlockCase cases[] = {
        {"no dialog", false, true, true, 0, true},
        {"a dialog panel over the button", true, true, true, 0, false},
        {"a dialog panel that lets input through", true, false, true, 0, true},
        {"a hidden dialog panel", true, true, false, 0, true},
        {"a canvas with a higher sort order, earlier in the file", false, true, true, 5, false},
        {"a canvas with a lower sort order, earlier in the file", false, true, true, -5, true},
    };
    for (const BlockCase& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        std::string overlay =
            c.overlaySort == 0 ? ""
                               : fmt::format(R"({{"name": "AdCanvas", "components": [ {{"class": "Canvas", "sortOrder": {}}} ],
                 "children": [ {{"name": "Card", "components": [ {{"class": "UiRect", "size": [600, 400]}}, {{"class": "Image"}} ]}} ]}},)",
                                             c.overlaySort);
        content.addScene("Screen", screen(c.dialogActive ? R"("active": true)" : R"("active": false)", overlay));
        w = std::make_unique<test::TestWorld>(content.dir());
        ASSERT_TRUE(w->load("Screen"));
        ui = installInterface(w->world());
        if (SceneObject* d = w->world().findPath("Canvas/Dialog")) {
            d->find<Image>()->blocksInput = c.dialogBlocks;
            d->find<Image>()->enabled = c.dialogEnabled;
        }
        tap(kPlay);
        EXPECT_EQ(pings(), c.pressed ? 1 : 0);
        ui.reset();
        w.reset();
    }
}

TEST_F(InterfaceTest, AButtonIsPressedOnceWhenTheFingerLiftsOverIt) {
    open(screen());
    input().touchDown(0, kPlay);
    w->step();
    EXPECT_TRUE(play().held);  // the pressed look
    EXPECT_EQ(pings(), 0);     // nothing until the finger lifts
    w->step(3);
    EXPECT_EQ(pings(), 0);
    input().touchUp(0, kPlay + Vec2(100, 0));  // still over the button
    w->step();
    EXPECT_EQ(pings(), 1);
    EXPECT_FALSE(play().held);
    w->step(3);
    EXPECT_EQ(pings(), 1);  // once

    // Down on it, slid off and lifted elsewhere: not pressed, and not held while off it.
    input().touchDown(0, kPlay);
    w->step();
    input().touchMove(0, Vec2(700, 900));
    w->step();
    EXPECT_FALSE(play().held);
    input().touchUp(0, Vec2(700, 900));
    w->step();
    EXPECT_EQ(pings(), 1);

    // Down elsewhere and lifted over it: not pressed either.
    input().touchDown(0, Vec2(700, 900));
    w->step();
    input().touchUp(0, kPlay);
    w->step();
    EXPECT_EQ(pings(), 1);
}

TEST_F(InterfaceTest, AButtonsIconAndLabelPressTheButton) {
    open(screen());
    tap(kPlay);  // the icon and the caption both sit in the middle of the button
    EXPECT_EQ(pings(), 1);
    InterfaceSystem::Hit hit = ui->hitTest(kPlay);
    ASSERT_NE(hit.element, nullptr);
    EXPECT_EQ(hit.element->name(), "Icon");  // the label lets fingers through; the icon does not
    EXPECT_EQ(hit.handler, w->find("Play"));
}

TEST_F(InterfaceTest, FingersMeetElementsAsTheyAreDrawnTurnedAndScaled) {
    open(screen());
    SceneObject& playObject = *w->find("Play");
    UiRect& rect = *playObject.find<UiRect>();  // 300 x 120 about its centre
    struct Case {
        const char* what;
        float rotation;    // the UiRect's
        float objectTurn;  // the object's own turn about z
        Vec3 scale;
        Vec2 offset;  // from the button's centre
        bool hit;
    };
    const Case cases[] = {
        {"flat, inside its width", 0, 0, Vec3(1), Vec2(140, 0), true},
        {"flat, above its height", 0, 0, Vec3(1), Vec2(0, 100), false},
        {"turned upright, above", 90, 0, Vec3(1), Vec2(0, 140), true},
        {"turned upright, beside", 90, 0, Vec3(1), Vec2(140, 0), false},
        {"turned by its object", 0, -90, Vec3(1), Vec2(0, -140), true},
        {"half size, near its old edge", 0, 0, Vec3(0.5f, 0.5f, 1), Vec2(140, 0), false},
        {"twice as wide", 0, 0, Vec3(2, 1, 1), Vec2(290, 0), true},
        {"scaled to nothing", 0, 0, Vec3(0, 0, 1), Vec2(0, 0), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        rect.rotation = c.rotation;
        playObject.setLocalEuler(Vec3(0, 0, c.objectTurn));
        playObject.setLocalScale(c.scale);
        // The play button's icon sits at its centre: count the button itself or its icon.
        InterfaceSystem::Hit hit = ui->hitTest(kPlay + c.offset);
        EXPECT_EQ(hit.handler == &playObject, c.hit);
    }
}

TEST_F(InterfaceTest, ANotInteractableButtonBlocksButDoesNothing) {
    open(screen());
    play().interactable = false;
    input().touchDown(0, kPlay);
    w->step();
    EXPECT_FALSE(play().held);
    input().touchUp(0, kPlay);
    w->step();
    EXPECT_EQ(pings(), 0);
    EXPECT_EQ(ui->hitTest(kPlay).handler, w->find("Play"));
}

TEST_F(InterfaceTest, PointerEventsGetPressDragAndReleaseWithTheirData) {
    open(screen());
    input().touchDown(3, kPad);
    w->step();
    input().touchMove(3, kPad + Vec2(30, -10));
    w->step();
    w->step();  // no movement: no drag
    input().touchMove(3, Vec2(900, 300));  // far outside the pad: still its finger
    w->step();
    input().touchUp(3, Vec2(910, 310));
    w->step();
    const auto& e = PointerLog::entries();
    ASSERT_EQ(e.size(), 4u);
    EXPECT_EQ(e[0].kind, "press");
    EXPECT_EQ(e[0].data.position, kPad);
    EXPECT_EQ(e[0].data.pointerId, 3);
    EXPECT_EQ(e[1].kind, "drag");
    EXPECT_EQ(e[1].data.delta, Vec2(30, -10));
    EXPECT_EQ(e[2].kind, "drag");
    EXPECT_EQ(e[2].data.position, Vec2(900, 300));
    EXPECT_EQ(e[3].kind, "release");
    EXPECT_EQ(e[3].data.position, Vec2(910, 310));
    EXPECT_EQ(e[3].data.delta, Vec2(10, 10));
    EXPECT_EQ(e[3].data.pressPosition, kPad);
}

TEST_F(InterfaceTest, ABehaviourWiresAGraphicsPointerEventsToItself) {
    log.expectContentError("WheelLike.Turn");
    open(screen("\"active\": false", R"({"name": "Driver", "components": [ {"class": "WheelLike", "graphic": "Canvas/Edge"} ]},)"));
    WheelLike* wheel = w->find("Driver")->find<WheelLike>();
    EXPECT_FALSE(wheel->wiredBad);
    // The graphic is the edge button: PointerEvents sit beside its Button.
    input().touchDown(0, Vec2(1770, 840));
    w->step();
    input().touchMove(0, Vec2(1700, 700));
    w->step();
    input().touchUp(0, Vec2(1700, 700));
    w->step();
    EXPECT_EQ(wheel->seen, (std::vector<std::string>{"press 1770 840", "drag 1700 700", "release"}));
}

TEST_F(InterfaceTest, TheJoystickFollowsTheFingerAndResetsOnRelease) {
    open(screen());
    UiRect* stick = w->find("Stick")->find<UiRect>();
    input().touchDown(0, kJoystick + Vec2(60, 0));
    w->step();
    EXPECT_FLOAT_EQ(OnScreenJoystick::horizontal, 0.5f);
    EXPECT_FLOAT_EQ(OnScreenJoystick::vertical, 0.0f);
    EXPECT_EQ(stick->anchoredPosition, Vec2(60, 0));
    input().touchMove(0, kJoystick + Vec2(0, 400));  // past the rim: full tilt, no further
    w->step();
    EXPECT_FLOAT_EQ(OnScreenJoystick::horizontal, 0.0f);
    EXPECT_FLOAT_EQ(OnScreenJoystick::vertical, 1.0f);
    EXPECT_EQ(stick->anchoredPosition, Vec2(0, 120));
    input().touchUp(0, kJoystick + Vec2(0, 400));
    w->step();
    EXPECT_EQ(OnScreenJoystick::axes(), Vec2(0));
    EXPECT_EQ(stick->anchoredPosition, Vec2(0));
}

TEST_F(InterfaceTest, TwoFingersAtOnceOnTheJoystickAndAButton) {
    open(screen());
    input().touchDown(0, kJoystick + Vec2(0, 60));
    w->step();
    input().touchDown(1, kPlay);
    w->step();
    EXPECT_TRUE(play().held);
    input().touchMove(0, kJoystick + Vec2(-120, 0));  // the first finger steers meanwhile
    input().touchUp(1, kPlay);
    w->step();
    EXPECT_EQ(pings(), 1);
    EXPECT_FLOAT_EQ(OnScreenJoystick::horizontal, -1.0f);
    EXPECT_EQ(ui->fingersDown(), 1);
    input().touchUp(0, kJoystick + Vec2(-120, 0));
    w->step();
    EXPECT_EQ(OnScreenJoystick::axes(), Vec2(0));
    EXPECT_EQ(ui->fingersDown(), 0);
}

TEST_F(InterfaceTest, AQuickTapBetweenTwoFramesStillPresses) {
    open(screen());
    tap(kPlay);  // down and up before the frame ran
    EXPECT_EQ(pings(), 1);
    // Lifted and put down again between two frames: the first tap is not lost.
    input().touchDown(0, kPlay);
    w->step();
    input().touchUp(0, kPlay);
    input().touchDown(0, kPlay);
    w->step();
    EXPECT_EQ(pings(), 2);
    EXPECT_TRUE(play().held);
}

TEST_F(InterfaceTest, TheKeyboardDrivesTheJoystickWhenNoFingerHoldsIt) {
    open(screen());
    input().setKey(Key::W, true);
    w->step();
    EXPECT_FLOAT_EQ(OnScreenJoystick::vertical, 1.0f);
    input().setKey(Key::Right, true);
    w->step();
    EXPECT_NEAR(OnScreenJoystick::horizontal, 0.7071f, 1e-3);
    EXPECT_NEAR(OnScreenJoystick::vertical, 0.7071f, 1e-3);
    input().setKey(Key::W, false);
    input().setKey(Key::Right, false);
    w->step();
    EXPECT_EQ(OnScreenJoystick::axes(), Vec2(0));

    // A finger on the joystick wins over the keys.
    input().touchDown(0, kJoystick + Vec2(0, -60));
    w->step();
    input().setKey(Key::A, true);
    w->step();
    EXPECT_FLOAT_EQ(OnScreenJoystick::horizontal, 0.0f);
    EXPECT_FLOAT_EQ(OnScreenJoystick::vertical, -0.5f);
    input().touchUp(0, kJoystick + Vec2(0, -60));
    w->step();

    // After a reset the character stands still until a key changes.
    input().setKey(Key::A, false);
    input().setKey(Key::S, true);
    w->step();
    EXPECT_FLOAT_EQ(OnScreenJoystick::vertical, -1.0f);
    OnScreenJoystick::resetAll();
    w->step(3);
    EXPECT_EQ(OnScreenJoystick::axes(), Vec2(0));
    input().setKey(Key::D, true);
    w->step();
    EXPECT_NEAR(OnScreenJoystick::horizontal, 0.7071f, 1e-3);

    // The controller stick when no key is held.
    input().setKey(Key::S, false);
    input().setKey(Key::D, false);
    input().setStick(Vec2(0.25f, -0.5f));
    w->step();
    EXPECT_EQ(OnScreenJoystick::axes(), Vec2(0.25f, -0.5f));
}

TEST_F(InterfaceTest, ScriptedClicksDragsAndJoystickGoThroughTheSameRules) {
    open(screen());
    ASSERT_TRUE(ui->click("Play"));
    EXPECT_EQ(pings(), 0);  // delivered at the next frame's input step
    w->step();
    EXPECT_EQ(pings(), 1);
    EXPECT_EQ(ui->lastTapTarget(), "Canvas/Play");

    w->world().findPath("Canvas/Dialog")->setActive(true);
    ASSERT_TRUE(ui->click("Play"));
    w->step();
    EXPECT_EQ(pings(), 1);  // the dialog covers it, as it would a finger
    EXPECT_EQ(ui->lastTapTarget(), "");
    EXPECT_TRUE(log.contains("the click on 'Play' at (960, 540) reached 'Canvas/Dialog' instead"));
    EXPECT_FALSE(ui->click("Nowhere"));
    w->world().findPath("Canvas/Dialog")->setActive(false);

    ui->drag(kPad, kPad + Vec2(100, 0), 4);
    w->step(6);
    ASSERT_FALSE(PointerLog::entries().empty());
    EXPECT_EQ(PointerLog::entries().front().kind, "press");
    EXPECT_EQ(PointerLog::entries().back().kind, "release");
    EXPECT_EQ(PointerLog::entries().back().data.position, kPad + Vec2(100, 0));
    EXPECT_TRUE(ui->scriptIdle());

    ASSERT_TRUE(ui->holdJoystick(Vec2(0.5f, 0)));
    w->step();
    EXPECT_FLOAT_EQ(OnScreenJoystick::horizontal, 0.5f);
    ui->click("Play");  // another finger meanwhile
    ui->holdJoystick(Vec2(0, -1));
    w->step();
    EXPECT_EQ(pings(), 2);
    EXPECT_FLOAT_EQ(OnScreenJoystick::vertical, -1.0f);
    ui->releaseJoystick();
    w->step();
    EXPECT_EQ(OnScreenJoystick::axes(), Vec2(0));
}

TEST_F(InterfaceTest, ElementsAnchoredToTheRightEdgeFollowAWiderScreen) {
    open(screen());
    // 20:9: the canvas is 2400 wide, the edge button 150 from the right edge.
    ui->setScreenSize(Vec2(2400, 1080));
    EXPECT_EQ(w->find("Edge")->find<UiRect>()->canvasCentre(), Vec2(2250, 840));
    tap(Vec2(2250, 840));
    EXPECT_EQ(std::count(Recorder::calls().begin(), Recorder::calls().end(), "Target:PingInt 7"), 1);
    ui->setScreenSize(Vec2(1920, 1080));
    EXPECT_EQ(ui->hitTest(Vec2(2250, 840)).element, nullptr);  // off a 16:9 canvas
}

TEST_F(InterfaceTest, AFingerOnAButtonThatDisappearsPressesNothing) {
    open(screen());
    input().touchDown(0, kPlay);
    w->step();
    w->find("Play")->setActive(false);
    input().touchUp(0, kPlay);
    w->step();
    EXPECT_EQ(pings(), 0);
    // Fingers that vanish from the input without lifting are let go.
    input().touchDown(0, kJoystick + Vec2(60, 0));
    w->step();
    EXPECT_EQ(ui->fingersDown(), 1);
    input().touches().clear();
    w->step();
    EXPECT_EQ(ui->fingersDown(), 0);
    EXPECT_EQ(OnScreenJoystick::axes(), Vec2(0));
}

}  // namespace
