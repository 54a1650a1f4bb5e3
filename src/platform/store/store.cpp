// Saved progress in one SQLite file.
//
// The file holds one table:
//
//   prefs(key TEXT PRIMARY KEY, value NOT NULL CHECK (typeof(value) IN ('integer', 'real')))
//
// The value column is declared without a type, so it has no type affinity and SQLite keeps each
// value as it was bound: an int32 is stored as INTEGER, a float as REAL (as a double, which holds
// every float exactly), and typeof(value) tells the two apart on reading. A float 3.0 stays REAL.
//
// Every value is loaded into memory at open; writes change memory and a dirty map, and
// commitFrame() writes the dirty map in one transaction through statements prepared at open.
// The journal is WAL with synchronous NORMAL: a commit survives the process being killed, and a
// checkpoint (syncToDisk) syncs the WAL and then the database file, so it also survives a power
// loss.
#include "platform/store/store.h"

#include <sqlite3.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <system_error>
#include <vector>

#include "platform/base/log.h"

namespace td {
namespace {

namespace fs = std::filesystem;

constexpr int kBusyTimeoutMs = 1000;
constexpr const char* kMemoryPath = ":memory:";

bool isMemoryPath(const std::string& path) { return path == kMemoryPath; }

// SQLite's codes for a file that is not a store or whose pages are damaged.
bool isDamageCode(int rc) {
    rc &= 0xff;
    return rc == SQLITE_NOTADB || rc == SQLITE_CORRUPT;
}

// Codes of a lock that another process holds: the frame's commit does not wait for it.
bool isBusyCode(int rc) {
    rc &= 0xff;
    return rc == SQLITE_BUSY || rc == SQLITE_LOCKED;
}

// Runs a statement that returns at most one text row (the pragmas).
int queryOne(sqlite3* db, const char* sql, std::string* text) {
    sqlite3_stmt* stmt = nullptr;
    int code = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    if (code != SQLITE_OK) return code;
    code = sqlite3_step(stmt);
    if (code == SQLITE_ROW) {
        if (text) {
            const unsigned char* t = sqlite3_column_text(stmt, 0);
            *text = t ? reinterpret_cast<const char*>(t) : "";
        }
        code = SQLITE_OK;
    } else if (code == SQLITE_DONE) {
        code = SQLITE_OK;
    }
    sqlite3_finalize(stmt);
    return code;
}

// Whether the database is a twindays save: no table at all (a new file), or the one table
// "prefs" with the columns key and value. Fills what with the first thing that is not ours.
int checkOurs(sqlite3* db, std::string& what, bool* hasPrefsTable = nullptr) {
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, "SELECT type, name FROM sqlite_master WHERE type IN "
                                    "('table', 'view', 'trigger') ORDER BY name",
                                -1, &stmt, nullptr);
    if (rc != SQLITE_OK) return rc;
    bool hasPrefs = false;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        std::string type = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        const unsigned char* n = sqlite3_column_text(stmt, 1);
        std::string name = n ? reinterpret_cast<const char*>(n) : "";
        if (type == "table" && name == "prefs")
            hasPrefs = true;
        else if (what.empty())
            what = fmt::format("it holds the {} '{}'", type, name);
    }
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE) return rc;
    if (hasPrefsTable) *hasPrefsTable = hasPrefs;
    if (!what.empty() || !hasPrefs) return SQLITE_OK;
    rc = sqlite3_prepare_v2(db, "SELECT name FROM pragma_table_info('prefs') ORDER BY cid", -1,
                            &stmt, nullptr);
    if (rc != SQLITE_OK) return rc;
    std::vector<std::string> columns;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        const unsigned char* c = sqlite3_column_text(stmt, 0);
        columns.emplace_back(c ? reinterpret_cast<const char*>(c) : "");
    }
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE) return rc;
    if (columns != std::vector<std::string>{"key", "value"}) {
        std::string list;
        for (const std::string& c : columns) list += (list.empty() ? "" : ", ") + c;
        what = fmt::format("its table 'prefs' has the columns ({}), not (key, value)", list);
    }
    return SQLITE_OK;
}

