// The label record: its nine lines as written, read back field by field, the characters its
// fields refuse, and the fit rule of names and comments.
#include "dos/label_record.hpp"

#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <string>

#include "dos/items.hpp"
#include "support/text.hpp"

namespace dos {
namespace {

using tavello::testing::TestName;

// Leaves the comments at their default of eight empty strings; WithComments fills them where a
// case needs some.
LabelRecord Sample(std::string name, bool master, int count, float free_bytes, float used_bytes,
                   std::string sides) {
    LabelRecord record;
    record.name = std::move(name);
    record.master = master;
    record.file_count = count;
    record.free_bytes = free_bytes;
    record.used_bytes = used_bytes;
    record.sides_code = std::move(sides);
    return record;
}

struct LabelCase {
    const char* what;
    // Its figures have to survive being written with seven significant digits, since the tests
    // compare them exactly after reading. 12345680 does, as 1.234568E+07; 12345678 would be
    // written the same way and come back as 12345680.
    LabelRecord record;
    std::string written;  // the label line
};

void PrintTo(const LabelCase& c, std::ostream* os) { *os << c.what; }

class LabelRecordOf : public ::testing::TestWithParam<LabelCase> {};

TEST_P(LabelRecordOf, IsWrittenAsTheLabelLineAndEightCommentLines) {
    const LabelCase& c = GetParam();
    const auto lines = LabelRecordLines(c.record);
    EXPECT_EQ(lines[0], c.written);
    for (std::size_t i = 0; i < kCommentLines; ++i)
        EXPECT_EQ(lines[i + 1], "\"" + c.record.comments[i] + "\"\r\n") << "comment " << i + 1;
}

// Reads the label line with the general item readers and not the record parser, so a mistake
// shared by LabelRecordLines and ParseLabelRecord would still show.
TEST_P(LabelRecordOf, ReadsBackAsItsFields) {
    const LabelCase& c = GetParam();
    DataCursor data = DataCursor::FromBytes(LabelRecordLines(c.record)[0] + "\x1A");
    EXPECT_EQ(ReadTextItem(data).text, c.record.DiskName());
    // The file count is a quoted text item with a blank in front, " 23", unlike the two byte
    // figures, which are bare numbers.
    EXPECT_EQ(ReadTextItem(data).text, " " + std::to_string(c.record.file_count));
    const NumberItem free_bytes = ReadNumberItem(data);
    EXPECT_EQ(free_bytes.error, 0);
    EXPECT_EQ(free_bytes.value, c.record.free_bytes);
    const NumberItem used_bytes = ReadNumberItem(data);
    EXPECT_EQ(used_bytes.error, 0);
    EXPECT_EQ(used_bytes.value, c.record.used_bytes);
    EXPECT_EQ(ReadTextItem(data).text, c.record.sides_code);
    EXPECT_TRUE(EndOfData(data));
}

// The name must come back without its padding and the flag as a bool, although both share the
// first field of the line.
TEST_P(LabelRecordOf, ParsesBackToTheSameRecord) {
    const LabelCase& c = GetParam();
    std::string bytes;
    for (const std::string& line : LabelRecordLines(c.record)) bytes += line;
    const LabelRecordParse parse = ParseLabelRecord(bytes + "\x1A");
    // Has to be an ASSERT, because the next line dereferences the optional.
    ASSERT_TRUE(parse.record) << parse.problem;
    const LabelRecord& back = *parse.record;
    EXPECT_EQ(back.name, c.record.name);
    EXPECT_EQ(back.master, c.record.master);
    EXPECT_EQ(back.file_count, c.record.file_count);
    EXPECT_EQ(back.free_bytes, c.record.free_bytes);
    EXPECT_EQ(back.used_bytes, c.record.used_bytes);
    EXPECT_EQ(back.sides_code, c.record.sides_code);
    EXPECT_EQ(back.comments, c.record.comments);
}

// Covers what the parser could lose: an empty comment between filled ones, leading blanks, and a
// last comment of the full width.
LabelRecord WithComments(LabelRecord record) {
    record.comments = {"Arcade and adventure",         "", "  indented", "", "", "", "",
                       std::string(kCommentWidth, 'x')};
    return record;
}

// The first field is 19 characters: the name padded with blanks to 18, then M for a master disk or
// a blank. SEVENTEEN LETTERS has 17, which leaves one blank before the M.
const LabelCase kLabelCases[] = {
    {"the sample diskette", Sample("GAMES", false, 23, 179200, 183296, "2S"),
     "\"GAMES              \",\" 23\",179200,183296,\"2S\"\r\n"},
    {"a master disk, single-sided, empty", Sample("UTILITIES", true, 0, 179712, 0, "1S"),
     "\"UTILITIES         M\",\" 0\",179712,0,\"1S\"\r\n"},
    {"figures beyond seven digits in exponent form",
     Sample("HARD DISK", false, 300, 1.5e10f, 12345680, "2S"),
     "\"HARD DISK          \",\" 300\",1.5E+10,1.234568E+07,\"2S\"\r\n"},
    {"the longest name and comments",
     WithComments(Sample("SEVENTEEN LETTERS", true, 5, 1, 2, "2S")),
     "\"SEVENTEEN LETTERS M\",\" 5\",1,2,\"2S\"\r\n"},
};

INSTANTIATE_TEST_SUITE_P(Records, LabelRecordOf, ::testing::ValuesIn(kLabelCases),
                         [](const auto& test_info) { return TestName(test_info.param.what); });

// A double quote would end the quoted field early, and 0x1A would end the data of the whole file.
// Every other byte, control codes included, passes this check.
TEST(LabelRecordFields, RefuseTheDoubleQuoteAndTheEndOfFileByteOnly) {
    // The counter is an int because an 8-bit one would wrap from 255 to 0 and the loop would not
    // end.
    for (int c = 0; c < 256; ++c) {
        const bool refused = c == '"' || c == 0x1A;
        EXPECT_EQ(FieldRefuses(static_cast<std::uint8_t>(c)), refused) << "character " << c;
    }
}

TEST(LabelRecordFields, ANameWithTheFlagOfAnotherMarkIsNoMasterDisk) {
    // Eight empty comments, so both records are complete and differ in the flag alone.
    const std::string comments = "\"\"\r\n\"\"\r\n\"\"\r\n\"\"\r\n\"\"\r\n\"\"\r\n\"\"\r\n\"\"\r\n";
    const LabelRecordParse master =
        ParseLabelRecord("\"TOOLS             M\",\" 1\",1,2,\"2S\"\r\n" + comments);
    ASSERT_TRUE(master.record) << master.problem;
    EXPECT_EQ(master.record->name, "TOOLS");
    EXPECT_TRUE(master.record->master);
    // Another mark is no parse error; it just does not make a master disk.
    const LabelRecordParse other =
        ParseLabelRecord("\"TOOLS             X\",\" 1\",1,2,\"2S\"\r\n" + comments);
    ASSERT_TRUE(other.record) << other.problem;
    EXPECT_FALSE(other.record->master);
}

// What CheckFit must answer for a number of files and a number of comment lines.
struct FitCase {
    const char* what;
    int file_count, comment_count;
    Fit fit;
    bool one_label_offered;
    // Both are 0 unless one label is offered or the input is refused; then limit is the line total
    // that was passed, and lines_left is what the names leave of it for comments.
    int limit, lines_left;
};

void PrintTo(const FitCase& c, std::ostream* os) { *os << c.what; }

class FitRule : public ::testing::TestWithParam<FitCase> {};

TEST_P(FitRule, GivesTheVerdictAndTheLinesLeft) {
    const FitCase& c = GetParam();
    const FitVerdict verdict = CheckFit(c.file_count, c.comment_count);
    EXPECT_EQ(verdict.fit, c.fit);
    EXPECT_EQ(verdict.file_rows, FileRows(c.file_count));
    EXPECT_EQ(verdict.one_label_offered, c.one_label_offered);
    EXPECT_EQ(verdict.limit, c.limit);
    EXPECT_EQ(verdict.lines_left, c.lines_left);
}

// Names go five to a row and one label has 12 lines. 55 names take 11 rows, so one comment fits
// and two do not: 12 - 11 leaves 1, and one label is offered. 56 names take all 12, so there is
// nothing to offer. Beyond one label the limit is 25: 85 names give 17 + 8 = 25, which passes,
// while 86 give 18 + 8 = 26, refused with 25 - 18 = 7 left. From 121 names, which fill 25 rows by
// themselves, no limit applies.
const FitCase kFitCases[] = {
    {"no names, eight comments", 0, 8, Fit::kOneLabel, false, 0, 0},
    {"55 names and a comment fill one label", 55, 1, Fit::kOneLabel, false, 0, 0},
    {"55 names and two comments: one line is left", 55, 2, Fit::kMoreLabels, true, 12, 1},
    {"21 names and eight comments: seven are left", 21, 8, Fit::kMoreLabels, true, 12, 7},
    {"56 names fill one label", 56, 0, Fit::kOneLabel, false, 0, 0},
    {"56 names and a comment: two labels, no offer", 56, 1, Fit::kMoreLabels, false, 0, 0},
    {"85 names and eight comments make 25 lines", 85, 8, Fit::kMoreLabels, false, 0, 0},
    {"86 names and eight comments pass the 25", 86, 8, Fit::kRefused, false, 25, 7},
    {"120 names and three comments", 120, 3, Fit::kRefused, false, 25, 1},
    {"121 names: no limit", 121, 8, Fit::kMoreLabels, false, 0, 0},
    {"300 names: no limit", 300, 8, Fit::kMoreLabels, false, 0, 0},
};

INSTANTIATE_TEST_SUITE_P(NamesAndComments, FitRule, ::testing::ValuesIn(kFitCases),
                         [](const auto& test_info) { return TestName(test_info.param.what); });

// Division by five rounded up, so a sixth name opens a second row and no names take none.
TEST(FitRule, FileRowsAreFiveNamesToALine) {
    EXPECT_EQ(FileRows(0), 0);
    EXPECT_EQ(FileRows(1), 1);
    EXPECT_EQ(FileRows(5), 1);
    EXPECT_EQ(FileRows(6), 2);
    EXPECT_EQ(FileRows(55), 11);
    EXPECT_EQ(FileRows(56), 12);
}

// The result is the position of the last non-empty comment, not a count of filled ones: "one", "",
// "three" gives 3.
TEST(CommentLines, AreThoseUpToTheLastThatIsNotEmpty) {
    using Comments = std::array<std::string, kCommentLines>;
    const struct {
        const char* what;
        Comments comments;
        std::size_t used;
    } cases[] = {
        {"none", {}, 0},
        {"the first alone", {"one"}, 1},
        {"an empty line before a later one keeps its line", {"one", "", "three"}, 3},
        {"the last alone takes all eight", {"", "", "", "", "", "", "", "eight"}, 8},
        {"all eight", {"1", "2", "3", "4", "5", "6", "7", "8"}, 8},
        {"a blank is not empty", {" "}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(CommentLinesUsed(c.comments), c.used);
    }
}

// The limit of 8 counts characters, not UTF-8 bytes: the accented letter and the box-drawing sign
// are five bytes but two characters. The last argument becomes the subject of the message, and an
// empty result means the text is accepted.
TEST(FieldProblemTest, GivesTheFirstProblemOrNothing) {
    struct Case {
        const char* what;
        std::string text;
        std::string problem;
    } cases[] = {
        {"ASCII", "GAMES 1", ""},
        {"PC letters and box drawing", "\xC3\xA9\xE2\x95\x90", ""},
        {"a no-break space is the PC's 255", "\xC2\xA0", ""},
        {"the house sign is code 127, never typed", "\xE2\x8C\x82",
         "it holds \"\xE2\x8C\x82\", a control code of the PC character set, which cannot be "
         "typed"},
        {"DEL", "\x7F", "it holds a control character (U+007F)"},
        {"not UTF-8", "\xFF", "it is not valid UTF-8"},
        {"one too many", "abcdefghi", "it has 9 characters, at most 8"},
        {"a double quote would end the record's field", "a\"b",
         "it holds a double quote, which tavello refuses in a name or a comment"},
        {"the end-of-file byte's glyph", "\xE2\x86\x92",
         "it holds \"\xE2\x86\x92\", which tavello refuses in a name or a comment"},
        {"a tab", "a\tb", "it holds a tab"},
        {"no PC glyph", "\xE2\x82\xAC",
         "it holds \"\xE2\x82\xAC\", which the PC character set does not have"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(FieldProblem(c.text, 8, "it"), c.problem);
    }
}

}  // namespace
}  // namespace dos
