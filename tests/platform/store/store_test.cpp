/*
 * Runs the progress store against real SQLite files in scratch folders, and in memory where no
 * file is needed. A write is visible to reads at once and stays pending until a frame commit or a
 * close puts it in the file, so most tests open a second store on the same path to see what really
 * arrived. Damage is applied to the raw bytes only after the store that wrote them has closed. The
 * last two tests bring in outside interference: a second connection that holds the write lock, and
 * a child process killed while it writes.
 */
#include "platform/store/store.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <regex>
#include <thread>

#include "platform/base/log.h"
#include "platform/store/store_test_util.h"

namespace td {
namespace {

using td::testing::readBytes;
using td::testing::ScratchDir;
using td::testing::writeBytes;

// Collects the warnings logged while it lives.
class WarnCapture {
public:
    // The sink keeps a pointer to this object, so a capture must stay where it was made until its
    // destructor removes the sink. Lines of other levels are ignored, which lets tests count
    // warnings exactly.
    WarnCapture() {
        m_id = Log::addSink([this](double, LogLevel level, std::string_view line) {
            if (level == LogLevel::Warn) lines.emplace_back(line);
        });
    }
    ~WarnCapture() { Log::removeSink(m_id); }
    std::vector<std::string> lines;

private:
    int m_id = -1;
};

// Compares the stored bits, since == would call -0.0 and 0.0 equal and a changed sign would go
// unnoticed.
bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The ASSERTs end only this helper, not the test that called it. They also protect the std::get
// calls, which throw when the variant holds the other type; index 0 is the integer and anything
// else the float.
void expectSameValue(const std::optional<StoreValue>& got, const StoreValue& want,
                     const std::string& key) {
    ASSERT_TRUE(got.has_value()) << key;
    ASSERT_EQ(got->index(), want.index()) << key << ": the type changed";
    if (want.index() == 0)
        EXPECT_EQ(std::get<std::int32_t>(*got), std::get<std::int32_t>(want)) << key;
    else
        EXPECT_TRUE(sameBits(std::get<float>(*got), std::get<float>(want)))
            << key << ": " << std::get<float>(*got) << " != " << std::get<float>(want);
}

// Values likely to change on the way through a file: both integer limits, a whole float that must
// not come back as an integer, negative zero, and the smallest and largest floats. The list is
// built once and shared, so the writer and the checks see the same data.
const std::vector<std::pair<std::string, StoreValue>>& sampleValues() {
    static const std::vector<std::pair<std::string, StoreValue>> values = {
        {"UserCash", std::int32_t{1500}},
        {"zero", std::int32_t{0}},
        {"negative", std::int32_t{-42}},
        {"min", std::numeric_limits<std::int32_t>::min()},
        {"max", std::numeric_limits<std::int32_t>::max()},
        {"BusSpeed", 0.1f},
        {"wholeFloat", 3.0f},
        {"negZero", -0.0f},
        {"tiny", std::numeric_limits<float>::denorm_min()},
        {"huge", std::numeric_limits<float>::max()},
        {"Bus2Status", std::int32_t{1}},
    };
    return values;
}

// Leaves everything pending, so the caller decides whether a commit or the close saves it.
void writeSamples(Store& store) {
    for (const auto& [key, value] : sampleValues()) {
        if (value.index() == 0)
            store.setInt(key, std::get<std::int32_t>(value));
        else
            store.setFloat(key, std::get<float>(value));
    }
}

// Goes through both ways out of memory: an explicit commit, and a close that has to save the
// pending writes itself.
TEST(Store, ValuesSurviveCloseAndReopenWithTheirTypes) {
    ScratchDir dir;
    // The folder does not exist yet: open makes it.
    const std::string path = dir.file("nested/deeper/progress.db");
    for (bool commitBeforeClose : {true, false}) {
        SCOPED_TRACE(commitBeforeClose ? "committed, then closed" : "closed with writes pending");
        // Without this the second pass would find the first pass's file, and would succeed even if
        // closing saved nothing.
        std::filesystem::remove_all(dir.file("nested"));
        {
            // The inner scope ends before the file is opened again, so the destructor does the
            // closing.
            Store store;
            StoreOpenResult r = store.open(path);
            ASSERT_TRUE(r.ok) << r.message;
            EXPECT_TRUE(r.message.empty()) << r.message;
            writeSamples(store);
            if (commitBeforeClose) {
                EXPECT_TRUE(store.commitFrame());
            }
        }
        Store again;
        StoreOpenResult r = again.open(path);
        ASSERT_TRUE(r.ok) << r.message;
        EXPECT_FALSE(r.movedAside);
        // The count catches extra entries, which looking up each expected key would miss.
        EXPECT_EQ(again.entries().size(), sampleValues().size());
        for (const auto& [key, value] : sampleValues()) expectSameValue(again.find(key), value, key);
    }
}

// A key of the other type counts as missing for that getter and is not converted: "count" holds
// the integer 4, yet getFloat("count", 9.5f) gives 9.5 and not 4.0.
TEST(Store, ReadsGiveTheDefaultForMissingKeysAndForTheOtherType) {
    Store store;
    ASSERT_TRUE(store.open(":memory:").ok);
    store.setInt("count", 4);
    store.setFloat("speed", 2.5f);

    EXPECT_EQ(store.getInt("missing", 7), 7);
    EXPECT_EQ(store.getInt("missing"), 0);
    EXPECT_EQ(store.getFloat("missing", 1.25f), 1.25f);
    EXPECT_FALSE(store.has("missing"));
    EXPECT_FALSE(store.find("missing").has_value());

    EXPECT_EQ(store.getInt("count", 9), 4);
    EXPECT_EQ(store.getFloat("count", 9.5f), 9.5f);
    EXPECT_EQ(store.getFloat("speed", 9.5f), 2.5f);
    EXPECT_EQ(store.getInt("speed", 9), 9);
    EXPECT_TRUE(store.has("speed"));
    // Keys are case-sensitive.
    EXPECT_FALSE(store.has("Count"));
}

// The first store fills the file and the second loads it, so the comparison is made against values
// read back from disk and not against what this instance wrote.
TEST(Store, AWriteEqualToTheStoredValueDirtiesNothing) {
    ScratchDir dir;
    const std::string path = dir.file("p.db");
    {
        Store store;
        ASSERT_TRUE(store.open(path).ok);
        store.setInt("i", 5);
        store.setFloat("f", 0.5f);
        store.setInt("asFloat", 3);
        EXPECT_EQ(store.pendingCount(), 3u);
    }
    Store store;
    ASSERT_TRUE(store.open(path).ok);
    store.setInt("i", 5);
    store.setFloat("f", 0.5f);
    EXPECT_EQ(store.pendingCount(), 0u) << "equal values loaded from the file were written again";

    // The cases run in order on one store, and each must leave exactly one pending write.
    struct Case {
        const char* what;
        std::function<void()> write;
    };
    const Case changes[] = {
        {"another int", [&] { store.setInt("i", 6); }},
        {"another float", [&] { store.setFloat("f", 0.25f); }},
        {"-0.0 over 0.0",
         [&] {
             // The positive zero is committed inside the case, so the single write left pending is
             // the change of sign.
             store.setFloat("zero", 0.0f);
             store.commitFrame();
             store.setFloat("zero", -0.0f);
         }},
        {"the same number as the other type", [&] { store.setFloat("asFloat", 3.0f); }},
    };
    for (const Case& c : changes) {
        // Clears what the case before left behind; otherwise the counts would add up whenever
        // different keys were changed.
        ASSERT_TRUE(store.commitFrame());
        c.write();
        EXPECT_EQ(store.pendingCount(), 1u) << c.what;
    }
    // The last case, 3.0f over the integer 3, has not been committed yet, so this close is what
    // saves it.
    store.close();

    Store reopened;
    ASSERT_TRUE(reopened.open(path).ok);
    expectSameValue(reopened.find("asFloat"), 3.0f, "asFloat");
    expectSameValue(reopened.find("zero"), -0.0f, "zero");
    // Written as 5 and then changed to 6 by the first case, so finding 6 shows the change replaced
    // the value in the file.
    expectSameValue(reopened.find("i"), std::int32_t{6}, "i");
}

TEST(Store, AWriteIsVisibleAtOnceAndReachesTheFileAtTheFrameCommit) {
    ScratchDir dir;
    const std::string path = dir.file("p.db");
    Store game;
    ASSERT_TRUE(game.open(path).ok);
    game.setInt("CurrentLevel", 3);
    EXPECT_EQ(game.getInt("CurrentLevel"), 3);
    EXPECT_EQ(game.pendingCount(), 1u);
    {
        // A second store on the same path sees only what is in the file, while the first keeps its
        // change in memory. It closes at the end of this block, before the commit.
        Store reader;
        ASSERT_TRUE(reader.open(path).ok);
        EXPECT_FALSE(reader.has("CurrentLevel")) << "written to the file before the commit";
    }
    ASSERT_TRUE(game.commitFrame());
    EXPECT_EQ(game.pendingCount(), 0u);
    {
        // Still open in the game: a commit alone, without close or sync, reaches the file.
        Store reader;
        ASSERT_TRUE(reader.open(path).ok);
        EXPECT_EQ(reader.getInt("CurrentLevel"), 3);
    }
}

TEST(Store, ResetDeletesEveryKeyAtOnce) {
    ScratchDir dir;
    const std::string path = dir.file("p.db");
    Store store;
    ASSERT_TRUE(store.open(path).ok);
    writeSamples(store);
    ASSERT_TRUE(store.commitFrame());
    // Left uncommitted on purpose: a reset must drop waiting writes as well as saved ones, or the
    // next commit would bring this key back.
    store.setInt("pending", 1);
    std::string error;
    ASSERT_TRUE(store.reset(error)) << error;
    EXPECT_TRUE(store.entries().empty());
    EXPECT_EQ(store.pendingCount(), 0u);
    // No commit follows the reset and the first store is still open, so the file itself must
    // already be empty.
    Store reader;
    ASSERT_TRUE(reader.open(path).ok);
    EXPECT_TRUE(reader.entries().empty());
}

// The refused write leaves the earlier 1.5 in place, and the integer set after it still reaches
// the file in the same commit.
TEST(Store, ANanWriteIsRefusedAndDoesNotHoldBackOtherWrites) {
    ScratchDir dir;
    const std::string path = dir.file("p.db");
    WarnCapture warnings;
    {
        Store store;
        ASSERT_TRUE(store.open(path).ok);
        store.setFloat("BusSpeed", 1.5f);
        store.setFloat("BusSpeed", std::nanf(""));
        store.setInt("UserCash", 500);
        EXPECT_TRUE(store.commitFrame());
        EXPECT_EQ(store.getFloat("BusSpeed"), 1.5f);
    }
    // One warning for the one refused write, and it has to name the key.
    ASSERT_EQ(warnings.lines.size(), 1u);
    EXPECT_NE(warnings.lines[0].find("BusSpeed"), std::string::npos) << warnings.lines[0];
    Store reader;
    ASSERT_TRUE(reader.open(path).ok);
    EXPECT_EQ(reader.getInt("UserCash"), 500);
    EXPECT_EQ(reader.getFloat("BusSpeed"), 1.5f);
}

TEST(Store, AMemoryStoreWorksWithoutAFile) {
    Store store;
    StoreOpenResult r = store.open(":memory:");
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_TRUE(store.isOpen());
    store.setInt("a", 1);
    EXPECT_TRUE(store.commitFrame());
    EXPECT_TRUE(store.syncToDisk());
    EXPECT_EQ(store.getInt("a"), 1);
    // The special name must not be taken for a file name in the working directory.
    EXPECT_FALSE(std::filesystem::exists(":memory:"));
}

// Ways a store file gets damaged; each must be moved aside with its bytes intact.
struct Damage {
    // Also becomes part of the test's name once all but letters and digits are removed, so names
    // must still differ after that.
    const char* name;
    // Gets the whole content of an intact file and returns the whole content to put in its place.
    std::string (*apply)(const std::string& good);
    bool withSideFiles;  // also leave -wal and -shm files next to it
};

// The cases fail at different depths. SQLite's header takes the first 100 bytes and opens with a
// 16-byte signature, so the cut to 16 leaves the signature alone. The cut to 4096 keeps a whole
// header that describes pages no longer there.
const Damage kDamages[] = {
    {"garbage over the whole file",
     [](const std::string& good) {
         std::string bad(good.size(), '\0');
         // A fixed formula, so the garbage is the same on every run: the first bytes are 7, 138
         // and 13, the last being 269 wrapped to a byte.
         for (std::size_t i = 0; i < bad.size(); ++i) bad[i] = static_cast<char>(i * 131 + 7);
         return bad;
     },
     true},
    {"zeroed header",
     [](const std::string& good) { return std::string(100, '\0') + good.substr(100); }, false},
    {"truncated inside the header", [](const std::string& good) { return good.substr(0, 16); },
     false},
    {"truncated to its first page", [](const std::string& good) { return good.substr(0, 4096); },
     false},
};

// GoogleTest finds this by its name and uses it in messages; without it the struct would be shown
// as raw bytes.
void PrintTo(const Damage& d, std::ostream* os) { *os << d.name; }

class StoreDamage : public ::testing::TestWithParam<Damage> {};

TEST_P(StoreDamage, TheFileIsMovedAsideAndAFreshStoreIsUsed) {
    const Damage& damage = GetParam();
    ScratchDir dir;
    const std::string path = dir.file("progress.db");
    {
        Store store;
        ASSERT_TRUE(store.open(path).ok);
        // Enough keys to fill more than one page, so cutting the file to 4096 bytes really loses
        // something.
        for (int i = 0; i < 200; ++i) store.setInt("key" + std::to_string(i), i);
    }
    // Read after the store above has closed, because only the main file is read here and it has to
    // contain the rows.
    const std::string good = readBytes(path);
    ASSERT_GT(good.size(), 4096u) << "the sample store should span several pages";
    const std::string bad = damage.apply(good);
    writeBytes(path, bad);
    if (damage.withSideFiles) {
        writeBytes(path + "-wal", "old wal bytes");
        writeBytes(path + "-shm", "old shm bytes");
    }

    // Created before the open, which is when the warning is logged.
    WarnCapture warnings;
    Store store;
    StoreOpenResult r = store.open(path);
    ASSERT_TRUE(r.ok) << r.message;
    ASSERT_TRUE(r.movedAside) << r.message;
    // The path is escaped first so that characters such as its dots match literally. The rest
    // accepts a date, a time and an optional number, as in progress.db.damaged-20240307-090503-1.
    EXPECT_TRUE(std::regex_match(r.movedTo, std::regex(std::regex_replace(
                                                path, std::regex(R"([.^$|()\[\]{}*+?\\])"),
                                                R"(\$&)") +
                                            R"(\.damaged-\d{8}-\d{6}(-\d+)?)")))
        << r.movedTo;
    EXPECT_NE(r.message.find(r.movedTo), std::string::npos) << r.message;
    EXPECT_NE(r.message.find(path), std::string::npos) << r.message;
    ASSERT_EQ(warnings.lines.size(), 1u);
    EXPECT_NE(warnings.lines[0].find(r.movedTo), std::string::npos) << warnings.lines[0];
    // rfind with position 0 can match only at the start, so this checks the prefix.
    EXPECT_EQ(warnings.lines[0].rfind("[warn] ", 0), 0u) << warnings.lines[0];

    EXPECT_EQ(readBytes(r.movedTo), bad) << "the moved file lost its bytes";
    if (damage.withSideFiles) {
        EXPECT_EQ(readBytes(r.movedTo + "-wal"), "old wal bytes");
        // The -shm file is SQLite's index of the WAL, rebuilt whenever it is opened: it moves
        // along, but its bytes are not progress.
        EXPECT_TRUE(std::filesystem::exists(r.movedTo + "-shm"));
    }

    // The fresh store starts empty, works and keeps what it is given.
    EXPECT_TRUE(store.entries().empty());
    store.setInt("UserCash", 500);
    ASSERT_TRUE(store.commitFrame());
    store.close();
    Store reopened;
    StoreOpenResult again = reopened.open(path);
    ASSERT_TRUE(again.ok) << again.message;
    // The replacement must be a sound file: opening it again finds no damage and leaves the
    // earlier moved copy as it was.
    EXPECT_FALSE(again.movedAside) << again.message;
    EXPECT_EQ(reopened.getInt("UserCash"), 500);
    EXPECT_EQ(readBytes(r.movedTo), bad);
}

INSTANTIATE_TEST_SUITE_P(Store, StoreDamage, ::testing::ValuesIn(kDamages),
                         [](const ::testing::TestParamInfo<Damage>& info) {
                             // GoogleTest allows no spaces in test names, so "zeroed header"
                             // becomes "zeroedheader". The cast is needed because isalnum is
                             // undefined for negative char values.
                             std::string name;
                             for (const char* c = info.param.name; *c; ++c)
                                 if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                             return name;
                         });

TEST(Store, TheDamagedNameTakesTheLocalTimeAndASuffixWhenTaken) {
    ScratchDir dir;
    const std::string path = dir.file("p.db");
    // tm counts years from 1900 and months from 0, so month 2 is March and appears as 03 in the
    // name.
    std::tm when{};
    when.tm_year = 2024 - 1900;
    when.tm_mon = 2;
    when.tm_mday = 7;
    when.tm_hour = 9;
    when.tm_min = 5;
    when.tm_sec = 3;
    // Lets mktime work out daylight saving for that date, so turning the result back into local
    // time gives 09:05:03 in the zone the test runs in.
    when.tm_isdst = -1;
    const std::time_t t = std::mktime(&when);
    const std::string base = path + ".damaged-20240307-090503";
    EXPECT_EQ(Store::damagedPathFor(path, t), base);
    writeBytes(base, "x");
    EXPECT_EQ(Store::damagedPathFor(path, t), base + "-1");
    // Only a side file of the "-1" name exists, and that is enough to rule the name out. Otherwise
    // moving a damaged store's -wal file there would run into this one.
    writeBytes(base + "-1-wal", "x");
    EXPECT_EQ(Store::damagedPathFor(path, t), base + "-2");
}

TEST(Store, WhenNoStoreCanBeOpenedPlayGoesOnInMemory) {
    ScratchDir dir;
    // An ordinary file stands where the parent folder would have to be, so the folder cannot be
    // created and the open fails with nothing damaged to move.
    writeBytes(dir.file("plain-file"), "not a folder");
    const std::string path = dir.file("plain-file/progress.db");
    WarnCapture warnings;
    Store store;
    StoreOpenResult r = store.open(path);
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.movedAside);
    EXPECT_NE(r.message.find(path), std::string::npos) << r.message;
    EXPECT_NE(r.message.find("plain-file"), std::string::npos) << r.message;
    EXPECT_EQ(warnings.lines.size(), 1u);