bool sameValue(const StoreValue& a, const StoreValue& b) {
    if (a.index() != b.index()) return false;
    if (const auto* i = std::get_if<std::int32_t>(&a)) return *i == std::get<std::int32_t>(b);
    // Floats compare by their bits, so that 0.0 and -0.0 are different values.
    float fa = std::get<float>(a), fb = std::get<float>(b);
    return std::memcmp(&fa, &fb, sizeof fa) == 0;
}

std::string errorText(sqlite3* db, int rc) {
    if (db) return sqlite3_errmsg(db);
    return sqlite3_errstr(rc);
}

bool pathTaken(const std::string& p) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(p, ec));
}

}  // namespace

Store::Store() = default;

Store::~Store() { close(); }

bool Store::isOpen() const { return m_db != nullptr; }

std::string Store::damagedPathFor(const std::string& path, std::time_t when) {
    std::tm local{};
    localtime_r(&when, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    const std::string base = path + ".damaged-" + stamp;
    std::string candidate = base;
    for (int n = 1;; ++n) {
        if (!pathTaken(candidate) && !pathTaken(candidate + "-wal") &&
            !pathTaken(candidate + "-shm"))
            return candidate;
        candidate = base + "-" + std::to_string(n);
    }
}

namespace {

// Moves path and its -wal and -shm files to dest (keeping SQLite's naming, so that the moved
// file opens together with its WAL). The side files go first: a fresh store must never pick up
// the old WAL. On failure everything already moved is put back.
bool moveAside(const std::string& path, const std::string& dest, std::string& error) {
    std::vector<std::pair<std::string, std::string>> moved;
    for (const char* suffix : {"-wal", "-shm", ""}) {
        std::string from = path + suffix;
        std::string to = dest + suffix;
        if (*suffix && !pathTaken(from)) continue;
        std::error_code ec;
        fs::rename(from, to, ec);
        if (ec) {
            error = fmt::format("cannot move {} to {}: {}", from, to, ec.message());
            for (auto it = moved.rbegin(); it != moved.rend(); ++it) {
                std::error_code back;
                fs::rename(it->second, it->first, back);
            }
            return false;
        }
        moved.emplace_back(from, to);
    }
    return true;
}

}  // namespace

StoreOpenResult Store::open(const std::string& path) {
    close();
    m_path = path;
    m_commitFailing = false;
    StoreOpenResult result;

    auto fail = [&](const std::string& reason) {
        result.ok = false;
        result.message = fmt::format(
            "cannot open the saved progress at {}: {}; progress of this run will not be saved",
            path, reason);
        Log::warn(result.message);
        return result;
    };

    if (!isMemoryPath(path)) {
        if (path.empty()) return fail("the path is empty");
        fs::path parent = fs::path(path).parent_path();
        if (!parent.empty()) {
            std::error_code ec;
            fs::create_directories(parent, ec);
            if (ec) return fail(fmt::format("cannot create the folder {}: {}", parent.string(),
                                            ec.message()));
        }
        std::error_code ec;
        if (fs::is_directory(path, ec)) return fail("it is a folder, not a file");
    }

    std::string error;
    Attempt attempt = openFile(path, error);
    if (attempt == Attempt::Ok) {
        result.ok = true;
        return result;
    }
    if (attempt == Attempt::Failed || isMemoryPath(path)) return fail(error);
    if (attempt == Attempt::Foreign) {
        result.ok = true;
        result.kept = true;
        result.foreign = true;
        m_kept = true;
        result.message = fmt::format(
            "{} is not a twindays save ({}); it is left as it was, play goes on from empty "
            "progress in memory, and nothing of this run will be saved",
            path, error);
        Log::warn(result.message);
        return result;
    }
    if (attempt == Attempt::Kept) {
        // A healthy file that cannot be written: read what it holds and leave it alone.
        bool damaged = false;
        std::string readError;
        bool read = readOnlyLoad(path, damaged, readError);
        if (!damaged) {
            result.ok = true;
            result.kept = true;
            m_kept = true;
            result.message = fmt::format(
                "the saved progress at {} cannot be written ({}); play goes on in memory from {}, "
                "nothing of this run will be saved, and the file is left as it is",
                path, error,
                read ? fmt::format("the {} {} it holds", m_values.size(),
                                   m_values.size() == 1 ? "value" : "values")
                     : fmt::format("empty progress, as it cannot be read either ({})", readError));
            Log::warn(result.message);
            return result;
        }
        error = readError;
    }

    // Damaged or unreadable: keep it next to itself and go on from a fresh store.
    const std::string reason = error;
    const std::string dest =
        damagedPathFor(path, std::chrono::system_clock::to_time_t(std::chrono::system_clock::now()));
    std::string moveError;
    if (!moveAside(path, dest, moveError))
        return fail(fmt::format("it cannot be read ({}) and {}", reason, moveError));
    result.movedAside = true;
    result.movedTo = dest;

    attempt = openFile(path, error);
    if (attempt != Attempt::Ok) {
        result.ok = false;
        result.message = fmt::format(
            "the saved progress at {} could not be read ({}); it was moved to {}, and a fresh "
            "store cannot be opened either: {}; progress of this run will not be saved",
            path, reason, dest, error);
        Log::warn(result.message);
        return result;
    }
    result.ok = true;
    result.message = fmt::format(
        "the saved progress at {} could not be read ({}); it was moved to {} and play goes on "
        "from a fresh store",
        path, reason, dest);
    Log::warn(result.message);
    return result;
}

Store::Attempt Store::openFile(const std::string& path, std::string& error) {
    const bool memory = isMemoryPath(path);
    std::error_code ec;
    const bool existed = !memory && fs::is_regular_file(path, ec);

    int rc = sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                             nullptr);
    // Only what SQLite calls damage is damage. A file that was there and fails for another
    // reason (no room for its -shm file, read-only, not ours to read, locked) is healthy as far
    // as anyone knows: it is kept, and only a new file that cannot be made is a failure.
    auto failWith = [&](int code, std::string text) {
        error = std::move(text);
        closeDb();
        if (isDamageCode(code)) return Attempt::Damaged;
        if (existed) return Attempt::Kept;
        return Attempt::Failed;
    };
    // SQLite's text, with the system's reason where it has one ("unable to open database
    // file: Permission denied").
    auto failRc = [&](int code) {
        std::string text = errorText(m_db, code);
        if (int sys = m_db ? sqlite3_system_errno(m_db) : 0; sys != 0)
            text += fmt::format(": {}", std::strerror(sys));
        return failWith(code, std::move(text));
    };
    if (rc != SQLITE_OK) return failRc(rc);
    sqlite3_busy_timeout(m_db, kBusyTimeoutMs);
    // Until the file has passed its checks, closing must not checkpoint: that would copy the
    // WAL into a damaged file and delete the WAL, so the file moved aside would not hold what
    // was found.
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);

    if (existed) {
        // Another program's database is left exactly as it is: checked before anything is
        // switched or created in it.
        std::string notOurs;
        rc = checkOurs(m_db, notOurs);
        if (rc != SQLITE_OK) return failRc(rc);
        if (!notOurs.empty()) {
            error = notOurs;
            closeDb();
            return Attempt::Foreign;
        }
        if (sqlite3_db_readonly(m_db, "main") == 1)
            return failWith(SQLITE_READONLY, "the file is read-only");
    }

    if (!memory) {
        std::string mode;
        rc = queryOne(m_db, "PRAGMA journal_mode=WAL", &mode);
        if (rc != SQLITE_OK) return failRc(rc);
        if (mode != "wal")
            return failWith(SQLITE_ERROR,
                            fmt::format("cannot switch the journal to WAL (it stays {})", mode));
        rc = queryOne(m_db, "PRAGMA synchronous=NORMAL", nullptr);
        if (rc != SQLITE_OK) return failRc(rc);
    }

    std::string check;
    rc = queryOne(m_db, "PRAGMA quick_check", &check);
    if (rc != SQLITE_OK) return failRc(rc);
    if (check != "ok")
        return failWith(SQLITE_CORRUPT, fmt::format("the quick check failed: {}", check));

    rc = queryOne(m_db,
                  "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, value NOT NULL "
                  "CHECK (typeof(value) IN ('integer', 'real'))) WITHOUT ROWID",
                  nullptr);
    if (rc != SQLITE_OK) return failRc(rc);

    struct Prepared {
        sqlite3_stmt** stmt;
        const char* sql;
    };
    const Prepared statements[] = {
        {&m_begin, "BEGIN IMMEDIATE"},
        {&m_commit, "COMMIT"},
        {&m_rollback, "ROLLBACK"},
        {&m_upsert,
         "INSERT INTO prefs (key, value) VALUES (?1, ?2) "
         "ON CONFLICT (key) DO UPDATE SET value = excluded.value"},
        {&m_deleteAll, "DELETE FROM prefs"},
    };
    for (const Prepared& p : statements) {
        rc = sqlite3_prepare_v3(m_db, p.sql, -1, SQLITE_PREPARE_PERSISTENT, p.stmt, nullptr);
        if (rc != SQLITE_OK) return failRc(rc);
    }

    rc = loadAll(error);
    if (rc != SQLITE_OK) return failWith(rc, error);
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    // From here on a frame's commit never waits for another process's lock.
    sqlite3_busy_timeout(m_db, 0);
    return Attempt::Ok;
}

