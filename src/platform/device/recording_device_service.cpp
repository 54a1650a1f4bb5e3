/*
 * Runs the shared scheme check on a store link and appends the outcome to one call list, so a
 * refused link leaves an entry as well; nothing is handed to the platform.
 */
#include "platform/device/recording_device_service.h"

#include "platform/base/log.h"
#include "platform/scene/world.h"

namespace td {

bool RecordingDeviceService::openStoreLink(std::string_view url) {
    std::string why;
    if (!isAllowedStoreLink(url, why)) {
        m_calls.push_back("refused " + std::string(url));
        Log::warnf("store link '{}' refused: it {}", url, why);
        return false;
    }
    m_calls.push_back("open " + std::string(url));
    Log::info("store link (not opened in this run): " + std::string(url));
    return true;
}

void RecordingDeviceService::quit() {
    m_calls.push_back("quit");
    if (m_world) m_world->requestQuit();
}

}  // namespace td
