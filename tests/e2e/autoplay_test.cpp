// The built-in player: which levels it is told to play, and a run through the real screens.
#include "app/auto_player.h"
#include "platform/store/store.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <unistd.h>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

namespace {

// Tests the level list parser in-process against a table of accepted and refused texts, then
// starts the game executable as a child process and judges it by its standard output and exit
// code. The process run works on a fresh save in a folder of its own, so which levels are open
// does not depend on earlier play.
TEST(Autoplay, LevelLists) {
    struct Case {
        const char* text;
        std::vector<int> levels;  // empty: refused
    };
    const Case cases[] = {
        {"", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {"3", {3}},
        {"1-3,5", {1, 2, 3, 5}},
        {"10", {10}},
        {"0", {}},
        {"11", {}},
        {"4-2", {}},
        {"2,x", {}},
        {"1-", {}},
        {"1 2", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<int> out;
        std::string error;
        bool ok = td::app::parseAutoplayLevels(c.text, out, error);
        EXPECT_EQ(ok, !c.levels.empty()) << error;
        if (ok) {
            EXPECT_EQ(out, c.levels);
        } else {
            EXPECT_FALSE(error.empty());
        }
    }
}

std::string runCapture(const std::string& args, int& code, const std::string& prefix = "") {
    std::string cmd = prefix + std::string(TD_TWINDAYS_EXE) + " " + args + " 2>/dev/null";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(cmd.c_str(), "r"), pclose);
    std::string out;
    std::array<char, 512> buf{};
    while (pipe && fgets(buf.data(), buf.size(), pipe.get())) out += buf.data();
    int rc = pclose(pipe.release());
    code = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    return out;
}

// A fresh save in a temporary folder of its own.
class AutoplayRun : public ::testing::Test {
protected:
    void SetUp() override {
        static int n = 0;
        dir = std::filesystem::temp_directory_path() /
              ("twindays-autoplay-" + std::to_string(::getpid()) + "-" + std::to_string(++n));
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string common() {
        return "--headless --save " + (dir / "s.sqlite").string() + " --log " +
               (dir / "log.txt").string() + " --report " + (dir / "report.json").string();
    }
    nlohmann::json report() {
        std::ifstream in(dir / "report.json");
        return nlohmann::json::parse(in);
    }
    std::vector<std::string> logLines() {
        std::ifstream in(dir / "log.txt");
        std::vector<std::string> out;
        for (std::string line; std::getline(in, line);)
            out.push_back(line.substr(line.find('\t') + 1));
        return out;
    }
    std::filesystem::path dir;
};

// Each level's time limit as the content gives it.
std::map<int, double> levelTimes() {
    const char* content = std::getenv("TWINDAYS_CONTENT");
    std::ifstream in(std::filesystem::path(content ? content : "content") / "scenes" / "Level1.json");
    nlohmann::json scene = nlohmann::json::parse(in);
    std::map<int, double> times;
    for (const auto& o : scene["objects"]) {
        if (o.value("name", "") != "Levels") continue;
        for (const auto& level : o["children"])
            for (const auto& c : level["components"])
                if (c["class"] == "LevelBrief")
                    times[std::stoi(level["name"].get<std::string>().substr(6))] = c["LevelTime"];
    }
    return times;
}

// What each chain's steps write to the log, in chain order.
const std::map<char, std::vector<std::string>>& chainLogLines() {
    static const std::map<char, std::vector<std::string>> kLines = {
        {'A', {"checkBaby", "feederPoint", "inFinal"}},
        {'B', {"TakeplayArea", "leavePoint", "TakeplayArea1", "leavePoint1"}},
        {'C', {"TakeBaby", "cribPoint", "TakeBaby1", "cribPoint1"}},
        {'D', {"trollyPoint"}},
        {'E', {"returnPark", "babyPick", "bathPoint", "babyPick1", "bathPoint1"}},
        {'F', {"BathToKitchen", "babyKitchen", "BathToKitchen1", "babyKitchen"}},
        {'G', {"MickFriend", "boySleepPoint"}},
        {'H', {"talkToHusband", "twoFeeder", "babyDrink"}},
        {'I', {"babyPickPointSleep", "babydropPointSleep", "babyPickPointSleep1",
               "babydropPointSleep1", "Level10Final"}},
    };
    return kLines;
}

TEST_F(AutoplayRun, PlaysAllTenLevelsFromAFreshSaveWithinTheirTimes) {
    int code = 0;
    std::string out = runCapture(common() + " --autoplay", code);
    EXPECT_EQ(code, 0) << out;
    EXPECT_NE(out.find("autoplay: 10 of 10 levels completed"), std::string::npos) << out;
    EXPECT_NE(out.find(", 0 content errors"), std::string::npos) << out;
    EXPECT_NE(out.find("scene 'MainMenu'"), std::string::npos) << out;  // it came back home
    nlohmann::json r = report();
    EXPECT_EQ(r["progress"]["UserCash"], 27500);
    EXPECT_EQ(r["progress"]["totalLevels"], 11);
    const char chains[] = "AABCDEFGHI";
    std::map<int, double> limits = levelTimes();
    ASSERT_EQ(r["autoplay"].size(), 10u) << r.dump(2);
    int cash = 0;
    for (int i = 0; i < 10; ++i) {
        const nlohmann::json& level = r["autoplay"][i];
        SCOPED_TRACE(level.dump());
        EXPECT_EQ(level["level"], i + 1);
        EXPECT_EQ(level["chain"], std::string(1, chains[i]));
        EXPECT_EQ(level["outcome"], "completed");
        cash += 500 * (i + 1);
        EXPECT_EQ(level["cash"], cash);
        // A time a person can meet: at least 60 s and about twice what the player needs.
        double taken = level["gameTime"], limit = limits[i + 1];
        EXPECT_GT(taken, 1.0);
        EXPECT_GE(limit, 60.0);
        EXPECT_GE(limit, 1.8 * taken);
        EXPECT_TRUE(limit <= 60.0 || limit <= 3.0 * taken) << "limit " << limit;
    }
    // Each level's steps in its chain's order, between its set-up and its result.
    std::vector<std::string> lines = logLines();
    std::set<std::string> stepLines;
    for (const auto& [chain, names] : chainLogLines()) stepLines.insert(names.begin(), names.end());
    int level = 0;
    std::vector<int> checked;
    std::vector<std::string> seen;
    for (const std::string& line : lines) {
        if (line.rfind("Level in General: ", 0) == 0) {
            level = std::stoi(line.substr(18));
            seen.clear();
        } else if (level > 0 && line.rfind("[info] autoplay: level ", 0) == 0) {
            EXPECT_EQ(seen, chainLogLines().at(chains[level - 1])) << "level " << level;
            checked.push_back(level);
            level = 0;
        } else if (level > 0 && stepLines.count(line)) {
            seen.push_back(line);
        }
    }
    EXPECT_EQ(checked, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10})) << "levels whose steps were seen";
}

// On the menu's third opening the rate prompt is up: the player answers it "later" with a tap,
// and plays on.
TEST_F(AutoplayRun, TheRatePromptIsAnsweredLater) {
    {
        td::Store s;
        s.open((dir / "s.sqlite").string());
        s.setInt("ShowRateDialog", 3);
        s.close();
    }
    int code = 0;
    std::string out = runCapture(common() + " --autoplay=1", code);
    EXPECT_EQ(code, 0) << out;
    std::vector<std::string> lines = logLines();
    auto at = [&](const std::string& text) {
        return std::find(lines.begin(), lines.end(), text) - lines.begin();
    };
    EXPECT_LT(at("[info] autoplay: tap LaterButton"), at("[info] autoplay: tap PlayButton"));
    EXPECT_LT(at("[info] autoplay: tap PlayButton"), static_cast<long>(lines.size()));
    nlohmann::json r = report();
    EXPECT_EQ(r["progress"]["UserCash"], 500);
    EXPECT_FALSE(r["progress"].contains("AlreadyRated"));
}

TEST_F(AutoplayRun, ALevelPlayedTwicePaysTwiceAndUnlocksOnce) {
    int code = 0;
    std::string out = runCapture(common() + " --autoplay=1,1", code);
    EXPECT_EQ(code, 0) << out;
    EXPECT_NE(out.find("autoplay: 2 of 2 levels completed"), std::string::npos) << out;
    nlohmann::json r = report();
    EXPECT_EQ(r["progress"]["UserCash"], 1000);
    EXPECT_EQ(r["progress"]["totalLevels"], 2);
}

TEST_F(AutoplayRun, ALockedLevelIsNotPlayedAndTheRunFails) {
    int code = 0;
    std::string out = runCapture(common() + " --autoplay=2", code);
    EXPECT_EQ(code, 1) << out;
    EXPECT_NE(out.find("autoplay: level 2: locked"), std::string::npos) << out;
    EXPECT_NE(out.find("autoplay: 0 of 1 levels completed"), std::string::npos) << out;
    EXPECT_EQ(report()["autoplay"][0]["outcome"], "locked");
    runCapture(common() + " --autoplay=11", code);
    EXPECT_EQ(code, 2);
}

// A run in a window (here SDL's offscreen driver, with no display), cut off by `timeout` after
// 120 s of wall time (exit 124) should it hang.
std::string runInWindow(const std::string& args, int& code) {
    return runCapture("--window-size 320x180 " + args, code,
                      "env -u DISPLAY SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy timeout 120 ");
}

// In a window the player reports as it does headless: a line per level, the count completed,
// and exit 1 for a level not completed.
TEST_F(AutoplayRun, InAWindowALockedLevelIsReportedAndTheRunFails) {
    int code = 0;
    std::string out = runInWindow("--seconds 120 --save " + (dir / "s.sqlite").string() +
                                      " --report " + (dir / "report.json").string() +
                                      " --autoplay=2",
                                  code);
    EXPECT_EQ(code, 1) << out;
    EXPECT_NE(out.find("autoplay: level 2: locked"), std::string::npos) << out;
    EXPECT_NE(out.find("autoplay: 0 of 1 levels completed"), std::string::npos) << out;
    EXPECT_EQ(report()["autoplay"][0]["outcome"], "locked");
}

// A screen the player cannot get past (the demo scene has no button for it) ends a run in a
// window at the safety limit, as headless, with the level reported as not completed.
TEST_F(AutoplayRun, InAWindowAScreenWithNoWayOnEndsAtTheSafetyLimit) {
    int code = 0;
    std::string out = runInWindow("--scene Demo --fixed-dt 1 --save " +
                                      (dir / "s.sqlite").string() + " --autoplay=1",
                                  code);
    EXPECT_EQ(code, 1) << out;
    EXPECT_NE(out.find("autoplay: 0 of 1 levels completed"), std::string::npos) << out;
}

}  // namespace
