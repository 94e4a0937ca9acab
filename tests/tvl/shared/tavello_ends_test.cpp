// How a run of tavello ended, judged from the files it left, and the clearing of an earlier
// diskette's label files.
#include "shared/tavello_ends.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "support/disk_images.hpp"

namespace tvl {
namespace {

using namespace tavello::testing;

// A filled record, unlike the empty ones below, which count as a fatal report.
const std::string kRecord = DosFile(
    "\"GAMES              \",\" 1\",1024,2048,\"2S\"\r\n\"\"\r\n\"\"\r\n\"\"\r\n\"\"\r\n\"\"\r\n"
    "\"\"\r\n\"\"\r\n\"\"\r\n");

// The cases fix the order of the judgement. A filled NAMEDISK.ZQW gives an empty message, and an
// empty one is a fatal report even when sorted names exist. Without it TEMPFILE.ZQW decides,
// missing or empty, and only then TEMPSTAT.ZQW: sorted names with figures mean Ctrl+C, without
// them a fatal report.
TEST(LabelRecordLeftTest, TellsTheEndFromTheFilesLeft) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> files;
        std::string reason;
    } cases[] = {
        {"a label record, in any case of its name",
         {{"namedisk.zqw", kRecord}, {"TEMPFILE.ZQW", DosFile("A.COM\r\n")}},
         ""},
        {"an empty record: the fatal report as it began",
         {{"NAMEDISK.ZQW", DosFile("")}, {"TEMPFILE.ZQW", DosFile("A.COM\r\n")}},
         "tavello stopped with its fatal report as it began the label record"},
        {"a record of zero bytes is empty too",
         {{"NAMEDISK.ZQW", ""}},
         "tavello stopped with its fatal report as it began the label record"},
        {"no sorted names: it ended before sorting",
         {{"TEMPSTAT.ZQW", DosFile("2,512,1,2\r\n")}},
         "tavello ended before it sorted the names (its precondition screen or its fatal report)"},
        {"an empty list of sorted names: the report while reading them",
         {{"TEMPFILE.ZQW", DosFile("")}},
         "tavello stopped with its fatal report while reading the names"},
        {"sorted names and no TEMPSTAT.ZQW",
         {{"TEMPFILE.ZQW", DosFile("A.COM\r\n")}},
         "tavello stopped with its fatal report: TEMPSTAT.ZQW is missing"},
        {"sorted names and the figures there: broken off at a prompt",
         {{"TEMPFILE.ZQW", DosFile("A.COM\r\n")}, {"tempstat.zqw", DosFile("2,512,1,2\r\n")}},
         "tavello was ended with Ctrl+C at a prompt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new folder for each case, since a file left by the one before would change the
        // verdict.
        const ScratchFolder folder;
        for (const auto& [name, bytes] : c.files) WriteBytes(folder.File(name), bytes);
        EXPECT_EQ(LabelRecordLeft(folder.path()).message(), c.reason);
    }
}

TEST(RemoveOldLabelFilesTest, RemovesBothFilesInEveryCaseAndKeepsTheOthers) {
    const ScratchFolder folder;
    // The two spellings of NAMEDISK.ZQW are separate files on a case-sensitive file system, so
    // removing just the first match would leave one behind.
    for (const char* name : {"NAMEDISK.ZQW", "namedisk.zqw", "TempFile.Zqw", "TEMPLIB.ZQW"})
        WriteBytes(folder.File(name), DosFile("x\r\n"));
    EXPECT_TRUE(RemoveOldLabelFiles(folder.path()).ok());
    // Comparing the whole listing shows both that the label files are gone and that TEMPLIB.ZQW
    // was kept.
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"TEMPLIB.ZQW"});
    // The search ignores case but returns the name as it stands on disk; with no match it returns
    // an empty string.
    EXPECT_EQ(FindWorkFile(folder.path(), "templib.zqw"), folder.File("TEMPLIB.ZQW"));
    EXPECT_EQ(FindWorkFile(folder.path(), "NAMEDISK.ZQW"), "");
}

}  // namespace
}  // namespace tvl
