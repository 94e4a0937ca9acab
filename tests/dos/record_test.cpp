// The records of a written file: 128 bytes each, the end-of-file byte after the text, zero
// filler to the end of the last record, and each record handed on as soon as it is full.
#include "dos/record.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "support/text.hpp"

namespace dos {
namespace {

using namespace std::string_literals;
using namespace tavello::testing;

// Checks how text is cut into 128-byte records, first through FileRecords in one call, then
// through RecordPacker piece by piece. Bytes joins the records again so that content and filler
// are compared in one string. The packer tests collect records in a callback, which shows when
// each one is handed on, and Finish must be called to get the last one out.
std::string Bytes(const std::vector<Record>& records) {
    std::string bytes;
    for (const Record& record : records) bytes.append(record.begin(), record.end());
    return bytes;
}

// Text, end byte and filler together fill the records: the 7 bytes of "A.COM\r\n", 1 and 120 make
// 128.
struct FileCase {
    const char* what;
    std::string text;
    std::size_t records;
    std::size_t filler;  // zero bytes after the end-of-file byte
};

void PrintTo(const FileCase& c, std::ostream* os) { *os << c.what; }

class FileRecordsOf : public ::testing::TestWithParam<FileCase> {};

TEST_P(FileRecordsOf, AreTheTextTheEndOfFileByteAndZeroFiller) {
    const FileCase& c = GetParam();
    const std::vector<Record> records = FileRecords(c.text);
    EXPECT_EQ(records.size(), c.records);
    EXPECT_EQ(Bytes(records), c.text + "\x1A" + Zeros(c.filler));
}

// The last text is written as two literals because a c directly after \x1A would be read as
// another hex digit.
const FileCase kFileCases[] = {
    {"no text: the end-of-file byte alone in one record", "", 1, 127},
    {"one byte", "A", 1, 126},
    {"a line", "A.COM\r\n", 1, 120},
    {"127 bytes: the end-of-file byte closes the record", Repeat('x', 127), 1, 0},
    {"128 bytes: the end-of-file byte begins a second record", Repeat('x', 128), 2, 127},
    {"129 bytes", Repeat('x', 129), 2, 126},
    {"255 bytes fill two records exactly", Repeat('y', 255), 2, 0},
    {"256 bytes: a third record", Repeat('y', 256), 3, 127},
    {"zero bytes and end-of-file bytes in the text are kept", "a\0b\x1A"s + "c\0"s, 1, 121},
};

INSTANTIATE_TEST_SUITE_P(Lengths, FileRecordsOf, ::testing::ValuesIn(kFileCases),
                         [](const auto& test_info) { return TestName(test_info.param.what); });

TEST(RecordPacker, HandsOnEachRecordAsSoonAsItIsFull) {
    RecordPacker packer;
    std::vector<Record> records;
    const auto keep = [&records](const Record& record) { records.push_back(record); };
    packer.Add(Repeat('a', 127), keep);
    EXPECT_TRUE(records.empty());
    packer.Add("b", keep);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(Bytes(records), Repeat('a', 127) + "b");
    // The 200 bytes start a new record: 128 go out at once and 72 wait. Finish adds the end byte
    // and 55 zeros, 72 + 1 + 55 = 128.
    packer.Add(Repeat('c', 200), keep);
    EXPECT_EQ(records.size(), 2u);
    packer.Finish(keep);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(Bytes(records), Repeat('a', 127) + "b" + Repeat('c', 200) + "\x1A" + Zeros(55));
}

// The filler is zero bytes, never what a full record before it held.
TEST(RecordPacker, TheFillerIsZeroAfterAFullRecord) {
    RecordPacker packer;
    std::vector<Record> records;
    const auto keep = [&records](const Record& record) { records.push_back(record); };
    // 130 bytes leave two in the second record, followed by the end byte and 125 zeros. Any \xFF
    // left over from the first record would show there.
    packer.Add(Repeat('\xFF', 130), keep);
    packer.Finish(keep);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(Bytes({records[1]}), Repeat('\xFF', 2) + "\x1A" + Zeros(125));
}

TEST(RecordPacker, ResetDropsAPartRecordAndFinishStartsAFreshFile) {
    RecordPacker packer;
    std::vector<Record> records;
    const auto keep = [&records](const Record& record) { records.push_back(record); };
    packer.Add("dropped", keep);
    packer.Reset();
    packer.Add("kept", keep);
    packer.Finish(keep);
    EXPECT_EQ(Bytes(records), "kept\x1A" + Zeros(123));

    // This empties only the test's list. The packer is not reset, so the second file shows that
    // Finish itself leaves no bytes behind.
    records.clear();
    packer.Add("next", keep);
    packer.Finish(keep);
    EXPECT_EQ(Bytes(records), "next\x1A" + Zeros(123));
}

}  // namespace
}  // namespace dos