bool Store::readOnlyLoad(const std::string& path, bool& damaged, std::string& error) {
    damaged = false;
    // Read-only first (it sees a WAL's last commits); then as an unchanging file, which needs
    // neither locks nor a -shm file (a full disk) but sees only what was checkpointed.
    const std::string uri = "file:" + path;
    for (const char* how : {"", "?immutable=1"}) {
        closeDb();
        std::string name = uri;
        for (std::size_t i = 0; i < name.size(); ++i)
            if (name[i] == '?' || name[i] == '#' || name[i] == '%') {
                name.replace(i, 1, fmt::format("%{:02X}", static_cast<unsigned char>(name[i])));
                i += 2;
            }
        name += how;
        int rc = sqlite3_open_v2(name.c_str(), &m_db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI,
                                 nullptr);
        std::string notOurs;
        bool hasPrefs = false;
        if (rc == SQLITE_OK) {
            sqlite3_db_config(m_db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
            rc = checkOurs(m_db, notOurs, &hasPrefs);
        }
        if (rc == SQLITE_OK && notOurs.empty()) {
            std::string check;
            rc = queryOne(m_db, "PRAGMA quick_check", &check);
            if (rc == SQLITE_OK && check != "ok") {
                damaged = true;
                error = fmt::format("the quick check failed: {}", check);
                closeDb();
                return false;
            }
        }
        if (rc == SQLITE_OK && notOurs.empty() && hasPrefs) rc = loadAll(error);
        if (rc == SQLITE_OK) {
            closeDb();
            return true;
        }
        error = errorText(m_db, rc);
        if (isDamageCode(rc)) {
            damaged = true;
            closeDb();
            return false;
        }
    }
    closeDb();
    m_values.clear();
    return false;
}

int Store::loadAll(std::string& error) {
    m_values.clear();
    m_dirty.clear();
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(m_db, "SELECT key, value FROM prefs", -1, &stmt, nullptr);
    if (rc != SQLITE_OK) {
        error = errorText(m_db, rc);
        return rc;
    }
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        const char* k = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        std::string key(k ? k : "", static_cast<std::size_t>(sqlite3_column_bytes(stmt, 0)));
        switch (sqlite3_column_type(stmt, 1)) {
            case SQLITE_INTEGER: {
                sqlite3_int64 v = sqlite3_column_int64(stmt, 1);
                if (v < std::numeric_limits<std::int32_t>::min() ||
                    v > std::numeric_limits<std::int32_t>::max()) {
                    Log::warnf("saved progress {}: key \"{}\" holds {}, outside the int32 range; "
                               "ignored",
                               m_path, key, v);
                    break;
                }
                m_values.emplace(std::move(key), static_cast<std::int32_t>(v));
                break;
            }
            case SQLITE_FLOAT:
                m_values.emplace(std::move(key),
                                 static_cast<float>(sqlite3_column_double(stmt, 1)));
                break;
            default:
                // Only another program can have put it there (the table's check forbids it).
                Log::warnf("saved progress {}: key \"{}\" holds neither an integer nor a float; "
                           "ignored",
                           m_path, key);
                break;
        }
    }
    if (rc != SQLITE_DONE) {
        error = errorText(m_db, rc);
        sqlite3_finalize(stmt);
        m_values.clear();
        return rc;
    }
    sqlite3_finalize(stmt);
    return SQLITE_OK;
}

