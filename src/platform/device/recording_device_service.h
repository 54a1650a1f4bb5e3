// Device services that open nothing: they keep the store links and quits in order, and log each
// link as an info line. Used by tests and by headless runs. Quitting still ends the run when a
// world is given.
#pragma once

#include "platform/device/device_service.h"

#include <string>
#include <vector>

namespace td {

class RecordingDeviceService : public DeviceService {
public:
    explicit RecordingDeviceService(World* world = nullptr, StoreIdentity identity = {})
        : m_world(world), m_identity(std::move(identity)) {}

    // Records "open URL" (or "refused URL" for another scheme; false then).
    bool openStoreLink(std::string_view url) override;
    // Records "quit" and asks the world, if any, to end after the frame.
    void quit() override;
    const StoreIdentity& storeIdentity() const override { return m_identity; }
    void setStoreIdentity(StoreIdentity identity) { m_identity = std::move(identity); }

    const std::vector<std::string>& calls() const { return m_calls; }
    void clear() { m_calls.clear(); }

private:
    World* m_world;
    StoreIdentity m_identity;
    std::vector<std::string> m_calls;
};

}  // namespace td
