// The window's input backend: SDL events become fingers, pointer buttons, wheel notches, keys
// and the stick, in canvas units; and a mouse click made of SDL events presses a button.
#include "platform/input/input.h"
#include "platform/input/sdl_input.h"
#include "platform/ui/ui_components.h"
#include "platform/ui/ui_system.h"
#include "support/test_world.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace td;

namespace {

// The canvas is 1080 units high, so one pixel of this window is 1.5 units and the canvas measures
// 1920 by 1080.
const Vec2 kWindow{1280, 720};

// The event is zeroed first, so fields a test does not set have a known value. The which argument
// tells a real mouse from one that SDL makes up out of touches.
SDL_Event mouseButton(bool down, Uint8 button, int x, int y, Uint32 which = 0) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = button;
    e.button.x = x;
    e.button.y = y;
    e.button.which = which;
    return e;
}

// Position and relative motion are passed separately and nothing ties them together, so a test has
// to give a pair that fits.
SDL_Event mouseMotion(int x, int y, int xrel, int yrel, Uint32 which = 0) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    e.motion.xrel = xrel;
    e.motion.yrel = yrel;
    e.motion.which = which;
    return e;
}

// SDL gives finger positions as fractions of the window from 0 to 1, with y growing downwards, not
// in pixels as for the mouse.
SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}

// Fills in the key's position on the board as well as its symbol in the current layout, as a real
// event would.
SDL_Event key(bool down, SDL_Scancode code, bool repeat = false) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.scancode = code;
    e.key.keysym.sym = SDL_GetKeyFromScancode(code);
    e.key.repeat = repeat ? 1 : 0;
    return e;
}

// SdlInput translates the events and Input holds the resulting state; both are new for every test.
// No frame passes by itself: what happened stays "new" until a test calls beginFrame.
class SdlInputTest : public ::testing::Test {
protected:
    void send(const SDL_Event& e) { sdl.handleEvent(e, input, kWindow); }
    SdlInput sdl;
    Input input;
};

TEST_F(SdlInputTest, TheMouseIsAFingerAndThePrimaryPointer) {
    send(mouseButton(true, SDL_BUTTON_LEFT, 640, 360));
    ASSERT_EQ(input.touches().size(), 1u);
    EXPECT_EQ(input.touches()[0].id, Touch::kMouseId);
    EXPECT_EQ(input.touches()[0].position, Vec2(960, 540));
    EXPECT_TRUE(input.pointerHeld(0));
    EXPECT_TRUE(input.pointerWentDown(0));
    send(mouseMotion(0, 0, -640, -360));
    // The top left corner of the window is the top left of the canvas, where y is 1080 because the
    // canvas counts upwards.
    EXPECT_EQ(input.touch(Touch::kMouseId)->position, Vec2(0, 1080));
    EXPECT_EQ(input.pointer(), Vec2(0, 1080));
    // -640 * 1.5 = -960, and -360 * 1.5 = -540 with its sign turned.
    EXPECT_EQ(input.pointerDelta(), Vec2(-960, 540));  // +y up on the canvas
    // The axis is the motion in canvas units times 0.1: -960 becomes -96.
    EXPECT_FLOAT_EQ(input.axis("Mouse X"), -96.0f);
    send(mouseButton(false, SDL_BUTTON_LEFT, 0, 0));
    // A lifted touch stays in the list as Ended for the rest of the frame, so that code reading it
    // later in the frame still sees the lift. beginFrame then drops it.
    EXPECT_EQ(input.touches()[0].phase, Touch::Phase::Ended);
    EXPECT_FALSE(input.pointerHeld(0));
    input.beginFrame();
    EXPECT_TRUE(input.touches().empty());
    EXPECT_EQ(input.pointerDelta(), Vec2(0));
}

TEST_F(SdlInputTest, TheRightButtonAndTheWheelAreForTheOrbitCamera) {
    send(mouseButton(true, SDL_BUTTON_RIGHT, 100, 100));
    EXPECT_TRUE(input.pointerHeld(1));
    EXPECT_TRUE(input.touches().empty());  // only the left button is a finger
    send(mouseMotion(110, 100, 10, 0));
    // Ten pixels are 15 canvas units, which are then scaled to the axis.
    EXPECT_FLOAT_EQ(input.axis("Mouse X"), 10 * 1.5f * Input::kMouseAxisPerUnit);
    send(mouseButton(false, SDL_BUTTON_RIGHT, 110, 100));
    EXPECT_FALSE(input.pointerHeld(1));

    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.y = 1;
    // Both the whole and the precise amount are filled in with the same value, so they agree about
    // the notch.
    wheel.wheel.preciseY = 1.0f;
    wheel.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    send(wheel);
    EXPECT_FLOAT_EQ(input.wheel(), 1.0f);
    EXPECT_GT(input.axis("Mouse ScrollWheel"), 0.1f);  // one notch is past the camera's dead zone
    wheel.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
    send(wheel);
    send(wheel);
    // Notches add up within a frame, and the flipped direction turns their sign: 1 - 1 - 1 = -1.
    EXPECT_FLOAT_EQ(input.wheel(), -1.0f);
}

