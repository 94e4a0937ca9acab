// The first line of the label record: its five fields in order, written as a field line and
// read back by the item syntax the label stage uses.
#include "dos/label_line.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "dos/items.hpp"
#include "support/text.hpp"

namespace dos {
namespace {

using tavello::testing::TestName;

// Checks the first label line in both directions. The five values pass through LabelLineFields and
// FieldLine and must give the exact expected bytes. The same bytes are then read back item by item
// through one cursor until the data ends. Both tests run over one shared table, so a new entry is
// checked for writing and for reading.
struct LabelCase {
    const char* what;
    LabelLine line;
    std::string written;
};

void PrintTo(const LabelCase& c, std::ostream* os) { *os << c.what; }

class LabelLineOf : public ::testing::TestWithParam<LabelCase> {};

TEST_P(LabelLineOf, IsWrittenAsAFieldLine) {
    const LabelCase& c = GetParam();
    EXPECT_EQ(FieldLine(LabelLineFields(c.line)), c.written);
}

TEST_P(LabelLineOf, ReadsBackAsItsFields) {
    const LabelCase& c = GetParam();
    // The reads below share this cursor and each takes the next item, so their order must be that
    // of the fields: text, text, number, number, text.
    DataCursor data = DataCursor::FromBytes(FieldLine(LabelLineFields(c.line)) + "\x1A");
    EXPECT_EQ(ReadTextItem(data).text, c.line.name);
    EXPECT_EQ(ReadTextItem(data).text, c.line.file_count);
    const NumberItem free_bytes = ReadNumberItem(data);
    EXPECT_EQ(free_bytes.error, 0);
    EXPECT_EQ(free_bytes.value, c.line.free_bytes);
    const NumberItem used_bytes = ReadNumberItem(data);
    EXPECT_EQ(used_bytes.error, 0);
    EXPECT_EQ(used_bytes.value, c.line.used_bytes);
    EXPECT_EQ(ReadTextItem(data).text, c.line.sides_code);
    EXPECT_TRUE(EndOfData(data));
}

// 12345680 has eight digits but ends in zero, so 1.234568E+07 keeps its whole value and the exact
// comparison after reading holds.
const LabelCase kLabelCases[] = {
    {"the sample diskette",
     {"GAMES              ", " 23", 179200, 183296, "2S"},
     "\"GAMES              \",\" 23\",179200,183296,\"2S\"\r\n"},
    {"a master disk, single-sided, empty",
     {"UTILITIES         M", " 0", 179712, 0, "1S"},
     "\"UTILITIES         M\",\" 0\",179712,0,\"1S\"\r\n"},
    {"figures beyond seven digits in exponent form",
     {"HARD DISK          ", " 300", 1.5e10f, 12345680, "2S"},
     "\"HARD DISK          \",\" 300\",1.5E+10,1.234568E+07,\"2S\"\r\n"},
};

INSTANTIATE_TEST_SUITE_P(Lines, LabelLineOf, ::testing::ValuesIn(kLabelCases),
                         [](const auto& test_info) { return TestName(test_info.param.what); });

}  // namespace
}  // namespace dos
