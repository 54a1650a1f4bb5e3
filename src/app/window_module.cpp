/*
 * Finds the drawn half's function table, either through a weak symbol linked into the program or
 * by opening a shared object near the executable, and keeps the outcome for later calls.
 */
#include "app/window_module.h"

#include <fmt/format.h>

#include <dlfcn.h>

#include <filesystem>

// Defined in the drawn half; present here only when it is linked in.
extern "C" const td::app::WindowModule* twindays_window_module() __attribute__((weak));

namespace td::app {

const WindowModule* windowModule(std::string& error) {
    static const WindowModule* loaded = nullptr;
    static std::string loadError;
    // Set before the attempt, so a failure is remembered too: later calls return the same reason
    // without searching again.
    static bool tried = false;
    if (!tried) {
        tried = true;
        // An undefined weak function has a null address, so this tests whether the drawn half was
        // linked in.
        if (twindays_window_module) {
            loaded = twindays_window_module();
        } else {
            namespace fs = std::filesystem;
            std::error_code ec;
            fs::path exe = fs::read_symlink("/proc/self/exe", ec);
            // For /usr/bin/twindays, the second place is
            // /usr/bin/../lib/twindays/twindays-window.so.
            std::vector<fs::path> places{exe.parent_path() / "twindays-window.so",
                                         exe.parent_path() / ".." / "lib" / "twindays" /
                                             "twindays-window.so"};
            for (const fs::path& p : places) {
                if (!fs::exists(p, ec)) continue;
                // The handle is never closed, because the returned table and its functions live
                // inside the module.
                void* handle = dlopen(p.c_str(), RTLD_NOW | RTLD_LOCAL);
                if (!handle) {
                    loadError = fmt::format("cannot load {}: {}", p.string(), dlerror());
                    // A file that exists but fails ends the search, which keeps its specific
                    // reason.
                    break;
                }
                using Entry = const WindowModule* (*)();
                auto entry = reinterpret_cast<Entry>(dlsym(handle, "twindays_window_module"));
                if (!entry) {
                    loadError = fmt::format("{} has no twindays_window_module", p.string());
                    break;
                }
                loaded = entry();
                break;
            }
            if (!loaded && loadError.empty())
                loadError = fmt::format("twindays-window.so is not beside {}", exe.string());
        }
    }
    if (!loaded) error = loadError;
    return loaded;
}

}  // namespace td::app
