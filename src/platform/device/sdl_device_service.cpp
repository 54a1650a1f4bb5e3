#include "platform/device/sdl_device_service.h"

#include "platform/base/log.h"
#include "platform/scene/world.h"

#include <SDL.h>

#include <string>

namespace td {

SdlDeviceService::SdlDeviceService(World& world, StoreIdentity identity)
    : m_world(world), m_identity(std::move(identity)) {}

bool SdlDeviceService::openStoreLink(std::string_view url) {
    std::string why;
    if (!isAllowedStoreLink(url, why)) {
        Log::warnf("store link '{}' refused: it {}", url, why);
        return false;
    }
    std::string link(url);
    // SDL hands the URL to the platform's opener as a single argument (no shell).
    if (SDL_OpenURL(link.c_str()) != 0) {
        Log::warnf("store link '{}' could not be opened: {}", link, SDL_GetError());
        return false;
    }
    return true;
}

void SdlDeviceService::quit() { m_world.requestQuit(); }

}  // namespace td