void Store::closeDb() {
    for (sqlite3_stmt** s : {&m_begin, &m_commit, &m_rollback, &m_upsert, &m_deleteAll}) {
        sqlite3_finalize(*s);
        *s = nullptr;
    }
    if (m_db) sqlite3_close(m_db);
    m_db = nullptr;
}

void Store::close() {
    if (m_db) {
        // The last commit waits a little for a lock another process holds, and says what it
        // could not save.
        sqlite3_busy_timeout(m_db, kCloseWaitMs);
        syncToDisk();
        if (!m_dirty.empty())
            Log::warnf("{} {} of this run could not be saved to {}", m_dirty.size(),
                       m_dirty.size() == 1 ? "change" : "changes", m_path);
        closeDb();
    }
    m_values.clear();
    m_dirty.clear();
    m_commitFailing = false;
    m_syncOwed = false;
    m_syncFailing = false;
    m_kept = false;
}

std::int32_t Store::getInt(std::string_view key, std::int32_t fallback) const {
    auto it = m_values.find(key);
    if (it == m_values.end()) return fallback;
    if (const auto* v = std::get_if<std::int32_t>(&it->second)) return *v;
    return fallback;
}

float Store::getFloat(std::string_view key, float fallback) const {
    auto it = m_values.find(key);
    if (it == m_values.end()) return fallback;
    if (const auto* v = std::get_if<float>(&it->second)) return *v;
    return fallback;
}

