// The three work files as tavello reads them: every name comes back as the same item, the
// closing item is last and not a name, the four numbers read back, and a failed write never
// leaves a TEMPLIB.ZQW beside files of another diskette.
#include "directory/work_files.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dos/dos_error.hpp"
#include "dos/items.hpp"
#include "support/memory_disk.hpp"
#include "support/text.hpp"

namespace tvl::directory {
namespace {

using tavello::testing::DosFile;

// Reads items until the data ends, as a program reading the file would. The first read comes
// before the first test for the end, so the bytes must hold at least one item. The error check is
// an EXPECT because ASSERT cannot be used in a function that returns a value.
std::vector<std::string> ReadItems(const std::string& bytes) {
    dos::DataCursor data = dos::DataCursor::FromBytes(bytes);
    std::vector<std::string> items;
    do {
        const dos::TextItem item = dos::ReadTextItem(data);
        EXPECT_EQ(item.error, 0);
        // Leaving at the first error keeps the loop from running on if the cursor no longer moves.
        if (item.error != 0) break;
        items.push_back(item.text);
    } while (!dos::EndOfData(data));
    return items;
}

TEST(WorkFiles, TextsOfTheThreeFiles) {
    EXPECT_EQ(DriveText("A:"), "A:\r\n");
    EXPECT_EQ(NameListText({"COMMAND.COM", "GAMES"}), "COMMAND.COM\r\nGAMES\r\n<END>\r\n");
    // An empty list still carries the closing item, so a reader always finds one.
    EXPECT_EQ(NameListText({}), "<END>\r\n");
    EXPECT_EQ(StatsText({2, 512, 175, 354}), "2,512,175,354\r\n");
    // Values above 32767 are written as plain positive numbers, not wrapped to a signed 16-bit
    // range.
    EXPECT_EQ(StatsText({4, 512, 65000, 65524}), "4,512,65000,65524\r\n");
}

// A quote matters at the start of an item, where it would open a quoted text, and before a comma;
// in those places it becomes '_'. Elsewhere it stays, as do commas and leading blanks.
TEST(WorkFiles, EveryNameReadsBackAsOneItemThenTheClosingItem) {
    const struct {
        const char* description;
        // A std::string because one name holds a NUL: its length 7 counts A, CR, B, LF, C, NUL and
        // D.
        std::string name;
        std::string read_back;
        bool changed;
    } cases[] = {
        {"plain", "README.TXT", "README.TXT", false},
        {"PC characters", "CAF\x90.TXT", "CAF\x90.TXT", false},
        {"comma", "A,B.TXT", "A,B.TXT", false},
        {"leading blank", " AB.TXT", " AB.TXT", false},
        {"leading tab", "\tAB", "\tAB", false},
        {"leading quote", "\"AB.TXT", "_AB.TXT", true},
        {"quote inside", "A\"B.TXT", "A\"B.TXT", false},
        {"quote and comma", "A\",B", "A_,B", true},
        {"end-of-file byte",
         "A\x1A"
         "B.TXT",
         "A_B.TXT", true},
        {"line ends and NUL", std::string("A\rB\nC\0D", 7), "A_B_C_D", true},
        {"empty", "", "", false},
        {"E5 first byte", "\xE5XY.COM", "\xE5XY.COM", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.description);
        // Starting from true shows that NameLine also sets the flag to false for a name it leaves
        // alone.
        bool changed = true;
        const std::string line = NameLine(c.name, changed);
        EXPECT_EQ(changed, c.changed);
        const std::vector<std::string> items =
            ReadItems(DosFile(NameListText({c.name, "LAST.TXT"})));
        // A name that split at its comma would give four items, and one that swallowed the next
        // line would give fewer than three.
        ASSERT_EQ(items.size(), 3u);
        EXPECT_EQ(items[0], c.read_back);
        EXPECT_EQ(items[1], "LAST.TXT");
        EXPECT_EQ(items[2], kClosingItem);
    }
}

TEST(WorkFiles, StatsReadBackAsFourNumbers) {
    dos::DataCursor data = dos::DataCursor::FromBytes(DosFile(StatsText({1, 512, 10, 351})));
    const float expected[] = {1, 512, 10, 351};
    for (const float value : expected) {
        const dos::NumberItem item = dos::ReadNumberItem(data);
        EXPECT_EQ(item.error, 0);
        // Whole numbers this small are exact in a float, so an exact comparison is sound.
        EXPECT_EQ(item.value, value);
    }
}

TEST(WorkFiles, WrittenInRecordsWithTheEndOfFileByte) {
    tavello::testing::MemoryDisk disk;
    const WriteOutcome outcome = WriteWorkFiles(disk, "B:", {"A.COM", "B.COM"}, {2, 512, 175, 354});
    EXPECT_EQ(outcome.dos_error, 0);
    EXPECT_EQ(disk.Get("DISKLTR.ZQW"), DosFile("B:\r\n"));
    EXPECT_EQ(disk.Get("TEMPLIB.ZQW"), DosFile("A.COM\r\nB.COM\r\n<END>\r\n"));
    EXPECT_EQ(disk.Get("TEMPSTAT.ZQW"), DosFile("2,512,175,354\r\n"));
    // The text is 21 bytes and the end-of-file byte makes 22, which is filled up to one record of
    // 128.
    EXPECT_EQ(disk.Get("TEMPLIB.ZQW").size(), 128u);

    // 300 names fill several records; the filler is zero and the file a whole number of them.
    std::vector<std::string> names;
    for (int i = 0; i < 301; ++i) names.push_back("N" + std::to_string(i) + ".DAT");
    // The same disk is used again, so the longer list must replace the short one written above.
    // Its 2907 bytes of text and the end-of-file byte need 23 records.
    ASSERT_EQ(WriteWorkFiles(disk, "A:", names, {1, 512, 0, 2847}).dos_error, 0);
    const std::string lib = disk.Get("TEMPLIB.ZQW");
    EXPECT_EQ(lib.size() % 128, 0u);
    const std::vector<std::string> items = ReadItems(lib);
    // The 301 names and the closing item.
    ASSERT_EQ(items.size(), 302u);
    EXPECT_EQ(items[300], "N300.DAT");
    EXPECT_EQ(items[301], kClosingItem);
}

// A fault on either of the other files, even one as late as closing TEMPSTAT.ZQW, must leave no
// TEMPLIB.ZQW. The outcome has to name both the error and the file it struck.
TEST(WorkFiles, AFailureStopsBeforeTheNameList) {
    const struct {
        tavello::testing::MemoryDisk::Op op;
        const char* file;
        int error;
    } cases[] = {
        {tavello::testing::MemoryDisk::Op::kOpenWrite, "DISKLTR.ZQW",
         dos::dos_error::kWriteProtected},
        {tavello::testing::MemoryDisk::Op::kWriteRecord, "TEMPSTAT.ZQW", dos::dos_error::kDiskFull},
        {tavello::testing::MemoryDisk::Op::kClose, "TEMPSTAT.ZQW", dos::dos_error::kDiskFault},
        {tavello::testing::MemoryDisk::Op::kWriteRecord, "TEMPLIB.ZQW", dos::dos_error::kDiskFull},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // A new disk for each case, so that no name list from an earlier one can be mistaken for a
        // leftover.
        tavello::testing::MemoryDisk disk;
        disk.AddFault({c.op, c.file, 1, c.error});
        const WriteOutcome outcome = WriteWorkFiles(disk, "A:", {"X.COM"}, {1, 512, 1, 2});
        EXPECT_EQ(outcome.dos_error, c.error);
        EXPECT_EQ(outcome.file, c.file);
        // When the fault strikes TEMPLIB.ZQW itself, a part of it may exist, so nothing is asked
        // about it.
        if (std::string(c.file) != "TEMPLIB.ZQW") {
            EXPECT_FALSE(disk.Has("TEMPLIB.ZQW"));
        }
    }
    EXPECT_EQ(DosErrorWords(dos::dos_error::kDiskFull), "the disk is full");
}

}  // namespace
}  // namespace tvl::directory
