// The mission steps as a table of cases, one row per step: each row's zone entered through the
// real physics step in a small level, from a Level1 list all off and again all on, and what the
// player would see checked: the Level1 entries switched, "carry" and "trollyWalk", the chain
// position, the instruction banner and its text, the joystick, the fade, the step's log line, and
// for the steps that end the level the game time from the entry to ShowGameComplete.
#include "mission_fixture.h"

#include "platform/audio/audio_source.h"

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <vector>

using namespace td;
using td::test::MissionLevel;
using td::test::MissionWorld;

namespace {

constexpr const char* kToBath = "Take Babies to washroom for bath";
constexpr const char* kToKitchen = "Take Babies to Kitchen to eat";

struct Row {
    const char* tag;
    int level;
    std::set<int> on;   // entries the step leaves on (from all off)
    std::set<int> off;  // entries it leaves off (from all on)
    int carry;          // "carry" once the step has run: 1 on, 0 off, -1 left as it was
    bool trollyWalk;    // "trollyWalk" once its delayed calls have run
    int counter;        // chain position after it (1: advanced)
    const char* text;   // the banner's text; nullptr: the banner stays closed
    bool joystickReset;
    bool fade;          // the fade image shows at the entry
    double completeAfter;  // seconds from the entry to ShowGameComplete; -1: none
};

// text nullptr: the banner is not opened and its text not written. Level 5 starts with
// "trollyWalk"; only "returnPark" (through instructionDialouge) clears it. carry -1: the step
// leaves "carry" as it was (the test sets it to the other value of the level's start first).
const Row kRows[] = {
    // tag                   lvl  on          off            carry  trolly ctr text                                                  joy    fade   complete
    {"checkBaby",             3, {},          {},            -1,     false, 1, "Babies are hungry go and get feeder from kitchen", true,  false, -1},
    {"feederPoint",           3, {0},         {1},           -1,     false, 1, "Hurry up! Babies are crying",                      true,  false, -1},
    {"finalPoint",            1, {},          {2},           -1,     false, 0, nullptr,                                            true,  false, 0},
    {"finalPoint",            2, {},          {},            -1,     false, 0, nullptr,                                            true,  false, 0},
    {"finalPoint",            3, {},          {},            -1,     false, 0, nullptr,                                            true,  false, 0},
    {"TakeplayArea",          3, {0},         {1},            1,     false, 1, "take him to play area",                            true,  false, -1},
    {"leavePoint",            3, {4},         {0},            0,     false, 1, "go for second baby",                               true,  false, -1},
    {"leavePoint1",           3, {5},         {3},            0,     false, 0, nullptr,                                            true,  false, 2.5},
    {"TakeplayArea1",         3, {3},         {2},            1,     false, 1, "take him to play area",                            true,  false, -1},
    {"TakeBaby",              4, {1},         {0},            1,     false, 1, nullptr,                                            true,  false, -1},
    {"cribPoint",             4, {2},         {1},            0,     false, 1, nullptr,                                            true,  true,  -1},
    {"TakeBaby1",             4, {4},         {3},            1,     false, 1, nullptr,                                            true,  true,  -1},
    {"cribPoint1",            4, {5},         {4},            0,     false, 0, nullptr,                                            true,  true,  1.5},
    {"trollyWalk",            6, {1, 5},      {0, 2, 3, 4, 6, 7, 8, 9, 10, 11}, -1, true, 0, nullptr,                          true,  true,  6},
    {"returnPark",            5, {2},         {0, 1},        -1,     false, 1, kToBath,                                            true,  true,  -1},
    {"babyPick",              5, {4},         {3},            1,     true,  1, kToBath,                                            true,  true,  -1},
    {"bathPoint",             5, {7},         {4},            0,     true,  1, kToBath,                                            true,  true,  -1},
    {"babyPick1",             5, {6},         {5},            1,     true,  1, kToBath,                                            true,  true,  -1},
    {"bathPoint1",            5, {8, 10, 11}, {6, 9},         0,     true,  0, nullptr,                                            true,  true,  5},
    {"BathToKitchen",         7, {1},         {0},            1,     false, 1, kToKitchen,                                         false, true,  -1},
    {"babyKitchen",           7, {2},         {1},            0,     false, 1, "Go and take another one from bath",                true,  true,  -1},
    {"BathToKitchen1",        7, {4},         {3},            1,     false, 1, kToKitchen,                                         true,  true,  -1},
    {"babyKitchen1",          7, {5, 6, 7},   {4, 8},         0,     false, 0, nullptr,                                            true,  true,  6},
    {"MickFriend",            8, {1},         {0},           -1,     false, 1, "Come with me its very late",                       true,  true,  -1},
    {"boySleepPoint",         8, {2, 4},      {1, 3},        -1,     false, 0, nullptr,                                            true,  true,  6},
    {"talkToHusband",         9, {},          {},            -1,     false, 1, "Babies are doing Ok? i am bringing them thier feeders", true, true, -1},
    {"twoFeeder",             9, {0, 1},      {2, 3},        -1,     false, 1, nullptr,                                            true,  true,  -1},
    {"babyDrink",             9, {4, 5, 8},   {0, 1, 6, 7},  -1,     false, 0, nullptr,                                            true,  true,  6},
    {"babyPickPointSleep",   10, {1},         {0},            1,     false, 1, "Take her to bed",                                  true,  true,  -1},
    {"babydropPointSleep",   10, {2},         {1},            0,     false, 1, "go for another one",                               true,  true,  -1},
    {"babyPickPointSleep1",  10, {4},         {3},            1,     false, 1, "Take him to bed",                                  true,  true,  -1},
    {"babydropPointSleep1",  10, {5},         {4},            0,     false, 1, "go to your husband",                               true,  true,  -1},
    {"Level10Final",         10, {7, 8},      {6},           -1,     false, 0, nullptr,                                            true,  true,  5},
};

// The line a step logs after "outCheck": its tag, but for three steps.
std::string stepLogLine(const std::string& tag) {
    if (tag == "finalPoint") return "inFinal";
    if (tag == "trollyWalk") return "trollyPoint";
    if (tag == "babyKitchen1") return "babyKitchen";
    return tag;
}

// Runs the row's step in a level whose Level1 entries all start `start` ("none" or "all"):
// enters the zone, checks what shows at the entry, then runs 7 s of game time (for the delayed
// calls) and returns the active Level1 entries.
std::set<int> runRow(const Row& r, const std::string& start, bool checkAll) {
    test::ContentFixture content;
    test::LogCapture log;
    const bool ends = r.completeAfter >= 0;
    MissionLevel level = MissionLevel::of(ends ? std::vector<std::string>{r.tag}
                                               : std::vector<std::string>{r.tag, "nextZone"});
    level.level1Active = start;
    level.pram = r.level == 5 || r.level == 6;
    MissionWorld m(level, r.level, content);
    if (!m.loaded) return {};
    m.step(2);
    // A step that sets "carry" must change it, and one that leaves it must keep it.
    const bool carryAtStart = m.anim("carry");
    const bool carryBefore = r.carry < 0 ? !carryAtStart : r.carry == 0;
    m.mother().find<AnimationController>()->setBool("carry", carryBefore);
    const bool carryAfter = r.carry < 0 ? carryBefore : r.carry == 1;

    OnScreenJoystick::horizontal = 0.5f;
    OnScreenJoystick::vertical = 0.25f;
    const std::size_t linesBefore = log.gameLines().size();
    m.enterZone(0);
    const double entry = m.gameTime();
    if (checkAll) {
        // The entry logs "outCheck", then the step's own line.
        const std::vector<std::string> lines = log.gameLines();
        const std::vector<std::string> entryLines(
            lines.begin() + static_cast<std::ptrdiff_t>(std::min(linesBefore, lines.size())),
            lines.begin() + static_cast<std::ptrdiff_t>(std::min(linesBefore + 2, lines.size())));
        EXPECT_EQ(entryLines, (std::vector<std::string>{"outCheck", stepLogLine(r.tag)}));
        // "bathPoint1" leaves its zone on (it takes the mother off instead).
        EXPECT_EQ(m.active("Level/checkPointParent/Zone0"), std::string(r.tag) == "bathPoint1");
        if (!ends) {
            EXPECT_TRUE(m.active("Level/checkPointParent/Zone1"));
        }
        EXPECT_EQ(CheckPointScript::counter, r.counter);
        EXPECT_EQ(m.anim("carry"), carryAfter) << "carry before the entry: " << carryBefore;
        EXPECT_EQ(OnScreenJoystick::horizontal == 0 && OnScreenJoystick::vertical == 0,
                  r.joystickReset);
        EXPECT_EQ(m.fadeImage().enabled, r.fade);
    }
    OnScreenJoystick::horizontal = OnScreenJoystick::vertical = 0;

    double completedAt = GameplayScript::isGameComplete ? entry : -1;
    // Steps that end through levelComp: a fade shown just before the level end (as a later
    // fade would be) is hidden at the end, whatever the step's own fade has done by then.
    const bool throughLevelComp = r.completeAfter > 0;
    bool fadeShownAtTheEnd = false;
    for (int i = 0; i < 7 * 60; ++i) {
        if (throughLevelComp && completedAt < 0 && m.gameTime() > entry + r.completeAfter - 0.05)
            m.fadeImage().enabled = true;
        m.step();
        if (completedAt < 0 && GameplayScript::isGameComplete) {
            completedAt = m.gameTime();
            fadeShownAtTheEnd = m.fadeImage().enabled;
        }
    }
    if (checkAll) {
        if (ends) {
            EXPECT_NEAR(completedAt - entry, r.completeAfter, 1e-3);
        } else {
            EXPECT_LT(completedAt, 0);
        }
        EXPECT_EQ(m.anim("trollyWalk"), r.trollyWalk);
        EXPECT_EQ(m.dialogOpen(), r.text != nullptr);
        EXPECT_EQ(m.instruction(), r.text ? r.text : "");
        if (throughLevelComp) {
            EXPECT_FALSE(fadeShownAtTheEnd) << "levelComp hides the fade";
        }
        const std::string tag = r.tag;
        EXPECT_EQ(m.mother().activeSelf(), tag != "bathPoint1" && tag != "babyKitchen1");
        if (level.pram) {
            EXPECT_EQ(m.at("Level/Mother/baby trolly new 1")->activeSelf(), tag != "returnPark");
        }
        if (tag == "Level10Final") {
            EXPECT_NEAR(glm::length(m.mother().position() - Vec3(-5, 0, 3)), 0, 1e-3);
            EXPECT_NEAR(m.mother().euler().y, 90, 1e-2);
        }
        if (tag == "finalPoint") {
            EXPECT_EQ(m.at("Level/crySound")->find<AudioSource>()->isPlaying(), r.level != 2);
        }
    }
    std::set<int> on;
    for (int i : m.level1On()) on.insert(i);
    return on;
}

TEST(StepTable, EveryStepDoesWhatItsRowSays) {
    ASSERT_EQ(std::size(kRows), 31u + 2u);  // every step, "finalPoint" in three levels
    for (const Row& r : kRows) {
        SCOPED_TRACE(fmt::format("step \"{}\" in level {}", r.tag, r.level));
        EXPECT_EQ(runRow(r, "none", true), r.on);
        std::set<int> allButOff;
        for (int i = 0; i < 12; ++i)
            if (!r.off.count(i)) allButOff.insert(i);
        EXPECT_EQ(runRow(r, "all", false), allButOff);
    }
}

TEST(StepTable, EveryStepOfTheCodeHasARow) {
    std::set<std::string> tags;
    for (const Row& r : kRows) tags.insert(r.tag);
    std::set<std::string> inCode;
    for (const missions::MissionStep& s : missions::missionSteps()) inCode.insert(std::string(s.tag));
    EXPECT_EQ(inCode.size(), 31u);
    EXPECT_EQ(tags, inCode);
}

}  // namespace
