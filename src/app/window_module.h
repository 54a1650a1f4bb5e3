// The drawn half of the game (the window, the renderer, sound, SDL input and the device's store
// links) lives in a module of its own, twindays-window.so beside the executable, loaded on first
// use: a headless run then never loads SDL, GL or the mixer and their many libraries, which
// cost more than the rest of its start-up. Builds that link the drawn half in (the tests) use
// it directly.
#pragma once

#include "app/options.h"

#include <memory>
#include <string>

namespace td {
class World;
class DeviceService;
struct StoreIdentity;
}  // namespace td

namespace td::app {

struct WindowModule {
    // Plays in a window, or draws offscreen for --headless --screenshot; the exit code.
    int (*runDrawn)(const Options& options);
    // The device service that opens store links through the platform.
    std::unique_ptr<DeviceService> (*makeDeviceService)(World& world, const StoreIdentity& id);
};

// The module, loaded once; nullptr with the reason in error when it cannot be loaded.
const WindowModule* windowModule(std::string& error);

}  // namespace td::app

extern "C" const td::app::WindowModule* twindays_window_module();
