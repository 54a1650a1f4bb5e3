// The device services of a windowed run: store links go to SDL_OpenURL (the URL handed over as
// one argument; no shell), quitting asks the world to end after the frame.
#pragma once

#include "platform/device/device_service.h"

namespace td {

class SdlDeviceService : public DeviceService {
public:
    SdlDeviceService(World& world, StoreIdentity identity);
    bool openStoreLink(std::string_view url) override;
    void quit() override;
    const StoreIdentity& storeIdentity() const override { return m_identity; }

private:
    World& m_world;
    StoreIdentity m_identity;
};

}  // namespace td
