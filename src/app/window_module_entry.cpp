// The entry of the drawn half: the table the executable finds by name when it loads the module.
#include "app/window_loop.h"
#include "app/window_module.h"
#include "platform/device/sdl_device_service.h"

namespace {

std::unique_ptr<td::DeviceService> makeSdlDevice(td::World& world, const td::StoreIdentity& id) {
    return std::make_unique<td::SdlDeviceService>(world, id);
}

const td::app::WindowModule kModule{&td::app::runDrawn, &makeSdlDevice};

}  // namespace

extern "C" const td::app::WindowModule* twindays_window_module() { return &kModule; }
