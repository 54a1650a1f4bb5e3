// Saved-progress write costs: what the game sees of one write (the memory write plus the frame's
// commit), the memory write alone, and a sync to the disk for information. Then the frame's
// commit while another process holds the save's write lock, against the same commit with the
// lock free, taken in turns: the commit must not wait for the lock (it used to wait the whole
// busy timeout, a second a frame).
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>

#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench.h"
#include "platform/store/store.h"

TD_BENCH("store write") {
    namespace fs = std::filesystem;
    const fs::path dir =
        fs::temp_directory_path() / ("twindays-store-bench-" + std::to_string(getpid()));
    std::error_code ec;
    fs::remove_all(dir, ec);
    // Another process: it takes the save's write lock when told to ('l'), lets it go on 'u',
    // and answers each with a byte once done. It is made before this process opens the save,
    // so that it shares none of SQLite's state about the file.
    int toChild[2], fromChild[2];
    if (::pipe(toChild) != 0 || ::pipe(fromChild) != 0) return;
    const std::string path = (dir / "progress.db").string();
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(toChild[1]);
        ::close(fromChild[0]);
        sqlite3* other = nullptr;
        char c;
        while (::read(toChild[0], &c, 1) == 1) {
            if (!other) {
                if (sqlite3_open(path.c_str(), &other) != SQLITE_OK) ::_exit(1);
                sqlite3_busy_timeout(other, 5000);
            }
            const char* sql = c == 'l' ? "BEGIN IMMEDIATE" : "COMMIT";
            char answer = sqlite3_exec(other, sql, nullptr, nullptr, nullptr) == SQLITE_OK ? 'y' : 'n';
            if (::write(fromChild[1], &answer, 1) != 1) break;
        }
        sqlite3_close(other);
        ::_exit(0);
    }
    ::close(toChild[0]);
    ::close(fromChild[1]);
    // The measurements, in a function of their own so that the other process is ended however
    // they end.
    [&] {
        td::Store store;
        if (!store.open(path).ok) return;
        // A store of the game's size.
        for (const char* key : {"UserCash", "CurrentLevel", "totalLevels", "SelectedBus",
                                "Bus2Status", "Bus3Status", "Bus4Status", "ShowRateDialog"})
            store.setInt(key, 1);
        store.syncToDisk();

        std::int32_t cash = 0;
        const double write = td::bench::medianSeconds(
            [&] {
                store.setInt("UserCash", ++cash);
                store.commitFrame();
            },
            2001, 20);
        report.add({"store write (memory write + frame commit)", write * 1e3, "ms", "< 0.2 ms"});

        const double memoryOnly =
            td::bench::medianSeconds([&] { store.setInt("UserCash", ++cash); }, 2001, 20);
        store.commitFrame();
        report.add({"store memory write alone", memoryOnly * 1e6, "us", ""});

        const double sync = td::bench::medianSeconds(
            [&] {
                store.setInt("UserCash", ++cash);
                store.syncToDisk();
            },
            201, 5);
        report.add({"store write + syncToDisk (fsync'd checkpoint)", sync * 1e3, "ms", ""});

        auto tell = [&](char c) {
            char answer = 'n';
            return ::write(toChild[1], &c, 1) == 1 && ::read(fromChild[0], &answer, 1) == 1 &&
                   answer == 'y';
        };
        auto frameCommit = [&] {
            store.setInt("UserCash", ++cash);
            store.commitFrame();
        };
        // In turns: a block of frames with the lock free, then a block with it held.
        std::vector<double> freeMs, heldMs;
        bool locked = true;
        for (int round = 0; round < 10 && locked; ++round) {
            store.syncToDisk();
            freeMs.push_back(td::bench::medianSeconds(frameCommit, 101, 5) * 1e3);
            locked = tell('l');
            if (!locked) break;
            heldMs.push_back(td::bench::medianSeconds(frameCommit, 101, 5) * 1e3);
            locked = tell('u');
        }
        auto median = [](std::vector<double> v) {
            std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
            return v[v.size() / 2];
        };
        if (locked && !heldMs.empty()) {
            const double free = median(freeMs), held = median(heldMs);
            report.add({"frame commit, save locked by another process", held, "ms",
                        "<= the same with the lock free"});
            report.add({"  the same with the lock free (yardstick)", free, "ms", ""});
            report.add({"  locked / free", held / free, "x", "<= 1"});
        }
        store.syncToDisk();
    }();
    ::close(toChild[1]);
    ::close(fromChild[0]);
    ::kill(child, SIGTERM);
    ::waitpid(child, nullptr, 0);
    fs::remove_all(dir, ec);
}
