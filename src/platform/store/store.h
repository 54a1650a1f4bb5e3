// Saved progress: integer and float values under string keys, kept in one SQLite file.
//
// Contract:
// - A write is visible to every later read at once (values live in memory).
// - Writes reach the file by the end of the frame: the frame loop calls commitFrame(), which
//   writes everything changed since the last commit in one transaction (WAL journal,
//   synchronous NORMAL). A process killed at any moment loses no write of a committed frame
//   and never leaves a damaged file.
// - syncToDisk() (at scene loads, when the app goes to the background, at quit) commits and
//   checkpoints the WAL with a full sync, so that a power loss costs at most the frames since.
// - A damaged file (SQLite says it is not a database or is corrupt, or its quick check fails)
//   is moved aside next to itself with a time stamp ("PATH.damaged-YYYYMMDD-HHMMSS"),
//   reported, and a fresh store is used; progress is never silently deleted.
// - A healthy file that cannot be written (a full disk, a read-only file, one the user may not
//   read, another program's database) is not damage: it is reported with its cause, play goes
//   on in memory from the values that can be read, and the file stays as it is, untouched.
// - A frame's commit never waits for a lock another process holds: the changes stay in memory
//   and are tried again at the next commit (one warning; a full sync once it succeeds). Only the
//   last commit, at close, waits a little for the lock.
// - A value written equal to what the key already holds is not written again.
#pragma once

#include <cstdint>
#include <ctime>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace td {

using StoreValue = std::variant<std::int32_t, float>;

struct StoreOpenResult {
    bool ok = false;            // false only when no store could be had at all
    bool movedAside = false;    // the old file was damaged and moved aside
    std::string movedTo;        // where it went
    bool kept = false;          // the file is left as it is and nothing will be saved to it;
                                // reads give what could be read from it
    bool foreign = false;       // the file is not a twindays save (another program's database)
    std::string message;        // what happened; empty when all was well. open() has already
                                // written it to the log as a warning.
};

class Store {
public:
    Store();
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    // Opens (creating it and its folder if needed) the store at path; ":memory:" keeps it in
    // memory only. When not even a fresh store can be opened, ok is false and the store works
    // in memory alone: reads and writes work, commits do nothing, nothing is saved.
    StoreOpenResult open(const std::string& path);
    // Commits, syncs and closes; reads give the defaults afterwards. Safe to call twice.
    void close();
    bool isOpen() const;
    const std::string& path() const { return m_path; }

    // Reads; a key never written, or holding the other type, gives the default.
    std::int32_t getInt(std::string_view key, std::int32_t fallback = 0) const;
    float getFloat(std::string_view key, float fallback = 0.0f) const;
    bool has(std::string_view key) const;
    std::optional<StoreValue> find(std::string_view key) const;

    void setInt(std::string_view key, std::int32_t value);
    // A NaN is refused and logged: SQLite cannot keep it, and it would block every commit.
    void setFloat(std::string_view key, float value);

    // Every key in key order (for `twindays prefs list`).
    std::vector<std::pair<std::string, StoreValue>> entries() const;
    // Deletes every key (for `twindays prefs reset`); committed at once.
    bool reset(std::string& error);

    // End of frame: one transaction for everything written since the last commit.
    // Returns false when the write failed; the values stay pending for the next try. The first
    // failure of a run of failures is logged, not every frame's.
    bool commitFrame();
    // Commit, then checkpoint the WAL with a full sync.
    bool syncToDisk();
    // Number of keys written but not yet committed.
    std::size_t pendingCount() const { return m_dirty.size(); }
    // The file was healthy but cannot be written: values live in memory only (see open()).
    bool keptInMemory() const { return m_kept; }
    // How long the last commit, at close, waits for a lock another process holds.
    static constexpr int kCloseWaitMs = 1000;

    // Where a damaged file at path is moved: "PATH.damaged-YYYYMMDD-HHMMSS" for the local time
    // `when`, with "-1", "-2", ... added while that name (or its -wal or -shm file) is taken.
    static std::string damagedPathFor(const std::string& path, std::time_t when);

private:
    enum class Attempt { Ok, Damaged, Kept, Foreign, Failed };
    Attempt openFile(const std::string& path, std::string& error);
    // Reads the values of a file that cannot be opened for writing; false when not even that
    // works (the values then stay empty). Sets damaged when what it read shows damage.
    bool readOnlyLoad(const std::string& path, bool& damaged, std::string& error);
    int loadAll(std::string& error);
    bool writeDirty(std::string& error, int& code);
    // Checkpoints the WAL into the file with a full sync.
    bool checkpoint();
    void closeDb();
    void set(std::string_view key, StoreValue value);

    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_begin = nullptr;
    sqlite3_stmt* m_commit = nullptr;
    sqlite3_stmt* m_rollback = nullptr;
    sqlite3_stmt* m_upsert = nullptr;
    sqlite3_stmt* m_deleteAll = nullptr;
    bool m_commitFailing = false;  // the last commit failed (logged once, not every frame)
    bool m_syncOwed = false;       // a commit was held back: sync to the disk once one succeeds
    bool m_syncFailing = false;    // the last sync failed (logged once)
    bool m_kept = false;           // see keptInMemory()
    std::string m_path;
    std::map<std::string, StoreValue, std::less<>> m_values;
    std::map<std::string, StoreValue, std::less<>> m_dirty;
};

}  // namespace td
