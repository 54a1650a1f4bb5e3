// The command line's bad flags, each answered with one line in the game's words that names the
// flag, and exit code 2; never the command-line library's own texts.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <sys/wait.h>

namespace {

// Each command line runs as a child process through the shell, and its exit code and whole error
// stream are compared with fixed expectations. runForErrors starts the child and fills a ChildRun;
// the tests then check bad command lines against exit code 2 and one exact line, and good ones
// against exit code 0. The exit code stays -1 unless the child ended normally, so a run that never
// started cannot pass for either.
struct ChildRun {
    int exitCode = -1;
    std::string err;
};

// Runs the executable with args (fixed texts of this test), keeping its standard error.
ChildRun runForErrors(const std::string& args) {
    // The order of the redirections matters: the error stream is first pointed at the pipe, then
    // standard output is dropped. The other way round both would go to /dev/null and err would
    // stay empty.
    std::string cmd = std::string(TD_TWINDAYS_EXE) + " " + args + " 2>&1 >/dev/null";
    ChildRun r;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    std::array<char, 512> buf{};
    while (std::fgets(buf.data(), buf.size(), p)) r.err += buf.data();
    int status = pclose(p);
    // pclose returns a wait status, not the exit code, so the code has to be taken out of it; a
    // child ended by a signal gives -1.
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

TEST(CommandLine, BadFlagsGetOneLineInTheGamesWordsAndExitTwo) {
    struct Case {
        const char* args;
        const char* line;
    };
    // The arguments reach the shell unquoted, so they must hold no characters special to it.
    // Several bad arguments share one line in the order given, joined by semicolons.
    const Case cases[] = {
        {"--headless --autoplay --autoplay", "twindays: --autoplay: given more than once"},
        {"--headless --autoplay=1 --autoplay=2-3", "twindays: --autoplay: given more than once"},
        {"--headless --save a.sqlite --save b.sqlite", "twindays: --save: given more than once"},
        {"--headless --frames 1 --frames 2", "twindays: --frames: given more than once"},
        {"--headless --scene Demo --scene Garage", "twindays: --scene: given more than once"},
        {"--headless --save", "twindays: --save: needs a value"},
        {"--headless --report", "twindays: --report: needs a value"},
        {"--headless --bogus", "twindays: unknown flag --bogus (twindays --help lists the flags)"},
        {"--headless -x", "twindays: unknown flag -x (twindays --help lists the flags)"},
        {"--headless level3", "twindays: unexpected argument 'level3' (twindays --help lists the flags)"},
        {"--headless --bogus 5 --other",
         "twindays: unknown flag --bogus; unexpected argument '5'; unknown flag --other (twindays --help lists the flags)"},
        {"bench frame extra", "twindays: unexpected argument 'extra' (twindays --help lists the flags)"},
        {"--headless --content /nonexistent/twindays", "twindays: --content: no folder '/nonexistent/twindays'"},
        {"--headless --content /etc/hostname", "twindays: --content: '/etc/hostname' is a file, not a folder"},
        {"--headless --script /nonexistent/run.txt", "twindays: --script: no file '/nonexistent/run.txt'"},
        {"--headless --script /tmp", "twindays: --script: '/tmp' is a folder, not a file"},
        {"prefs", "prefs: no action given; usage: twindays prefs list | get KEY | set KEY VALUE | reset"},
    };
    for (const Case& c : cases) {
        ChildRun r = runForErrors(c.args);
        EXPECT_EQ(r.exitCode, 2) << c.args;
        // Equality with the newline included also rejects a second line, which a search for the
        // text would let through.
        EXPECT_EQ(r.err, std::string(c.line) + "\n") << c.args;
        // None of the library's own phrasing gets through.
        for (const char* raw : {"required but received", "was not expected", "does not exist", "is required", "missing"})
            EXPECT_EQ(r.err.find(raw), std::string::npos) << c.args << ": " << r.err;
    }
}

TEST(CommandLine, GoodFlagsRunAndSayNothingOnTheErrorStream) {
    // The frame limit makes the run end by itself; without an end, reading the pipe would wait
    // forever.
    ChildRun r = runForErrors("--headless --scene Demo --frames 2 --save :memory:");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    ChildRun help = runForErrors("--help");
    EXPECT_EQ(help.exitCode, 0);
}

}  // namespace
