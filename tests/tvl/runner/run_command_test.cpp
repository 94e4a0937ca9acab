// `tvl SOURCE` with piped keys: the stages in order in one folder, the label after tavello's
// last screen, and never a label from an earlier diskette.
#include "runner/run_command.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/child_process.hpp"
#include "support/disk_images.hpp"

namespace tvl::runner {
namespace {

namespace fs = std::filesystem;
using namespace tavello::testing;

// `tvl SOURCE` on a real image with tavello's keys piped: no terminal needed.
class PipedSuiteTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::vector<DisketteFile> files;
        for (const char* name : {"ZORK.COM", "ADVENT.EXE", "README.TXT"})
            files.emplace_back(name, 700);
        tavello::testing::MakeDiskette(scratch_.File("games.img"), 360, files);
        fs::create_directories(scratch_.File("work"));
    }

    tavello::testing::CapturedRun Tvl(const std::vector<std::string>& args,
                                      const std::string& keys) {
        return RunProgram(TVL_EXECUTABLE, args, scratch_.path(), keys);
    }

    ScratchFolder scratch_;
};

TEST_F(PipedSuiteTest, PrintsTheLabelAfterTavellosLastScreen) {
    const tavello::testing::CapturedRun run =
        Tvl({"games.img", "-C", "work", "--drive", "b"}, "xgames\rnFirst line\r\r");
    ASSERT_EQ(run.exit.code, 0) << run.err;
    EXPECT_EQ(run.err, "");
    // tavello's 25 lines first (its comment screen), then the label framed below them.
    const auto screen_end = run.out.find("COMMENTS: First line");
    ASSERT_NE(screen_end, std::string::npos) << run.out;
    const auto label = run.out.find("GAMES", screen_end);
    ASSERT_NE(label, std::string::npos) << run.out;
    for (const char* name : {"ADVENT.EXE", "README.TXT", "ZORK.COM"})
        EXPECT_NE(run.out.find(name, label), std::string::npos) << name;
    EXPECT_NE(run.out.find("First line", label), std::string::npos);
    // The stages ran in the folder given, with the drive given.
    EXPECT_NE(ReadBytes(scratch_.File("work/DISKLTR.ZQW")).find("B:"), std::string::npos);
    EXPECT_TRUE(fs::exists(scratch_.File("work/NAMEDISK.ZQW")));
}

TEST_F(PipedSuiteTest, WritesTheLabelToAFileAndSaysWhere) {
    const tavello::testing::CapturedRun run =
        Tvl({"games.img", "-C", "work", "-o", "games.pdf"}, "xgames\rn\r");
    ASSERT_EQ(run.exit.code, 0) << run.err;
    EXPECT_NE(run.out.find("tvl: 1 label written to games.pdf"), std::string::npos) << run.out;
    EXPECT_EQ(ReadBytes(scratch_.File("games.pdf")).substr(0, 5), "%PDF-");
}

TEST_F(PipedSuiteTest, AnOldLabelRecordIsNeverPrinted) {
    // Another diskette's files, under names in another case as DOS would match them.
    WriteBytes(
        scratch_.File("work/namedisk.zqw"),
        DosFile("\"OLDDISK            \",\" 1\",1,1,\"2S\"\r\n\"\"\r\n\"\"\r\n\"\"\r\n\"\"\r\n"
                "\"\"\r\n\"\"\r\n\"\"\r\n\"\"\r\n"));
    WriteBytes(scratch_.File("work/TEMPFILE.ZQW"), DosFile("OLD.COM\r\n"));
    // The keys end at the name: tavello stops before the label record.
    const tavello::testing::CapturedRun run = Tvl({"games.img", "-C", "work"}, "xgam");
    EXPECT_NE(run.exit.code, 0);
    EXPECT_EQ(run.out.find("OLDDISK"), std::string::npos) << run.out;
    EXPECT_NE(run.err.find("tvl: no label: tavello ended with status 1"), std::string::npos)
        << run.err;
    EXPECT_FALSE(fs::exists(scratch_.File("work/namedisk.zqw")));
    EXPECT_FALSE(fs::exists(scratch_.File("work/NAMEDISK.ZQW")));
}

TEST_F(PipedSuiteTest, RefusesWhatCannotRunBeforeTavelloStarts) {
    struct Case {
        const char* what;
        std::vector<std::string> args;
        int status;
        std::string message;
    } cases[] = {
        {"a missing image", {"missing.img", "-C", "work"}, 1, "tvl: missing.img: "},
        {"a folder that is not there",
         {"games.img", "-C", "nowhere"},
         2,
         "-C nowhere: no such folder"},
        {"a bad drive", {"games.img", "--drive", "AB"}, 2, "--drive AB: not a drive letter"},
        {"no source", {}, 2, "SOURCE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const tavello::testing::CapturedRun run = Tvl(c.args, "");
        EXPECT_EQ(run.exit.code, c.status) << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_FALSE(fs::exists(scratch_.File("work/TEMPLIB.ZQW")));
    }
}

}  // namespace
}  // namespace tvl::runner
