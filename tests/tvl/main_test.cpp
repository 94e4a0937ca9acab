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

}  // namespace
