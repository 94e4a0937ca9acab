// tvl's command line as a whole: what a wrong one is told.
#include <gtest/gtest.h>

#include <string>

#include "support/disk_images.hpp"

namespace {

using namespace tavello::testing;

// A file whose name begins with - is taken for an option; the message says how to give it,
// for the whole suite and for a stage alike, and says nothing of a word that names no file.
TEST(TvlCommandLine, AFileNamedWithALeadingDashIsToldHowToBeGiven) {
    const ScratchFolder scratch;
    MakeDiskette(scratch.File("-games.img"), 360, {{"GOLF.EXE", 3000}});
    const std::string hint =
        "-games.img is a file, taken for an option: give it as ./-games.img, or after --\n";
    for (const char* arguments : {"dir -games.img", "-games.img", "ls -games.img"}) {
        SCOPED_TRACE(arguments);
        const ShellResult run = RunShell("cd " + Quote(scratch.path()) + " && " +
                                         Quote(TVL_EXECUTABLE) + " " + arguments + " </dev/null");
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find(hint), std::string::npos) << run.err;
    }
    const ShellResult given = RunShell("cd " + Quote(scratch.path()) + " && " +
                                       Quote(TVL_EXECUTABLE) + " dir -- -games.img");
    EXPECT_EQ(given.status, 0) << given.err;
    const ShellResult none = RunShell(Quote(TVL_EXECUTABLE) + " dir --no-such-option x");
    EXPECT_EQ(none.status, 2);
    EXPECT_EQ(none.err.find("is a file"), std::string::npos) << none.err;
}

// A wrong command line, whatever the parser found wrong, reads as every other message of tvl:
// each line after the command's name, with the status of a usage error.
TEST(TvlCommandLine, AWrongCommandLineIsToldAfterTheCommandsName) {
    struct Case {
        const char* arguments;
        const char* first_line;
    };
    const Case cases[] = {
        {"dir", "tvl dir: SOURCE is required\n"},
        {"batch", "tvl batch: CATALOG is required\n"},
        {"dir --no-such-option x",
         "tvl dir: the following argument was not expected: "
         "--no-such-option\n"},
        {"label --skip abc", "tvl label: could not convert: --skip = abc\n"},
        {"match --dat", "tvl match: --dat: 1 required DAT missing\n"},
        {"--no-such-option", "tvl: the following argument was not expected: --no-such-option\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        const ShellResult run = RunShell(Quote(TVL_EXECUTABLE) + " " + c.arguments + " </dev/null");
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err.substr(0, run.err.find('\n') + 1), c.first_line) << run.err;
        // Every line, the pointer to the help among them, begins with the command's name.
        const std::string first_line = c.first_line;
        const std::string name = first_line.substr(0, first_line.find(':'));
        const std::string command = name + ": ";
        for (std::size_t start = 0; start < run.err.size(); start = run.err.find('\n', start) + 1)
            EXPECT_EQ(run.err.compare(start, command.size(), command), 0) << run.err;
        EXPECT_NE(run.err.find(command + name + " --help lists its options\n"), std::string::npos)
            << run.err;
    }
}

}  // namespace
