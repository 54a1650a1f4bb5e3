// The scenario-script reader under a fuzzer. Each input is parsed as a script (--script FILE);
// a script that parses is then run on the small "Demo" scene of the real content for a second
// of frames, and finished. A crash, a sanitizer report, a hang or an exception that escapes is
// a fault; a parse error or a failed line is the expected outcome. fuzz/run seeds the corpus
// with the scenario scripts of the end-to-end tests.
#include "app/script_runner.h"
#include "platform/base/log.h"
#include "platform/content/content_library.h"
#include "platform/scene/world.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

td::ContentLibrary* g_content = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const char* env = std::getenv("TWINDAYS_CONTENT");
    static td::ContentLibrary content;
    std::string error;
    if (!content.open(env && *env ? env : TD_CONTENT_DIR, error)) std::abort();
    g_content = &content;
    td::Log::addSink([](double, td::LogLevel, std::string_view) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    td::app::Script script;
    std::string error;
    if (!td::app::parseScript(text, "fuzz.txt", script, error)) return 0;
    td::World world;
    world.setSceneSource(g_content);
    td::app::ScriptRunner runner(std::move(script));
    world.addSystem(&runner);
    world.setService<td::app::ScriptRunner>(&runner);
    world.loadNow("Demo");
    for (int i = 0; i < 60 && !world.quitRequested(); ++i) world.frame(1.0 / 60.0);
    runner.finish(world);
    world.removeSystem(&runner);
    world.setService<td::app::ScriptRunner>(nullptr);
    return 0;
}
