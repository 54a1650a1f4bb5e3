// The device services of a windowed run: store links go to SDL_OpenURL (the URL handed over as
// one argument; no shell), quitting asks the world to end after the frame. A link that cannot be
// opened (a refused scheme; on the Linux desktop no xdg-open, or no app for the link's scheme)
// is logged with the reason and shown as a short notice on screen ("Could not open the store:
// ...").
#pragma once

#include "platform/device/device_service.h"

namespace td {

class SdlDeviceService : public DeviceService {
public:
    SdlDeviceService(World& world, StoreIdentity identity);
    bool openStoreLink(std::string_view url) override;
    void quit() override;
    const StoreIdentity& storeIdentity() const override { return m_identity; }

    // Whether the desktop has what opening the link takes; false with why filled.
    static bool desktopCanOpen(std::string_view url, std::string& why);

private:
    World& m_world;
    StoreIdentity m_identity;
};

}  // namespace td