    store.setInt("UserCash", 500);
    EXPECT_EQ(store.getInt("UserCash"), 500);
    // Commit and sync report success with no file behind them, so the calling code needs no
    // special path for this state.
    EXPECT_TRUE(store.commitFrame());
    EXPECT_TRUE(store.syncToDisk());
    EXPECT_EQ(store.getInt("UserCash"), 500);
    EXPECT_EQ(readBytes(dir.file("plain-file")), "not a folder");
}

TEST(Store, AFolderAtThePathIsNotMovedAside) {
    ScratchDir dir;
    const std::string path = dir.file("progress.db");
    // A folder cannot be opened as a store, but it is not a damaged one either; moving it would
    // take its contents along.
    std::filesystem::create_directory(path);
    writeBytes(path + "/inside", "kept");
    Store store;
    StoreOpenResult r = store.open(path);
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.movedAside);
    EXPECT_NE(r.message.find(path), std::string::npos) << r.message;
    EXPECT_EQ(readBytes(path + "/inside"), "kept");
}

// Another program holds the save's write lock (here a second connection, on a thread, that
// lets go after half a second). A frame's commit must not wait for it: it returns at once,
// while the lock is still held, keeping the change in memory with one warning; once the lock is
// free the next commit saves everything held back.
TEST(Store, AFrameCommitNeverWaitsForALockHeldElsewhere) {
    ScratchDir dir;
    const std::string path = dir.file("progress.db");
    Store store;
    ASSERT_TRUE(store.open(path).ok);
    store.setInt("UserCash", 1);
    // Saves a first value while nobody holds the lock, so the later failure can come only from the
    // lock.
    ASSERT_TRUE(store.commitFrame());

    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
    // BEGIN IMMEDIATE takes the write lock straight away; a plain BEGIN would wait for the first
    // write and hold nothing yet.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    std::atomic<bool> released{false};
    std::thread holder([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
        // Set only after the COMMIT has returned, so reading false means the other connection had
        // not yet finished letting go.
        released = true;
    });

    WarnCapture warnings;
    store.setInt("UserCash", 2);
    const bool committed = store.commitFrame();
    // Read directly after the commit, before any check, so it tells whether the call came back
    // ahead of the release.
    const bool stillHeld = !released.load();
    EXPECT_FALSE(committed) << "the commit waited for the lock";
    EXPECT_TRUE(stillHeld) << "the commit returned only once the lock was let go";
    EXPECT_EQ(store.pendingCount(), 1u);
    EXPECT_EQ(store.getInt("UserCash"), 2);
    // Further frames under the lock pile up changes but must add no warnings. Their results are
    // not checked, because the lock may be released partway through the loop.
    for (int frame = 0; frame < 5 && !released; ++frame) {
        store.setInt("frame", frame);
        store.commitFrame();
    }
    // The thread uses `other`, so it must finish before the connection is closed. After the join
    // the lock is certainly free for the commit below.
    holder.join();
    sqlite3_close(other);

    EXPECT_TRUE(store.commitFrame());
    EXPECT_EQ(store.pendingCount(), 0u);
    // Still one warning after every refused frame, not one for each.
    ASSERT_EQ(warnings.lines.size(), 1u);
    EXPECT_NE(warnings.lines[0].find("is in use by another program"), std::string::npos)
        << warnings.lines[0];
    store.close();
    Store reopened;
    ASSERT_TRUE(reopened.open(path).ok);
    EXPECT_EQ(reopened.getInt("UserCash"), 2);
}

