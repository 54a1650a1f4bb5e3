// The mission steps: what the mother's CheckPointScript does when she enters a checkpoint zone,
// keyed by the zone's tag and tested in this order. Each row reads as the step's actions in the
// order they run; the building blocks themselves are in checkpoint_script.cpp.
//
// Chains (a level's checkpoint parent holds one chain's zones as children 0, 1, 2, ...):
//   A "checkBaby" > "feederPoint" > "finalPoint"                      (levels 1 and 2 end here)
//   B "TakeplayArea" > "leavePoint" > "TakeplayArea1" > "leavePoint1"
//   C "TakeBaby" > "cribPoint" > "TakeBaby1" > "cribPoint1"
//   D "trollyWalk"
//   E "returnPark" > "babyPick" > "bathPoint" > "babyPick1" > "bathPoint1"
//   F "BathToKitchen" > "babyKitchen" > "BathToKitchen1" > "babyKitchen1"
//   G "MickFriend" > "boySleepPoint"
//   H "talkToHusband" > "twoFeeder" > "babyDrink"
//   I "babyPickPointSleep" > "babydropPointSleep" > "babyPickPointSleep1"
//     > "babydropPointSleep1" > "Level10Final"                        (ends level 10)
#include "missions/missions.h"

namespace td::missions {

namespace {

using K = StepAction::Kind;

// The builders fill StepAction by position: kind, text, text2, index, on, seconds, level.
// Reordering those members in the struct would send values to the wrong place, often without a
// compile error.
StepAction log(std::string_view line) { return {K::Log, line}; }
// The first argument goes to the log, the second to the dialog's label.
StepAction show(std::string_view line, std::string_view text) { return {K::Show, line, text}; }
// Leaves text empty because the wording belongs in text2, where runAction reads it. The dialog is
// not opened by this.
StepAction setText(std::string_view text) { return {K::SetText, {}, text}; }
StepAction openDialog() { return {K::OpenDialog}; }
// For rows with a successor in their chain: it closes the zone and activates the parent's next
// child.
StepAction advance() { return {K::Advance}; }
// For the end of a chain, where advance() would ask for a child that the chain does not have and
// log an error.
StepAction closeZone() { return {K::CloseZone}; }
StepAction fade() { return {K::Fade}; }
StepAction joystickReset() { return {K::JoystickReset}; }
StepAction carry(bool on) { return {K::Carry, {}, {}, 0, on}; }
StepAction level1(int i, bool on) { return {K::Level1, {}, {}, i, on}; }
// Limits a level1() action to one level by changing its kind and keeping index and on: inLevel(1,
// level1(2, off)) becomes "Level1[2] off, in level 1 only". Pass nothing but a level1() action; a
// log() wrapped here would lose its meaning and switch Level1[0] off.
StepAction inLevel(int level, StepAction a) {
    a.kind = K::Level1InLevel;
    a.level = level;
    return a;
}
// The operation name travels in text and must be one that CheckPointScript registers. Seconds
// count from the moment the action runs.
StepAction after(float seconds, std::string_view op) { return {K::After, op, {}, 0, false, seconds}; }
StepAction completeNow() { return {K::CompleteNow}; }
// The level sits in the last member, so the unused ones before it are spelled out as zeros.
StepAction stopCryInLevel(int level) { return {K::StopCryInLevel, {}, {}, 0, false, 0, level}; }
StepAction pramOff() { return {K::PramOff}; }
StepAction motherToPos() { return {K::MotherToPos}; }
// Both rows that use this also ask for a delayed levelComp, so their ending relies on a delayed
// call outliving the mother's deactivation.
StepAction motherOff() { return {K::MotherOff}; }

// These let a row read as a switch list, such as carry(on) or level1(4, off).
constexpr bool on = true;
constexpr bool off = false;

// Shared by four rows of the bath chain, from "returnPark" to "babyPick1", so the wording stays
// the same across them.
constexpr std::string_view kToBath = "Take Babies to washroom for bath";
constexpr std::string_view kToKitchen = "Take Babies to Kitchen to eat";

// Each row is a tag and its actions. Rows inside a chain end their zone with advance(), which
// relies on the scene's children standing in chain order. Last rows finish the level: "finalPoint"
// at once through completeNow(), the others through a delayed levelComp. Level1 indices refer to
// the list of the scene in play, so the same number can mean another object in another chain.
std::vector<MissionStep> makeSteps() {
    // Delays in a row run in parallel from the entry. In "trollyWalk" the fade starts at 0 s,
    // level4LastScene rearranges the scene at 1 s and levelComp ends the level at 6 s, which
    // leaves 5 s for the last scene. "finalPoint" serves two levels: its Level1[2] switch acts in
    // level 1 and its cry stop in level 2.
    return {
        {"checkBaby",
         {show("checkBaby", "Babies are hungry go and get feeder from kitchen"), advance(),
          joystickReset()}},
        {"feederPoint",
         {show("feederPoint", "Hurry up! Babies are crying"), level1(0, on), level1(1, off),
          advance(), joystickReset()}},
        {"finalPoint",
         {log("inFinal"), inLevel(1, level1(2, off)), closeZone(), joystickReset(), completeNow(),
          stopCryInLevel(2)}},
        {"TakeplayArea",
         {show("TakeplayArea", "take him to play area"), joystickReset(), carry(on),
          level1(0, on), level1(1, off), advance()}},
        {"leavePoint",
         {show("leavePoint", "go for second baby"), joystickReset(), carry(off), level1(4, on),
          level1(0, off), advance()}},
        {"leavePoint1",
         {log("leavePoint1"), joystickReset(), carry(off), level1(3, off), level1(5, on),
          closeZone(), after(2.5f, "levelComp")}},
        {"TakeplayArea1",
         {show("TakeplayArea1", "take him to play area"), joystickReset(), carry(on),
          level1(2, off), level1(3, on), advance()}},
        {"TakeBaby",
         {log("TakeBaby"), joystickReset(), carry(on), level1(0, off), level1(1, on), advance()}},
        {"cribPoint",
         {log("cribPoint"), fade(), carry(off), level1(1, off), level1(2, on), joystickReset(),
          advance()}},
        {"TakeBaby1",
         {log("TakeBaby1"), fade(), carry(on), level1(3, off), level1(4, on), joystickReset(),
          advance()}},
        // Completes once, through levelComp 1.5 s after the entry, as the other fading
        // level-ending steps do.
        {"cribPoint1",
         {log("cribPoint1"), fade(), carry(off), level1(4, off), level1(5, on), joystickReset(),
          closeZone(), after(1.5f, "levelComp")}},
        {"trollyWalk",
         {log("trollyPoint"), fade(), after(1, "level4LastScene"), joystickReset(),
          after(6, "levelComp"), closeZone()}},
        {"returnPark",
         {log("returnPark"), setText(kToBath), fade(), after(1.5f, "instructionDialouge"),
          joystickReset(), level1(0, off), level1(1, off), pramOff(), advance()}},
        {"babyPick",
         {show("babyPick", kToBath), fade(), carry(on), joystickReset(), level1(3, off),
          level1(4, on), advance()}},
        {"bathPoint",
         {show("bathPoint", kToBath), fade(), carry(off), level1(4, off), level1(7, on),
          joystickReset(), advance()}},
        {"babyPick1",
         {show("babyPick1", kToBath), fade(), carry(on), level1(5, off), level1(6, on),
          joystickReset(), advance()}},
        {"bathPoint1",
         {log("bathPoint1"), fade(), carry(off), joystickReset(), level1(6, off), level1(8, on),
          level1(9, off), level1(10, on), level1(11, on), motherOff(), after(5, "levelComp")}},
        // The one advancing step that leaves the joystick as it is.
        {"BathToKitchen",
         {show("BathToKitchen", kToKitchen), fade(), carry(on), level1(0, off), level1(1, on),
          advance()}},
        {"babyKitchen",
         {show("babyKitchen", "Go and take another one from bath"), fade(), joystickReset(),
          carry(off), level1(1, off), level1(2, on), advance()}},
        {"BathToKitchen1",
         {show("BathToKitchen1", kToKitchen), fade(), joystickReset(), carry(on), level1(3, off),
          level1(4, on), advance()}},
        {"babyKitchen1",
         {log("babyKitchen"), fade(), carry(off), level1(4, off), level1(5, on), level1(6, on),
          level1(7, on), level1(8, off), after(6, "levelComp"), closeZone(), joystickReset(),
          motherOff()}},
        {"MickFriend",
         {show("MickFriend", "Come with me its very late"), fade(), joystickReset(),
          level1(0, off), level1(1, on), advance()}},
        {"boySleepPoint",
         {log("boySleepPoint"), fade(), joystickReset(), level1(1, off), level1(2, on),
          level1(3, off), level1(4, on), closeZone(), after(6, "levelComp")}},
        {"talkToHusband",
         {show("talkToHusband", "Babies are doing Ok? i am bringing them thier feeders"), fade(),
          joystickReset(), advance()}},
        {"twoFeeder",
         {log("twoFeeder"), fade(), level1(0, on), level1(1, on), level1(2, off), level1(3, off),
          joystickReset(), advance()}},
        // Level1[8] off and at once on again: an entry that was active is restarted.
        {"babyDrink",
         {log("babyDrink"), fade(), level1(0, off), level1(1, off), level1(4, on), level1(5, on),
          level1(6, off), level1(7, off), level1(8, off), level1(8, on), joystickReset(),
          closeZone(), after(6, "levelComp")}},
        {"babyPickPointSleep",
         {show("babyPickPointSleep", "Take her to bed"), carry(on), fade(), level1(0, off),
          level1(1, on), joystickReset(), advance()}},
        {"babydropPointSleep",
         {show("babydropPointSleep", "go for another one"), joystickReset(), carry(off), fade(),
          level1(1, off), level1(2, on), advance()}},
        {"babyPickPointSleep1",
         {log("babyPickPointSleep1"), openDialog(), joystickReset(), setText("Take him to bed"),
          carry(on), fade(), level1(3, off), level1(4, on), advance()}},
        {"babydropPointSleep1",
         {show("babydropPointSleep1", "go to your husband"), carry(off), fade(), level1(4, off),
          level1(5, on), joystickReset(), advance()}},
        {"Level10Final",
         {log("Level10Final"), fade(), joystickReset(), level1(6, off), level1(7, on),
          level1(8, on), motherToPos(), closeZone(), after(5, "levelComp")}},
    };
}

}  // namespace

const std::vector<MissionStep>& missionSteps() {
    // Built on the first call and kept until the program ends, so references and pointers into the
    // table stay valid. Being const, it cannot be changed by a running step.
    static const std::vector<MissionStep> steps = makeSteps();
    return steps;
}

// Exact, case-sensitive search from the top. Should a tag appear twice, the first row is returned
// here, whereas dispatch would run both.
const MissionStep* findMissionStep(std::string_view tag) {
    for (const MissionStep& s : missionSteps())
        if (s.tag == tag) return &s;
    // An unknown tag is an ordinary result, not an error; callers must check for null before using
    // the step.
    return nullptr;
}

}  // namespace td::missions
