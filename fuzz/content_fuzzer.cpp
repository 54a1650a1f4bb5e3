// The content loader under a fuzzer. Each input is read as a scene file and as a template file
// (through the loader and validation), as settings (the ads and store readers), and the scene
// is then loaded as a run loads it: physics installed, creation and start-up steps, a copy of
// the template placed, a few frames, and the unload. A crash, a sanitizer report, a hang or an
// exception that escapes is a fault; content errors are the expected outcome.
//
// The content folder is a scratch copy made at start-up of the real content's templates,
// materials and settings (from $TWINDAYS_CONTENT, else the source tree's content/), so that the
// input may place the game's templates and use its materials. fuzz/run seeds the corpus with
// the real content's files.
#include "platform/ads/ad_service.h"
#include "platform/base/log.h"
#include "platform/content/content_library.h"
#include "platform/device/device_service.h"
#include "platform/physics/physics_world.h"
#include "platform/scene/world.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace fs = std::filesystem;

namespace {

fs::path g_dir;
td::ContentLibrary* g_content = nullptr;
// One world for the whole run, as the game has: each input is a scene load into it (making the
// physics system anew for every input would cost more than the input itself).
td::World* g_world = nullptr;

void writeFile(const fs::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << text;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const char* env = std::getenv("TWINDAYS_CONTENT");
    fs::path source = env && *env ? fs::path(env) : fs::path(TD_CONTENT_DIR);
    // In memory where there is such a place: a file written per input costs more on a disk.
    fs::path scratch = fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    std::string pattern = (scratch / "td-content-fuzz-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    g_dir = pattern;
    for (const char* sub : {"templates", "materials"})
        fs::copy(source / sub, g_dir / sub, fs::copy_options::recursive);
    fs::copy(source / "settings.json", g_dir / "settings.json");
    fs::create_directories(g_dir / "scenes");
    writeFile(g_dir / "scenes" / "Empty.json", R"({"objects": []})");
    writeFile(g_dir / "scenes" / "Fuzz.json", "{}");
    writeFile(g_dir / "templates" / "Fuzz.json", "{}");
    static td::ContentLibrary content;
    std::string error;
    if (!content.open(g_dir.string(), error)) std::abort();
    g_content = &content;
    // Kept to the end of the process and not destroyed: what the objects' handles point into
    // goes first at exit otherwise.
    g_world = new td::World;
    g_world->setSceneSource(&content);
    td::installPhysics(*g_world).release();
    // Content errors are what bad input gives: they go nowhere.
    td::Log::addSink([](double, td::LogLevel, std::string_view) {});
    std::atexit([] {
        std::error_code ec;
        fs::remove_all(g_dir, ec);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    writeFile(g_dir / "scenes" / "Fuzz.json", text);
    writeFile(g_dir / "templates" / "Fuzz.json", text);

    // Validation reads the two files afresh; the run below uses what it read.
    td::ContentLibrary& content = *g_content;
    content.validate("Fuzz");

    std::string why;
    if (auto settings = td::ContentLibrary::parse(text, why)) {
        td::AdSettings ads;
        td::StoreIdentity identity;
        td::readAdSettings(*settings, ads, why);
        td::readStoreIdentity(*settings, identity, why);
    }

    td::World& world = *g_world;
    world.loadNow("Fuzz");
    world.frame(1.0 / 60.0);
    world.instantiate("Fuzz");
    for (int i = 0; i < 3; ++i) world.frame(1.0 / 60.0);
    world.loadNow("Empty");
    world.frame(1.0 / 60.0);
    return 0;
}
