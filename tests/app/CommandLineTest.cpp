// The three programs read their command lines the same way: `--opt value` and `--opt=value`, one
// help layout, one error shape, exit status 2 for a bad option.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/EngineFixture.h"

namespace {

// Runs the built programs through the shell and judges them from outside, by exit status and
// printed text alone. Each test hands a program name and an argument string to run() and checks
// the Outcome it gets back. The tests share no state; the last one keeps its files in a temporary
// directory, and its steps are ordered, since a map must be built before it can be shown.
struct Outcome {
    int rc;
    std::string out;
};

Outcome run(const std::string& program, const std::string& args) {
    Outcome r;
    // The arguments are pasted in unquoted, so the shell splits them at spaces. Error output is
    // merged into the captured text, so a message is found whichever stream it went to, and the
    // empty input keeps a program that reads from waiting on a terminal.
    r.rc = runCommand(builtProgram(program) + " " + args + " 2>&1 </dev/null", &r.out);
    return r;
}

TEST(CommandLineTest, BadOptionsAreRefusedTheSameWayByEveryProgram) {
    struct Case {
        const char* program;
        const char* args;
        const char* says;
    };
    // The two port options differ at the low end: 0 is within the range named for --port but not
    // for --master-port, while 70000 is past the end of both.
    for (const Case& c : std::vector<Case>{
             {"driftwood", "--bogus", "driftwood: The following argument was not expected: --bogus"},
             {"driftwood-lobby", "--bogus",
              "driftwood-lobby: The following argument was not expected: --bogus"},
             {"driftwood-mapkit", "build-maps d --bogus",
              "driftwood-mapkit: The following argument was not expected: --bogus"},
             {"driftwood", "--master-port=70000",
              "--master-port: needs a port number from 1 to 65535, not '70000'"},
             {"driftwood-lobby", "--port=70000", "--port: needs a port number from 0 to 65535, not '70000'"},
             {"driftwood-lobby", "--port", "--port"},
             {"driftwood-lobby", "--room-ports=9-3", "--room-ports: needs a range of ports"},
             {"driftwood-lobby", "--log-level=chatty",
              "--log-level: needs debug, info, warning, error or off"},
             {"driftwood-mapkit", "show", "FILE is required"},
             {"driftwood-mapkit", "--key=zz show x.sav", "--key: needs 18 hexadecimal digits"},
             {"driftwood-mapkit", "", "A subcommand is required"},
         }) {
        const Outcome r = run(c.program, c.args);
        EXPECT_EQ(r.rc, 2) << c.program << " " << c.args << "\n" << r.out;
        // A substring match, so a case may give just the telling part of a message; for --port
        // without its value that is the option's name.
        EXPECT_NE(r.out.find(c.says), std::string::npos) << c.program << " " << c.args << "\n" << r.out;
        EXPECT_NE(r.out.find(std::string("Try '") + c.program + " --help' for more information."),
                  std::string::npos)
            << r.out;
    }
}

TEST(CommandLineTest, HelpAndVersionLookAlikeAndExitZero) {
    for (const char* program : {"driftwood", "driftwood-lobby", "driftwood-mapkit"}) {
        Outcome r = run(program, "--help");
        EXPECT_EQ(r.rc, 0) << r.out;
        EXPECT_NE(r.out.find(std::string("Usage: ") + program + " [OPTIONS]"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("  -h,--help"), std::string::npos) << r.out;
        r = run(program, "--version");
        EXPECT_EQ(r.rc, 0) << r.out;
        // Searching backwards from position 0 can match only at the very start, so the version
        // text must open the output, as in "driftwood 0.".
        EXPECT_EQ(r.out.rfind(std::string(program) + " 0.", 0), 0u) << r.out;
    }
    const Outcome show = run("driftwood-mapkit", "show --help");
    EXPECT_EQ(show.rc, 0);
    EXPECT_NE(show.out.find("Usage: driftwood-mapkit show [OPTIONS] FILE"), std::string::npos) << show.out;
}

TEST(CommandLineTest, ValuesAfterAnEqualsSignWorkAsTheNextWordDoes) {
    TempDir dir;
    // The unnamed stream closes at the end of this statement, so the script is fully written
    // before the program reads it.
    std::ofstream(dir.file("s.txt")) << "frames 2\n";
    Outcome r = run("driftwood", "--headless --data-dir=" + dir.file("d") + " --script=" + dir.file("s.txt") +
                                     " --log-level=warning --seed=3");
    EXPECT_EQ(r.rc, 0) << r.out;
    EXPECT_TRUE(std::filesystem::exists(dir.file("d/driftwood.log")));

    r = run("driftwood-mapkit", "build-maps " + dir.file("maps") + " --key=001122334455667788");
    // Stops the test here on failure, because the steps below read a map from this build.
    ASSERT_EQ(r.rc, 0) << r.out;
    r = run("driftwood-mapkit",
            "--key 001122334455667788 show --compact --scrambled " + dir.file("maps/Premium_Cozy_Home.sav"));
    EXPECT_EQ(r.rc, 0) << r.out;
    // The same key both ways, so the built map reads back whole; the built-in key would not.
    EXPECT_EQ(run("driftwood-mapkit", "show --scrambled " + dir.file("maps/Premium_Cozy_Home.sav")).rc, 1);

    // Every option is taken (exit 1: the server itself cannot bind an address that is none).
    r = run("driftwood-lobby",
            "--bind=256.1.1.1 --port=0 --room-ports=41000-41009 --max-rooms=3 "
            "--threads=1 --clock-speed=2 --log-level=debug");
    // Status 1 instead of 2 shows that parsing succeeded and the failure came later.
    EXPECT_EQ(r.rc, 1) << r.out;
    EXPECT_EQ(r.out.rfind("driftwood-lobby: ", 0), 0u) << r.out;
}

}  // namespace
