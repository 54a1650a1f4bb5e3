#include "platform/device/sdl_device_service.h"

#include "platform/base/log.h"
#include "platform/scene/world.h"
#include "platform/ui/screen_notice.h"

#include <SDL.h>
#include <fmt/format.h>

#include <cstdlib>
#include <string>
#include <vector>

#if defined(__linux__) && !defined(__ANDROID__)
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
extern char** environ;
#endif

namespace td {

#if defined(__linux__) && !defined(__ANDROID__)
namespace {

// The full path of an executable on PATH, or "".
std::string onPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    if (!path) return {};
    std::string all = path;
    for (std::size_t start = 0; start <= all.size();) {
        std::size_t end = all.find(':', start);
        if (end == std::string::npos) end = all.size();
        std::string dir = all.substr(start, end - start);
        if (!dir.empty()) {
            std::string candidate = dir + "/" + name;
            if (access(candidate.c_str(), X_OK) == 0) return candidate;
        }
        start = end + 1;
    }
    return {};
}

// Runs a program (an argument vector, no shell) and returns what it wrote; false when it could
// not be run or did not exit with 0.
bool outputOf(const std::vector<std::string>& args, std::string& out) {
    int fds[2];
    if (pipe(fds) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", 1 /* O_WRONLY */, 0);
    std::vector<char*> argv;
    std::vector<std::string> copy = args;
    for (std::string& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (rc != 0) {
        close(fds[0]);
        return false;
    }
    char buf[256];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<std::size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

// On the Linux desktop SDL hands the link to xdg-open in a child process and reports success
// whatever happens there, so what it needs is checked first: xdg-open itself, and an
// application registered for the link's scheme (when xdg-mime can say).
bool SdlDeviceService::desktopCanOpen(std::string_view url, std::string& why) {
    if (onPath("xdg-open").empty()) {
        why = "no web browser or store app can be started here (xdg-open is not installed)";
        return false;
    }
    std::string scheme(url.substr(0, url.find(':')));
    if (scheme == "https") return true;  // a browser is the default for the web
    if (!onPath("xdg-mime").empty()) {
        std::string handler;
        if (!outputOf({"xdg-mime", "query", "default", "x-scheme-handler/" + scheme}, handler) ||
            handler.find_first_not_of(" \t\r\n") == std::string::npos) {
            why = fmt::format("no app here opens {}: links", scheme);
            return false;
        }
    }
    return true;
}
#else
bool SdlDeviceService::desktopCanOpen(std::string_view, std::string&) { return true; }
#endif

SdlDeviceService::SdlDeviceService(World& world, StoreIdentity identity)
    : m_world(world), m_identity(std::move(identity)) {}

bool SdlDeviceService::openStoreLink(std::string_view url) {
    std::string why;
    bool ok = isAllowedStoreLink(url, why);
    if (!ok) {
        why = "it " + why;
    } else if (!desktopCanOpen(url, why)) {
        ok = false;
    } else {
        std::string link(url);
        // SDL hands the URL to the platform's opener as a single argument (no shell).
        if (SDL_OpenURL(link.c_str()) != 0) {
            why = SDL_GetError();
            ok = false;
        }
    }
    if (!ok) {
        // The player pressed something: say on screen why nothing happens.
        Log::warnf("store link '{}' could not be opened: {}", url, why);
        showScreenNotice(m_world, "Could not open the store: " + why);
    }
    return ok;
}

void SdlDeviceService::quit() { m_world.requestQuit(); }

}  // namespace td