// SDL's finger ids can be any number, while the game sees the lowest free one: 7001 becomes 0 and
// 9002 becomes 1.
TEST_F(SdlInputTest, SeveralFingersGetSmallIdsThatAreReused) {
    send(finger(SDL_FINGERDOWN, 7001, 0.25f, 0.5f));
    send(finger(SDL_FINGERDOWN, 9002, 0.75f, 0.25f));
    ASSERT_EQ(input.touches().size(), 2u);
    EXPECT_EQ(input.touch(0)->position, Vec2(480, 540));
    // 0.75 * 1920 = 1440 across, and (1 - 0.25) * 1080 = 810 up.
    EXPECT_EQ(input.touch(1)->position, Vec2(1440, 810));
    EXPECT_EQ(input.pointer(), Vec2(480, 540));  // the first finger is the primary pointer
    send(finger(SDL_FINGERMOTION, 9002, 0.5f, 0.5f));
    EXPECT_EQ(input.touch(1)->position, Vec2(960, 540));
    EXPECT_EQ(input.touch(1)->phase, Touch::Phase::Began);  // still new in this frame
    // The second finger moved, but the pointer stays with the first.
    EXPECT_EQ(input.pointer(), Vec2(480, 540));
    send(finger(SDL_FINGERUP, 7001, 0.25f, 0.5f));
    // Looking up a lifted finger by id gives null at once, still within the frame of the lift.
    EXPECT_EQ(input.touch(0), nullptr);
    EXPECT_FALSE(input.pointerHeld(0));
    input.beginFrame();
    send(finger(SDL_FINGERDOWN, 5555, 0.1f, 0.1f));
    ASSERT_NE(input.touch(0), nullptr);  // id 0 is free again
    EXPECT_EQ(input.touch(0)->phase, Touch::Phase::Began);
    // The second finger keeps its id although the first was lifted, and with the new frame it
    // turns from Began to Stationary, as it has not moved since.
    EXPECT_EQ(input.touch(1)->phase, Touch::Phase::Stationary);
    // A motion or lift of a finger never seen going down is ignored.
    send(finger(SDL_FINGERUP, 4242, 0.5f, 0.5f));
    EXPECT_EQ(input.touches().size(), 2u);
}

// SDL can send mouse events for a touch as well, marked with SDL_TOUCH_MOUSEID. If they were let
// through, one finger would count as two touches and its motion would be added to the pointer.
TEST_F(SdlInputTest, MouseEventsMadeUpFromTouchesAreIgnored) {
    send(finger(SDL_FINGERDOWN, 1, 0.5f, 0.5f));
    send(mouseButton(true, SDL_BUTTON_LEFT, 640, 360, SDL_TOUCH_MOUSEID));
    send(mouseMotion(650, 360, 10, 0, SDL_TOUCH_MOUSEID));
    ASSERT_EQ(input.touches().size(), 1u);
    EXPECT_EQ(input.touches()[0].id, 0);
    EXPECT_EQ(input.pointerDelta(), Vec2(0));
}

// Keys are told apart by scancode, their place on the board, so W, A, S and D keep their places on
// other layouts. Escape and the back key of a phone both arrive as Key::Escape.
TEST_F(SdlInputTest, KeysByPositionAndTheBackKey) {
    struct KeyCase {
        SDL_Scancode code;
        Key key;
    };
    const KeyCase cases[] = {{SDL_SCANCODE_W, Key::W},         {SDL_SCANCODE_A, Key::A},
                             {SDL_SCANCODE_S, Key::S},         {SDL_SCANCODE_D, Key::D},
                             {SDL_SCANCODE_UP, Key::Up},       {SDL_SCANCODE_LEFT, Key::Left},
                             {SDL_SCANCODE_ESCAPE, Key::Escape}, {SDL_SCANCODE_AC_BACK, Key::Escape},
                             {SDL_SCANCODE_RETURN, Key::Enter}, {SDL_SCANCODE_F3, Key::F3}};
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(SDL_GetScancodeName(c.code));
        // Clears the presses and lifts of the previous case, which share the same Input.
        input.beginFrame();
        send(key(true, c.code));
        EXPECT_TRUE(input.keyHeld(c.key));
        EXPECT_TRUE(input.keyWentDown(c.key));
        // With the first press cleared here, keyWentDown could only be true because of the repeat
        // that follows.
        input.beginFrame();
        send(key(true, c.code, true));  // a key repeat is not a new press
        EXPECT_FALSE(input.keyWentDown(c.key));
        send(key(false, c.code));
        EXPECT_FALSE(input.keyHeld(c.key));
        EXPECT_TRUE(input.keyWentUp(c.key));
    }
    input.beginFrame();
    send(key(true, SDL_SCANCODE_AC_BACK));
    // Besides acting as Escape, the back key can be asked for on its own.
    EXPECT_TRUE(input.backKeyWentDown());
}

