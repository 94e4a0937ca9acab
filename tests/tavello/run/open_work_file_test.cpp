// The one open work file on a disk in memory: written files byte for byte (records, end-of-file
// byte, zero filler), read files of any length, and every record operation made to fail.
#include "tavello/open_work_file.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "support/memory_disk.hpp"
#include "support/scripted_run.hpp"
#include "support/text.hpp"
#include "tavello/error_trap.hpp"

namespace tavello {
namespace {

using namespace std::string_literals;
using testing::DosFile;
using testing::MemoryDisk;
using Op = MemoryDisk::Op;

using testing::Repeat;
using testing::Zeros;

class OpenWorkFileTest : public ::testing::Test {
  protected:
    MemoryDisk disk;
    ErrorTrap trap;
    OpenWorkFile file{disk, trap};

    // Writes the lines as plain lines to TEMPFILE.ZQW and closes it.
    void WriteLines(const std::vector<std::string>& lines) {
        file.OpenForWriting("TEMPFILE.ZQW", 400);
        ASSERT_EQ(trap.error_code, 0);
        for (const std::string& line : lines) file.WritePlainLine(line, 430);
        file.Close(450);
    }
};

struct WrittenCase {
    const char* what;
    std::vector<std::string> lines;
    std::string bytes;
};

void PrintTo(const WrittenCase& c, std::ostream* os) { *os << c.what; }

class WrittenFiles : public OpenWorkFileTest, public ::testing::WithParamInterface<WrittenCase> {};

TEST_P(WrittenFiles, AreTextThenEndOfFileByteThenZerosToAWholeRecord) {
    const WrittenCase& c = GetParam();
    WriteLines(c.lines);
    EXPECT_EQ(trap.error_code, 0);
    EXPECT_FALSE(disk.IsOpen());
    EXPECT_EQ(disk.Get("TEMPFILE.ZQW"), c.bytes);
}

// 98 + CR LF = 100 text bytes; 125 + 2 = 127; 126 + 2 = 128; 3 x (98 + 2) = 300.
INSTANTIATE_TEST_SUITE_P(
    Records, WrittenFiles,
    ::testing::Values(
        WrittenCase{"no line", {}, "\x1A"s + Zeros(127)},
        WrittenCase{"100 text bytes", {Repeat('A', 98)}, Repeat('A', 98) + "\r\n\x1A" + Zeros(27)},
        WrittenCase{"127 text bytes: the end-of-file byte fills the record",
                    {Repeat('A', 125)},
                    Repeat('A', 125) + "\r\n\x1A"},
        WrittenCase{"128 text bytes: the end-of-file byte begins a second record",
                    {Repeat('A', 126)},
                    Repeat('A', 126) + "\r\n\x1A" + Zeros(127)},
        // The full records before were all text: the last one's filler is still zero.
        WrittenCase{"three records",
                    {Repeat('X', 98), Repeat('Y', 98), Repeat('Z', 98)},
                    Repeat('X', 98) + "\r\n" + Repeat('Y', 98) + "\r\n" + Repeat('Z', 98) +
                        "\r\n\x1A" + Zeros(83)},
        WrittenCase{"an empty line and a line longer than a record",
                    {"", Repeat('L', 300)},
                    "\r\n" + Repeat('L', 300) + "\r\n\x1A" + Zeros(79)}),
    [](const ::testing::TestParamInfo<WrittenCase>& test_info) {
        return testing::TestName(test_info.param.what);
    });

TEST_F(OpenWorkFileTest, FieldLinesAreWrittenAsTheyAreMade) {
    file.OpenForWriting("NAMEDISK.ZQW", 1090);
    const std::vector<dos::LineField> label = {std::string("DISK 1            M"),
                                               std::string(" 0"), 0.0f, -512.0f, std::string("1S")};
    file.WriteLine(dos::FieldLine(label), 1110);
    const std::vector<dos::LineField> comment = {std::string("a \"quoted\" word")};
    file.WriteLine(dos::FieldLine(comment), 1120);
    file.Close(1130);
    EXPECT_EQ(trap.error_code, 0);
    const std::string text =
        "\"DISK 1            M\",\" 0\",0,-512,\"1S\"\r\n\"a \"quoted\" word\"\r\n";
    ASSERT_EQ(text.size(), 59u);
    EXPECT_EQ(disk.Get("NAMEDISK.ZQW"), text + "\x1A" + Zeros(68));
}

TEST_F(OpenWorkFileTest, ReadsAFileWhoseLengthIsNotAMultipleOf128) {
    // 200 bytes without an end-of-file byte: the second record is completed with zeros,
    // which are data, so one more empty item follows the last line.
    disk.Put("TEMPLIB.ZQW", Repeat('A', 150) + "\r\n" + Repeat('B', 46) + "\r\n");
    file.OpenForReading("TEMPLIB.ZQW", 1450);
    std::vector<std::string> items;
    for (int i = 0; i < 10; ++i) {
        std::string item = "unset";
        file.ReadTextItem(item, 1470);
        items.push_back(item);
        if (file.EndOfData()) break;
    }
    file.Close(1480);
    EXPECT_EQ(trap.error_code, 0);
    EXPECT_THAT(items, ::testing::ElementsAre(Repeat('A', 150), Repeat('B', 46), ""));
}

TEST_F(OpenWorkFileTest, AFailedReadLeavesTheTargetAndRecordsErrorAndStep) {
    struct Case {
        const char* what;
        std::string bytes;
        int failing_record;
        std::vector<std::string> items;  // what each read leaves in its target
    };
    const std::vector<Case> cases = {
        {"the first record", "A.COM\r\nB.COM\r\n\x1A", 1, {"keep"}},
        // The item runs into the second record: none of its first 128 bytes is delivered.
        {"inside an item", Repeat('A', 200) + "\r\n\x1A", 2, {"keep"}},
        {"after a whole item",
         Repeat('A', 126) + "\r\nB.COM\r\n\x1A",
         2,
         {Repeat('A', 126), "keep"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MemoryDisk faulty;
        faulty.Put("TEMPLIB.ZQW", c.bytes);
        faulty.AddFault({Op::kReadRecord, "TEMPLIB.ZQW", c.failing_record, 72});
        ErrorTrap faulty_trap;
        OpenWorkFile faulty_file(faulty, faulty_trap);
        faulty_file.OpenForReading("TEMPLIB.ZQW", 1450);
        std::vector<std::string> items;
        for (std::size_t i = 0; i < c.items.size(); ++i) {
            std::string item = "keep";
            faulty_file.ReadTextItem(item, 1470);
            items.push_back(item);
        }
        EXPECT_EQ(items, c.items);
        EXPECT_EQ(faulty_trap.error_code, 72);
        EXPECT_EQ(faulty_trap.error_step, 1470);
        // The data has ended: the list's loop stops here.
        EXPECT_TRUE(faulty_file.EndOfData());
        faulty_file.Close(1480);
        EXPECT_FALSE(faulty.IsOpen());
        EXPECT_EQ(faulty_trap.error_step, 1470);
    }
}

// Every record is still offered to the disk after a failure, but the file that failed is
// not left under its name: neither broken nor the one it replaced.
TEST_F(OpenWorkFileTest, AFailedRecordWriteIsTrappedAtItsStepAndTheOthersStillGoOut) {
    const std::vector<std::string> lines = {Repeat('X', 98), Repeat('Y', 98), Repeat('Z', 98)};
    struct Case {
        const char* what;
        std::vector<MemoryDisk::Fault> faults;
        int error, step;
    };
    const std::vector<Case> cases = {
        {"the first record", {{Op::kWriteRecord, "TEMPFILE.ZQW", 1, 61}}, 61, 430},
        {"the middle record", {{Op::kWriteRecord, "TEMPFILE.ZQW", 2, 70}}, 70, 430},
        {"the last record, written by the close",
         {{Op::kWriteRecord, "TEMPFILE.ZQW", 3, 72}},
         72,
         450},
        {"the close itself", {{Op::kClose, "TEMPFILE.ZQW", 1, 72}}, 72, 450},
        {"a later failure replaces an earlier one",
         {{Op::kWriteRecord, "TEMPFILE.ZQW", 1, 61}, {Op::kClose, "TEMPFILE.ZQW", 1, 71}},
         71,
         450},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MemoryDisk faulty;
        faulty.Put("TEMPFILE.ZQW", "earlier names\r\n\x1A");
        for (const auto& fault : c.faults) faulty.AddFault(fault);
        ErrorTrap faulty_trap;
        OpenWorkFile faulty_file(faulty, faulty_trap);
        faulty_file.OpenForWriting("TEMPFILE.ZQW", 400);
        for (const std::string& line : lines) faulty_file.WritePlainLine(line, 430);
        faulty_file.Close(450);
        EXPECT_EQ(faulty_trap.error_code, c.error);
        EXPECT_EQ(faulty_trap.error_step, c.step);
        EXPECT_FALSE(faulty.Has("TEMPFILE.ZQW"));
        EXPECT_FALSE(faulty.IsOpen());
        EXPECT_THAT(faulty.log(),
                    ::testing::ElementsAre("open-write TEMPFILE.ZQW", "write TEMPFILE.ZQW",
                                           "write TEMPFILE.ZQW", "write TEMPFILE.ZQW",
                                           "close TEMPFILE.ZQW"));
    }
}

// What a file opened for writing holds afterwards, for each way its writing can end: this
// run's content whole, no line when the run stopped right after the opening, or nothing;
// never the file it replaced, unless that file may not be written and was kept.
TEST_F(OpenWorkFileTest, AnOpenedFileHoldsThisRunsContentOrNothing) {
    const std::string earlier = "earlier label\r\n\x1A";
    const std::string written = "\"NEW\"\r\n\x1A" + Zeros(120);
    struct Case {
        const char* what;
        std::function<void(MemoryDisk&)> setup;
        bool write_line;  // false: closed right after the opening, as the fatal report does
        int error, step;
        std::optional<std::string> bytes;  // nullopt: no file of that name
    };
    const std::vector<Case> cases = {
        {"written and closed", [](MemoryDisk&) {}, true, 0, 0, written},
        {"closed right after the opening", [](MemoryDisk&) {}, false, 0, 0, DosFile("")},
        {"deleted at the opening, then the record write fails",
         [](MemoryDisk& d) {
             d.AddFault({Op::kWriteRecord, "NAMEDISK.ZQW", 1, 61});
         },
         true, 61, 1130, std::nullopt},
        {"the close fails",
         [](MemoryDisk& d) {
             d.AddFault({Op::kClose, "NAMEDISK.ZQW", 1, 72});
         },
         true, 72, 1130, std::nullopt},
        {"no room to create it once the old one is deleted",
         [](MemoryDisk& d) {
             d.AddFault({Op::kOpenWrite, "NAMEDISK.ZQW", 1, 0, ENOSPC});
         },
         true, 67, 1090, std::nullopt},
        {"a write-protected disk refuses the opening",
         [](MemoryDisk& d) {
             d.AddFault({Op::kOpenWrite, "NAMEDISK.ZQW", 1, 0, EROFS});
         },
         true, 70, 1090, earlier},
        {"a file that may not be written is refused and kept",
         [](MemoryDisk& d) { d.SetReadOnly("namedisk.zqw"); }, true, 70, 1090, earlier},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MemoryDisk disk_of_case;
        disk_of_case.Put("NAMEDISK.ZQW", earlier);
        c.setup(disk_of_case);
        ErrorTrap trap_of_case;
        OpenWorkFile file_of_case(disk_of_case, trap_of_case);
        file_of_case.OpenForWriting("NAMEDISK.ZQW", 1090);
        if (trap_of_case.error_code == 0) {
            // While it is written the name holds nothing of the earlier run.
            EXPECT_FALSE(disk_of_case.Has("NAMEDISK.ZQW"));
            if (c.write_line) {
                const std::vector<dos::LineField> fields = {std::string("NEW")};
                file_of_case.WriteLine(dos::FieldLine(fields), 1110);
            }
            file_of_case.Close(1130);
        }
        EXPECT_EQ(trap_of_case.error_code, c.error);
        EXPECT_EQ(trap_of_case.error_step, c.step);
        EXPECT_FALSE(disk_of_case.IsOpen());
        if (c.bytes) {
            EXPECT_EQ(disk_of_case.Get("NAMEDISK.ZQW"), *c.bytes);
        } else {
            EXPECT_FALSE(disk_of_case.Has("NAMEDISK.ZQW"));
        }
    }
}

TEST_F(OpenWorkFileTest, AFailedOpeningLeavesNoFileOpen) {
    file.OpenForReading("TEMPSTAT.ZQW", 1020);
    EXPECT_EQ(trap.error_code, 53);
    EXPECT_EQ(trap.error_step, 1020);
    EXPECT_FALSE(disk.IsOpen());
    EXPECT_TRUE(file.EndOfData());

    disk.AddFault({Op::kOpenWrite, "NAMEDISK.ZQW", 1, 70});
    file.OpenForWriting("NAMEDISK.ZQW", 1090);
    EXPECT_EQ(trap.error_code, 70);
    EXPECT_EQ(trap.error_step, 1090);
    EXPECT_FALSE(disk.IsOpen());
    EXPECT_FALSE(disk.Has("NAMEDISK.ZQW"));

    // Closing with nothing open does nothing: no disk operation, the error stays as it was.
    const std::size_t operations = disk.log().size();
    file.Close(1440);
    EXPECT_EQ(disk.log().size(), operations);
    EXPECT_EQ(trap.error_code, 70);
    EXPECT_EQ(trap.error_step, 1090);
    EXPECT_FALSE(disk.Has("NAMEDISK.ZQW"));
}

TEST_F(OpenWorkFileTest, OpeningAnotherFileFirstClosesTheWrittenOneWhole) {
    disk.Put("TEMPSTAT.ZQW", "2,512,175,354\r\n\x1A");
    file.OpenForWriting("TEMPFILE.ZQW", 400);
    file.WritePlainLine("A.COM", 430);
    file.OpenForReading("TEMPSTAT.ZQW", 1020);
    EXPECT_EQ(trap.error_code, 0);
    EXPECT_EQ(disk.Get("TEMPFILE.ZQW"), "A.COM\r\n\x1A" + Zeros(120));
    float a = 0, b = 0, c = 0, d = 0;
    const std::vector<float*> targets = {&a, &b, &c, &d};
    file.ReadNumberItems(targets, 1040);
    EXPECT_EQ(trap.error_code, 0);
    EXPECT_EQ(d, 354.0f);
}

TEST_F(OpenWorkFileTest, ReadingWhatWasWrittenGivesTheSameItems) {
    const std::vector<std::string> names = {"A.COM", "B B.EXE", Repeat('N', 140), "C,D"};
    WriteLines(names);
    ASSERT_EQ(trap.error_code, 0);
    disk.Put("TEMPLIB.ZQW", disk.Get("TEMPFILE.ZQW"));
    file.OpenForReading("TEMPLIB.ZQW", 1450);
    std::vector<std::string> items;
    for (int i = 0; i < 10; ++i) {
        std::string item;
        file.ReadTextItem(item, 1470);
        items.push_back(item);
        if (file.EndOfData()) break;
    }
    // The comma splits its line; the end-of-file byte ends the data after the last line.
    EXPECT_THAT(items, ::testing::ElementsAre("A.COM", "B B.EXE", Repeat('N', 140), "C", "D"));
    EXPECT_EQ(trap.error_code, 0);
}

}  // namespace
}  // namespace tavello