// A child process writes "a" and "b" (both = frame number) every frame and is killed at some
// moment; the file must then open cleanly with both keys equal and no finished frame lost.
TEST(Store, AKilledProcessLosesNoCommittedFrameAndLeavesNoDamage) {
    ScratchDir dir;
    const std::string path = dir.file("progress.db");
    // A shared anonymous mapping stays common to both processes after fork, while ordinary memory
    // would be copied. The counter therefore outlives the killed child and tells the parent how
    // far it got.
    auto* committed = static_cast<std::atomic<std::int32_t>*>(
        mmap(nullptr, sizeof(std::atomic<std::int32_t>), PROT_READ | PROT_WRITE,
             MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(committed, MAP_FAILED);

    // The rounds share one file. Each child goes on from the value it finds, so every round must
    // end above the one before.
    std::int32_t previous = 0;
    for (int delayMs : {30, 90, 160, 240, 370}) {
        SCOPED_TRACE("killed " + std::to_string(delayMs) + " ms after the first commit");
        // Reset before the fork, so the parent waits for a commit by this child and not for a
        // number left from the last round.
        committed->store(-1);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            Store store;
            StoreOpenResult r = store.open(path);
            // _exit skips the exit handlers and buffered output copied from the test process. Its
            // code tells which step failed: 3 for the open, 4 for a commit, 5 for a sync.
            if (!r.ok || r.movedAside) _exit(3);
            std::int32_t i = store.getInt("a");
            for (;;) {
                ++i;
                store.setInt("a", i);
                store.setInt("b", i);
                if (!store.commitFrame()) _exit(4);
                // Recorded only after the commit has succeeded, so the counter never runs ahead of
                // the file. It can lag by one if the kill falls between these two steps.
                committed->store(i);
                // Syncs now and then, so that a kill may also land near or during one.
                if (i % 50 == 0 && !store.syncToDisk()) _exit(5);
            }
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // Waits for this child's first new commit, so the delay is counted from real writing and
        // not from process start. If the deadline passes, the progress check below reports it.
        while (committed->load() <= previous && std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            // With WNOHANG, 0 means the child is still running; anything else means it stopped
            // before it was killed, or that the wait failed.
            ASSERT_EQ(waitpid(child, &status, WNOHANG), 0)
                << "the writer stopped by itself with exit code " << WEXITSTATUS(status);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        // SIGKILL cannot be caught, so no destructor runs and nothing pending is saved on the way
        // out.
        ASSERT_EQ(kill(child, SIGKILL), 0);
        int status = 0;
        // Waits until the child is gone, so it can neither write nor hold a lock when the file is
        // opened below.
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "the writer ended on its own, status " << status;
        const std::int32_t lastCommitted = committed->load();
        ASSERT_GT(lastCommitted, previous) << "the writer made no progress";

        // Closed again at the end of each round, so the next fork does not carry an open SQLite
        // connection into the child.
        Store store;
        StoreOpenResult r = store.open(path);
        ASSERT_TRUE(r.ok) << r.message;
        EXPECT_FALSE(r.movedAside) << r.message;
        EXPECT_TRUE(r.message.empty()) << r.message;
        // The two defaults differ, so a file missing both keys fails the comparison instead of
        // looking equal.
        const std::int32_t a = store.getInt("a", -1);
        EXPECT_EQ(a, store.getInt("b", -2));
        EXPECT_GT(a, previous);
        // The frame being written when the kill came may or may not have made it.
        EXPECT_GE(a, lastCommitted) << "a committed frame was lost";
        // With a last recorded frame of 120 the file may hold 120 or 121: the child can have
        // committed one more frame without recording it, but never two.
        EXPECT_LE(a, lastCommitted + 1);
        previous = a;
    }
    munmap(committed, sizeof(std::atomic<std::int32_t>));
}

}  // namespace
}  // namespace td