TEST_F(SdlInputTest, TheControllerStickHasADeadZoneAndUpIsUp) {
    // Each event carries one axis, and the other keeps its last value. That is why the test brings
    // an axis back to 0 before it tries the next input.
    auto axis = [&](Uint8 which, Sint16 value) {
        SDL_Event e{};
        e.type = SDL_CONTROLLERAXISMOTION;
        e.caxis.axis = which;
        e.caxis.value = value;
        send(e);
    };
    axis(SDL_CONTROLLER_AXIS_LEFTX, 5000);  // 0.15 of full tilt: inside the dead zone
    EXPECT_EQ(input.controllerStick(), Vec2(0));
    axis(SDL_CONTROLLER_AXIS_LEFTX, 32767);
    EXPECT_NEAR(input.controllerStick().x, 1.0f, 1e-4);
    axis(SDL_CONTROLLER_AXIS_LEFTX, 0);
    // SDL counts the stick's y downwards, so the sign has to be turned for up to be +1.
    axis(SDL_CONTROLLER_AXIS_LEFTY, -32767);  // pushed away from the player
    EXPECT_NEAR(input.controllerStick().y, 1.0f, 1e-4);
    EXPECT_NEAR(input.axis("Vertical"), 1.0f, 1e-4);
    axis(SDL_CONTROLLER_AXIS_LEFTY, 0);
    SDL_Event pad{};
    pad.type = SDL_CONTROLLERBUTTONDOWN;
    pad.cbutton.button = SDL_CONTROLLER_BUTTON_DPAD_LEFT;
    send(pad);
    // The directional pad feeds the same stick, as a full tilt with no steps between.
    EXPECT_EQ(input.controllerStick(), Vec2(-1, 0));
}

TEST_F(SdlInputTest, LosingFocusLetsGoOfEverything) {
    send(key(true, SDL_SCANCODE_W));
    send(mouseButton(true, SDL_BUTTON_LEFT, 10, 10));
    send(mouseButton(true, SDL_BUTTON_RIGHT, 10, 10));
    send(finger(SDL_FINGERDOWN, 3, 0.5f, 0.5f));
    SDL_Event focus{};
    focus.type = SDL_WINDOWEVENT;
    focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    // After the focus is lost, the releases may go to another window and never arrive here.
    // Without letting go at this point, keys and buttons would stay held.
    send(focus);
    EXPECT_FALSE(input.keyHeld(Key::W));
    EXPECT_FALSE(input.pointerHeld(0));
    EXPECT_FALSE(input.pointerHeld(1));
    for (const Touch& t : input.touches()) EXPECT_EQ(t.phase, Touch::Phase::Ended);
    // The finger's SDL id is forgotten: its later lift is ignored, a new down is a new finger.
    input.beginFrame();
    send(finger(SDL_FINGERUP, 3, 0.5f, 0.5f));
    EXPECT_TRUE(input.touches().empty());
}

// The whole way in: SDL mouse events in a window of another size press a button in the world.
TEST(SdlInputInterface, AMouseClickInTheWindowPressesTheButtonUnderIt) {
    test::ContentFixture content;
    test::LogCapture log;
    // The recorder's list is shared between tests, so calls from earlier ones must be cleared
    // before counting.
    test::Recorder::calls().clear();
    content.addScene("S", R"({"objects": [
      {"name": "Target", "components": [ {"class": "Recorder"} ]},
      {"name": "Canvas", "components": [ {"class": "Canvas"} ], "children": [
        {"name": "Quit", "components": [
          {"class": "UiRect", "anchorMin": [1, 1], "anchorMax": [1, 1], "anchoredPosition": [-100, -100], "size": [120, 120]},
          {"class": "Image"},
          {"class": "Button", "onClick": [ {"target": "Target", "class": "Recorder", "operation": "Ping"} ]} ]} ]} ]})");
    test::TestWorld w(content.dir());
    ASSERT_TRUE(w.load("S"));
    auto ui = installInterface(w.world());
    // The height sets the scale, 1080 / 720 = 1.5, and 1600 * 1.5 = 2400.
    const Vec2 window{1600, 720};  // wider than 16:9: the canvas is 2400 wide
    // The interface and the event handler must be given the same window size, or the click and the
    // button would be placed on different canvases.
    ui->setScreenSize(window);
    SdlInput sdl;
    // The button's centre is 100 canvas units (= 66.7 pixels) in from the top right corner.
    sdl.handleEvent(mouseButton(true, SDL_BUTTON_LEFT, 1533, 67), w.world().input(), window);
    // Pixel (1533, 67) becomes (2299.5, 979.5) on the canvas, half a unit from the button's centre
    // at (2300, 980). Press and lift both come before the step, so a click that begins and ends
    // within one frame must still count.
    sdl.handleEvent(mouseButton(false, SDL_BUTTON_LEFT, 1533, 67), w.world().input(), window);
    w.step();
    const auto& calls = test::Recorder::calls();
    // Exactly one call: the press and the lift together make a single click.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "Target:Ping"), 1);
}

}  // namespace
