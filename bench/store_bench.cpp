// Saved-progress write costs: what the game sees of one write (the memory write plus the frame's
// commit), the memory write alone, and a sync to the disk for information.
#include <unistd.h>

#include <filesystem>
#include <string>

#include "bench/bench.h"
#include "platform/store/store.h"

TD_BENCH("store write") {
    namespace fs = std::filesystem;
    const fs::path dir =
        fs::temp_directory_path() / ("twindays-store-bench-" + std::to_string(getpid()));
    std::error_code ec;
    fs::remove_all(dir, ec);
    {
        td::Store store;
        if (!store.open((dir / "progress.db").string()).ok) return;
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
    }
    fs::remove_all(dir, ec);
}