bool Store::has(std::string_view key) const { return m_values.find(key) != m_values.end(); }

std::optional<StoreValue> Store::find(std::string_view key) const {
    auto it = m_values.find(key);
    if (it == m_values.end()) return std::nullopt;
    return it->second;
}

void Store::setInt(std::string_view key, std::int32_t value) { set(key, value); }

void Store::setFloat(std::string_view key, float value) {
    // SQLite stores NaN as NULL, which the table refuses: one NaN would make every later
    // commit fail and hold back all other writes.
    if (std::isnan(value)) {
        Log::warnf("saved progress: NaN written to key \"{}\"; not saved", key);
        return;
    }
    set(key, value);
}

void Store::set(std::string_view key, StoreValue value) {
    auto it = m_values.find(key);
    if (it != m_values.end()) {
        if (sameValue(it->second, value)) return;
        it->second = value;
    } else {
        m_values.emplace(std::string(key), value);
    }
    auto d = m_dirty.find(key);
    if (d != m_dirty.end())
        d->second = value;
    else
        m_dirty.emplace(std::string(key), value);
}

std::vector<std::pair<std::string, StoreValue>> Store::entries() const {
    return {m_values.begin(), m_values.end()};
}

bool Store::writeDirty(std::string& error, int& code) {
    auto stepOnce = [&](sqlite3_stmt* stmt) {
        int rc = sqlite3_step(stmt);
        if (rc != SQLITE_DONE && rc != SQLITE_ROW) {
            error = errorText(m_db, rc);
            code = rc;
        }
        sqlite3_reset(stmt);
        return rc == SQLITE_DONE || rc == SQLITE_ROW;
    };
    auto rollback = [&] {
        if (!sqlite3_get_autocommit(m_db)) {
            sqlite3_step(m_rollback);
            sqlite3_reset(m_rollback);
        }
        return false;
    };

    if (!stepOnce(m_begin)) return rollback();
    for (const auto& [key, value] : m_dirty) {
        sqlite3_bind_text(m_upsert, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        if (const auto* i = std::get_if<std::int32_t>(&value))
            sqlite3_bind_int(m_upsert, 2, *i);
        else
            sqlite3_bind_double(m_upsert, 2, static_cast<double>(std::get<float>(value)));
        bool ok = stepOnce(m_upsert);
        sqlite3_clear_bindings(m_upsert);
        if (!ok) return rollback();
    }
    if (!stepOnce(m_commit)) return rollback();
    return true;
}

bool Store::commitFrame() {
    if (m_dirty.empty()) return true;
    if (!m_db) {
        // No file could be opened: the values live in memory only.
        m_dirty.clear();
        return true;
    }
    std::string error;
    int code = SQLITE_OK;
    if (!writeDirty(error, code)) {
        if (!m_commitFailing) {
            if (isBusyCode(code))
                Log::warnf("the saved progress at {} is in use by another program ({}); changes "
                           "are kept in memory and saved once it is free",
                           m_path, error);
            else
                Log::warnf("cannot save progress to {}: {}; will retry at the next frame", m_path,
                           error);
        }
        m_commitFailing = true;
        m_syncOwed = true;
        return false;
    }
    m_dirty.clear();
    if (m_commitFailing) {
        Log::info(fmt::format("saving progress to {} works again", m_path));
        m_commitFailing = false;
        // What was held back reaches the disk itself now, not only the WAL.
        if (m_syncOwed && checkpoint()) m_syncOwed = false;
    }
    return true;
}

bool Store::checkpoint() {
    if (!m_db || isMemoryPath(m_path)) return true;
    int logFrames = 0, checkpointed = 0;
    int rc = sqlite3_wal_checkpoint_v2(m_db, "main", SQLITE_CHECKPOINT_FULL, &logFrames,
                                       &checkpointed);
    if (rc != SQLITE_OK) {
        // Once for a run of failures (another program holding the file may hold it a while).
        if (!m_syncFailing)
            Log::warnf("cannot sync the saved progress {} to the disk: {}", m_path,
                       errorText(m_db, rc));
        m_syncFailing = true;
        return false;
    }
    m_syncFailing = false;
    return true;
}

bool Store::syncToDisk() {
    bool ok = commitFrame();
    if (!m_db || isMemoryPath(m_path)) return ok;
    // While another program holds the lock the sync waits for the next one.
    if (!ok && m_commitFailing) return false;
    if (!checkpoint()) return false;
    m_syncOwed = false;
    return ok;
}

bool Store::reset(std::string& error) {
    if (!m_db) {
        m_values.clear();
        m_dirty.clear();
        return true;
    }
    auto stepOnce = [&](sqlite3_stmt* stmt) {
        int rc = sqlite3_step(stmt);
        if (rc != SQLITE_DONE) error = fmt::format("{}: {}", m_path, errorText(m_db, rc));
        sqlite3_reset(stmt);
        return rc == SQLITE_DONE;
    };
    bool ok = stepOnce(m_begin) && stepOnce(m_deleteAll) && stepOnce(m_commit);
    if (!ok) {
        if (!sqlite3_get_autocommit(m_db)) {
            sqlite3_step(m_rollback);
            sqlite3_reset(m_rollback);
        }
        return false;
    }
    m_values.clear();
    m_dirty.clear();
    return true;
}

}  // namespace td
