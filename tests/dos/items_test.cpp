// The item syntax of the work files, byte by byte: text items as TEMPLIB.ZQW and DISKLTR.ZQW
// give them, number items as TEMPSTAT.ZQW gives them, and the text of written lines.
#include "dos/items.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cfloat>
#include <cstdint>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "support/memory_disk.hpp"
#include "support/text.hpp"
#include "tavello/error_trap.hpp"
#include "tavello/open_work_file.hpp"

namespace dos {
namespace {

using namespace std::string_literals;
using ::testing::ElementsAreArray;

// Held apart from the text after it because a hex escape takes every hex digit that follows:
// "\x1ACD" would be one escape too large for a char, not the byte 0x1A and then CD.
const std::string kEof = "\x1A";

// Every item of the data, read as the file list reads them: an item, then the end-of-data
// test. Stops at the first error and gives it.
struct ReadResult {
    // The items read before the first error, empty ones included.
    std::vector<std::string> items;
    // Stays 0 when the loop ends at the end of the data.
    int error = 0;
};

// The item is read before the end test, so data with nothing in it gives an error and not an empty
// list.
ReadResult ReadAllTextItems(const std::string& bytes) {
    DataCursor data = DataCursor::FromBytes(bytes);
    ReadResult result;
    // Bounds a reader that stops advancing. Such a run comes back with error 0 but a thousand
    // items, more than any case expects, so the comparison fails and the test does not hang.
    for (int guard = 0; guard < 1000; ++guard) {
        TextItem item = ReadTextItem(data);
        if (item.error != 0) {
            result.error = item.error;
            break;
        }
        result.items.push_back(item.text);
        if (EndOfData(data)) break;
    }
    return result;
}

// One run of bytes and the items it must give. The text in what serves both as the printed value
// and, through TestName, as the name of the test.
struct TextCase {
    const char* what;
    std::string bytes;
    std::vector<std::string> items;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// TextCase. Without it a failure would print the raw bytes of the struct.
void PrintTo(const TextCase& c, std::ostream* os) { *os << c.what; }

std::string A(std::size_t n) { return std::string(n, 'A'); }

// The lengths sit around two limits. An item holds at most 255 characters: of A(256) the first
// item takes 255 and the last A begins the next. A record is 128 bytes, and a shorter one is
// filled with zeros: A(98) and CR LF make 100 bytes, so 28 zeros follow and read as one more,
// empty, item, while A(126) and CR LF fill the record and leave none.
std::vector<TextCase> TextCases() {
    // Cases with a zero byte need the s suffix, as a plain literal would end at the first zero. In
    // the quoted case of 256 letters the cut comes before the closing quote. The rest, A and the
    // quote, then starts an unquoted item, where a quote is an ordinary character, hence the
    // expected A".
    return {
        {"blanks before an item are skipped", "   AB,  CD\r\n" + kEof, {"AB", "CD"}},
        {"inner blanks kept, trailing blanks removed", "A  B   \r\n" + kEof, {"A  B"}},
        {"leading tabs dropped, a blank after them kept",
         "\t\tAB\r\n\t CD\r\n" + kEof,
         {"AB", " CD"}},
        {"tabs after the start are kept", "A\tB\t\r\n" + kEof, {"A\tB\t"}},
        {"comma and CR end items, LF after CR belongs to the line end",
         "A,B\rC\r\nD\r\n" + kEof,
         {"A", "B", "C", "D"}},
        {"LF alone is dropped: names run together up to a CR",
         "A.COM\nB.COM\nC.COM\r\n" + kEof,
         {"A.COMB.COMC.COM"}},
        {"LF CR does not end the item", "AB\n\rCD\r\n" + kEof, {"ABCD"}},
        {"an LF after the CR LF begins the next item and is dropped",
         "A\r\n\nB\r\n" + kEof,
         {"A", "B"}},
        {"empty lines give empty items", "\r\nA\r\r\nB\r\n" + kEof, {"", "A", "", "B"}},
        {"a line of blanks is an empty item", "   \r\nA\r\n" + kEof, {"", "A"}},
        {"two commas give an empty item", "A,,B" + kEof, {"A", "", "B"}},
        {"a quote inside an unquoted item is kept", "A\"B\",C" + kEof, {"A\"B\"", "C"}},
        {"quoted: commas, CR and LF inside, the CR LF after it consumed",
         "\"A,B\r\nC\"\r\nD\r\n" + kEof,
         {"A,B\r\nC", "D"}},
        {"quoted: blanks and tabs inside kept", "\"\t  A  \"\r\n" + kEof, {"\t  A  "}},
        {"quoted after blanks", "   \"A\"\r\n" + kEof, {"A"}},
        {"quoted: blanks after the closing quote, then the comma",
         "\"A\"   ,B\r\n" + kEof,
         {"A", "B"}},
        {"quoted: another character after it begins the next item",
         "\"A\"B\r\n" + kEof,
         {"A", "B"}},
        {"quoted: only one line end is consumed", "\"A\"\r\n\r\nB\r\n" + kEof, {"A", "", "B"}},
        {"quoted: an LF after the closing quote is left and dropped",
         "\"A\"\nB\r\n" + kEof,
         {"A", "B"}},
        {"quoted: empty quotes", "\"\",X\r\n" + kEof, {"", "X"}},
        {"quoted: end of data before the closing quote ends it", "\"AB,C\r\n" + kEof, {"AB,C\r\n"}},
        {"end of data inside an item ends it without error", "AB" + kEof, {"AB"}},
        {"0x1A inside an item ends the data", "AB" + kEof + "CD\r\nEF\r\n", {"AB"}},
        {"0x1A after a line end: nothing after it is read", "AB\r\n" + kEof + "CD\r\n", {"AB"}},
        {"zero bytes inside an item are skipped", "A\0B\0\r\nC\r\n"s + kEof, {"AB", "C"}},
        {"zero bytes only: one empty item, no error", "\0\0\0"s, {""}},
        {"blanks, then the zero filler: the zeros make an empty item", "   "s, {""}},
        {"an item across the record boundary",
         std::string(200, 'X') + "\r\n" + kEof,
         {std::string(200, 'X')}},
        {"a 100-byte file without 0x1A: its zero filler is one more, empty, item",
         A(98) + "\r\n",
         {A(98), ""}},
        {"the same 100 bytes with 0x1A as their last byte", A(97) + "\r\n" + kEof, {A(97)}},
        {"a 128-byte file without 0x1A ends at its physical end", A(126) + "\r\n", {A(126)}},
        {"a 255-character item is whole", A(255) + "\r\nB" + kEof, {A(255), "B"}},
        {"cut after 255 characters, the rest begins the next item",
         A(255) + "BCD\r\n" + kEof,
         {A(255), "BCD"}},
        {"cut at 256 characters", A(256) + "\r\n" + kEof, {A(255), "A"}},
        {"the comma right after the 255th character is consumed",
         A(255) + ",C" + kEof,
         {A(255), "C"}},
        {"the CR LF right after the 255th character is consumed",
         A(255) + "\r\nC" + kEof,
         {A(255), "C"}},
        {"a blank after the 255th character begins an empty item",
         A(255) + "  \r\nC" + kEof,
         {A(255), "", "C"}},
        {"a zero byte after the 255th character is skipped, the comma still consumed",
         A(255) + "\0,C"s + kEof,
         {A(255), "C"}},
        {"quoted: 255 characters and the closing quote",
         "\"" + A(255) + "\",B" + kEof,
         {A(255), "B"}},
        {"quoted: cut after 255 characters, the rest is unquoted",
         "\"" + A(256) + "\"\r\nB" + kEof,
         {A(255), "A\"", "B"}},
        {"quoted: a zero byte after the 255th character is skipped before the closing quote",
         "\"" + A(255) + "\0\",B"s + kEof,
         {A(255), "B"}},
    };
}

// The instantiated suite is called Syntax/TextItems, so the plain tests declared further down
// under TextItems form a suite of their own and need no parameter.
class TextItems : public ::testing::TestWithParam<TextCase> {};

TEST_P(TextItems, ReadAsTheFileListReadsThem) {
    const TextCase& c = GetParam();
    const ReadResult result = ReadAllTextItems(c.bytes);
    EXPECT_EQ(result.error, 0);
    // Compares count and order as well as text, so an extra empty item at the end fails the case.
    EXPECT_THAT(result.items, ElementsAreArray(c.items));
}

INSTANTIATE_TEST_SUITE_P(Syntax, TextItems, ::testing::ValuesIn(TextCases()),
                         [](const ::testing::TestParamInfo<TextCase>& test_info) {
                             // GoogleTest wants these names unique within the suite and made of
                             // letters, digits and underscores, so two cases must not have
                             // descriptions that come out as the same name.
                             return tavello::testing::TestName(test_info.param.what);
                         });

// Error 62 means the data ended before an item began. This differs from an empty item, which has
// error 0: a lone CR LF or a run of zero bytes gives the latter.
TEST(TextItems, EndOfDataBeforeTheFirstNonBlankIsError62) {
    // Empty input makes no record and so has no zero filler to read as an item. In the last case
    // AB lies behind 0x1A and must not be reached.
    const std::vector<std::string> cases = {"", kEof, "   " + kEof, "  " + kEof + "AB\r\n"};
    for (const std::string& bytes : cases) {
        SCOPED_TRACE(::testing::PrintToString(bytes));
        DataCursor data = DataCursor::FromBytes(bytes);
        const TextItem item = ReadTextItem(data);
        EXPECT_EQ(item.error, 62);
        EXPECT_EQ(item.text, "");
        // The failed read leaves the cursor at the end, so a loop that tests for the end still
        // stops.
        EXPECT_TRUE(EndOfData(data));
    }
}

TEST(TextItems, AReadAfterTheLastItemGivesError62) {
    DataCursor data = DataCursor::FromBytes("A\r\n" + kEof);
    EXPECT_EQ(ReadTextItem(data).text, "A");
    // The first read took the CR LF along with its item, so this one meets 0x1A at once.
    EXPECT_EQ(ReadTextItem(data).error, 62);
}

TEST(EndOfData, ZeroBytesCountAsDataAnd0x1AEndsIt) {
    {
        // The suffix makes this a string of one zero byte. Without it the string would be empty
        // and the expected answer the opposite one.
        DataCursor data = DataCursor::FromBytes("\0"s);
        EXPECT_FALSE(EndOfData(data));
    }
    {
        DataCursor data = DataCursor::FromBytes(kEof + "AB");
        EXPECT_TRUE(EndOfData(data));
    }
    {
        DataCursor data = DataCursor::FromBytes("");
        EXPECT_TRUE(EndOfData(data));
    }
    {
        // A record's zero filler is data: after the last name of a 7-byte file more follows.
        DataCursor data = DataCursor::FromBytes("A.COM\r\n");
        EXPECT_EQ(ReadTextItem(data).text, "A.COM");
        // A loop that runs until the end of data therefore reads one more item here, an empty one.
        EXPECT_FALSE(EndOfData(data));
    }
}

// ---- Number items ----------------------------------------------------------------------

struct NumberCase {
    const char* what;
    std::string bytes;
    // In reading order, and exactly representable in single precision, so the test can compare
    // them with plain equality.
    std::array<float, 4> values;
};

void PrintTo(const NumberCase& c, std::ostream* os) { *os << c.what; }

class FourNumbers : public ::testing::TestWithParam<NumberCase> {};

// Reads four items from one cursor without an end test between them, so each read must leave the
// cursor where the next number can be found, whether a blank, a comma, a CR LF or a lone LF came
// between.
TEST_P(FourNumbers, ReadTheSameWhateverTheSeparators) {
    const NumberCase& c = GetParam();
    DataCursor data = DataCursor::FromBytes(c.bytes);
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const NumberItem item = ReadNumberItem(data);
        EXPECT_EQ(item.error, 0);
        EXPECT_EQ(item.value, c.values[i]);
    }
}

// The literal with zero bytes is split on purpose. An octal escape takes up to three digits, so
// "5\012" would hold a line feed and not a zero byte followed by 12. Joined, the pieces give 5,
// zero, 1, 2, which reads as 512 once the zero is skipped.
INSTANTIATE_TEST_SUITE_P(
    Layouts, FourNumbers,
    ::testing::Values(
        NumberCase{"one line, blanks", "2 512 175 354\r\n" + kEof, {2, 512, 175, 354}},
        NumberCase{"one line, commas", "2,512,175,354\r\n" + kEof, {2, 512, 175, 354}},
        NumberCase{"one per line", "2\r\n512\r\n175\r\n354\r\n" + kEof, {2, 512, 175, 354}},
        NumberCase{"LF alone between", "2\n512\n175\n354\n" + kEof, {2, 512, 175, 354}},
        NumberCase{"blanks around commas", "  2 ,  512 ,175,   354" + kEof, {2, 512, 175, 354}},
        NumberCase{
            "mixed, with empty lines", "2, 512\r\n\r\n175 354\r\n" + kEof, {2, 512, 175, 354}},
        NumberCase{"zero bytes before and inside",
                   "\0\0 2\0 5\0"
                   "12 1\0"
                   "75 354"s +
                       kEof,
                   {2, 512, 175, 354}},
        NumberCase{
            "no end-of-file byte: the filler ends the last", "2 512 175 354"s, {2, 512, 175, 354}},
        NumberCase{
            "signs, points and exponents", "-3 +.5 1.5E+2 2.5e-1" + kEof, {-3, 0.5f, 150, 0.25f}},
        NumberCase{"anything after the fourth is not read", "1,2,3,4,junk" + kEof, {1, 2, 3, 4}}),
    [](const ::testing::TestParamInfo<NumberCase>& test_info) {
        return tavello::testing::TestName(test_info.param.what);
    });

struct ParseCase {
    const char* text;
    int error;
    // Compared when error is 0; the error cases carry a 0 that is not looked at.
    float value;
};

// Tells two failures apart: 13 for text that is not a number, 6 for a number too large for single
// precision. 3.4028235E+38 is still FLT_MAX, while 3.5E+38 gives 6.
TEST(ParseNumber, FormsErrorsAndRange) {
    // Two to the power -149, about 1.401298E-45. It shows that values below the normal range are
    // kept and not flushed to zero.
    const float smallest = std::numeric_limits<float>::denorm_min();
    // 16777217 is two to the power 24 plus one, halfway between two single-precision values, and
    // goes to the even one, 16777216. The forms 0x10, inf and nan are ones strtof accepts, so a
    // parser resting on it alone would fail these cases. 1E999 is too large for a double as well
    // and still has to give 6.
    const std::vector<ParseCase> cases = {
        {"0", 0, 0},
        {"-3", 0, -3},
        {"+5", 0, 5},
        {".5", 0, 0.5f},
        {"5.", 0, 5},
        {"-.25", 0, -0.25f},
        {"007", 0, 7},
        {"1E3", 0, 1000},
        {"1e+3", 0, 1000},
        {"2.5E-2", 0, 0.025f},
        {"1.048576E+07", 0, 10485760},
        {"16777217", 0, 16777216},  // held in single precision
        {"3.4028235E+38", 0, FLT_MAX},
        {"1.401298E-45", 0, smallest},
        {"", 13, 0},
        {"A", 13, 0},
        {"12A", 13, 0},
        {".", 13, 0},
        {"+", 13, 0},
        {"-", 13, 0},
        {"E5", 13, 0},
        {"1E", 13, 0},
        {"1E+", 13, 0},
        {"1.2.3", 13, 0},
        {"--1", 13, 0},
        {"0x10", 13, 0},
        {"inf", 13, 0},
        {"nan", 13, 0},
        {"1e39", 6, 0},
        {"-1e39", 6, 0},
        {"3.5E+38", 6, 0},
        {"1E999", 6, 0},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.text);
        const NumberItem item = ParseNumber(c.text);
        EXPECT_EQ(item.error, c.error);
        if (c.error == 0) {
            // Compares bits, because plain equality would take -0 for 0.
            EXPECT_EQ(std::bit_cast<std::uint32_t>(item.value),
                      std::bit_cast<std::uint32_t>(c.value));
        }
    }
}

TEST(NumberItems, ErrorsOfSingleItems) {
    struct Case {
        std::string bytes;
        // Its length also sets how many reads are made.
        std::vector<int> errors;  // of the successive reads
    };
    // Blank and empty lines are passed over in the search for a number, so a file of nothing else
    // gives 62, whereas each would be an empty item to ReadTextItem. Between two commas there is
    // an empty item, hence 13. A failed item is still consumed: after 1e39 gives 6, the next read
    // returns the 2 without error.
    const std::vector<Case> cases = {
        {"", {62}},
        {kEof, {62}},
        {"  \r\n\r\n" + kEof, {62}},
        {"5,,6" + kEof, {0, 13}},      // the empty item between the commas
        {"5 A 6" + kEof, {0, 13, 0}},  // letters, then reading goes on after them
        {"1e39,2" + kEof, {6, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.bytes));
        DataCursor data = DataCursor::FromBytes(c.bytes);
        std::vector<int> errors;
        // Goes on after an error on purpose, to check where the failed read left the cursor.
        for (std::size_t i = 0; i < c.errors.size(); ++i)
            errors.push_back(ReadNumberItem(data).error);
        EXPECT_EQ(errors, c.errors);
    }
}

// Through the work files: the four numbers are read in one step; when any of them fails,
// none of the targets is set.
TEST(NumberItems, TheOpenWorkFileSetsNoneOfTheValuesWhenOneFails) {
    struct Case {
        std::string bytes;
        int error;
    };
    // The faults sit at different places: no number at all, the fourth missing, the third
    // malformed, the fourth too large. In the later ones two or three good numbers come before the
    // failure.
    const std::vector<Case> cases = {
        {"", 62},
        {"2,512,175\r\n" + kEof, 62},
        {"2,512,X,354\r\n" + kEof, 13},
        {"2,512,175,1E39\r\n" + kEof, 6},
        {"2,512,175,354\r\n" + kEof, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.bytes));
        tavello::testing::MemoryDisk disk;
        disk.Put("TEMPSTAT.ZQW", c.bytes);
        tavello::ErrorTrap trap;
        tavello::OpenWorkFile files(disk, trap);
        files.OpenForReading("TEMPSTAT.ZQW", 1020);
        // Opening succeeds even for the empty file, so an error seen further down comes from the
        // read.
        ASSERT_EQ(trap.error_code, 0);
        // No case holds a -1, so a target that was written to shows.
        std::array<float, 4> stats = {-1, -1, -1, -1};
        const std::array<float*, 4> targets = {&stats[0], &stats[1], &stats[2], &stats[3]};
        // The 1040 is the step number that the trap must report as error_step if the read fails.
        files.ReadNumberItems(targets, 1040);
        EXPECT_EQ(trap.error_code, c.error);
        if (c.error == 0) {
            EXPECT_EQ(stats, (std::array<float, 4>{2, 512, 175, 354}));
        } else {
            EXPECT_EQ(trap.error_step, 1040);
            // For 2,512,X,354 the 2 and the 512 read well, yet they must not show up here: values
            // are stored after the last of the four has succeeded.
            EXPECT_EQ(stats, (std::array<float, 4>{-1, -1, -1, -1}));
        }
    }
}

// ---- Number text -----------------------------------------------------------------------

struct TextOfNumber {
    float value;
    const char* text;
};

// Gives values with no handy decimal literal, such as bits 1, the smallest denormal.
float FromBits(std::uint32_t bits) { return std::bit_cast<float>(bits); }

// Pins the text down to the character: at most seven significant digits, no zero before the point,
// no trailing zeros, no sign on zero, and an exponent with its sign and at least two digits.
TEST(NumberText, NotationsRoundingAndLimits) {
    // With n significant digits and the point after the p-th, 0.1234567 has n = 7 and p = 0, so p
    // - n is -7 and it stays fixed. 0.01234567 has p = -1, so -8, and takes an exponent. Likewise
    // 1e-7 (n = 1, p = -6) stays fixed and 2.5e-7 (n = 2, p = -6) does not. For the halves,
    // 12345665 ends in a 5 after 1234566 and goes up to 1234567, where rounding to even would keep
    // the 6.
    const std::vector<TextOfNumber> cases = {
        {0.0f, "0"},
        {-0.0f, "0"},
        {0.5f, ".5"},
        {-0.5f, "-.5"},
        {-3.0f, "-3"},
        {7.0f, "7"},
        {179200.0f, "179200"},
        {-183296.0f, "-183296"},
        {123456.7f, "123456.7"},  // 123456.703125
        // Plain digits up to seven; ten million and beyond in exponent notation.
        {1234567.0f, "1234567"},
        {9999999.0f, "9999999"},
        {10000000.0f, "1E+07"},
        {10485760.0f, "1.048576E+07"},  // ten times two to the power 20
        {-10485760.0f, "-1.048576E+07"},
        {20480000.0f, "2.048E+07"},
        {12345678.0f, "1.234568E+07"},
        {16777216.0f, "1.677722E+07"},
        {99999992.0f, "9.999999E+07"},
        // Exact halves in the eighth digit go up, whatever the seventh.
        {12345665.0f, "1.234567E+07"},
        {8388607.5f, "8388608"},
        {1234567.5f, "1234568"},
        {1234568.5f, "1234569"},
        {1000000.5f, "1000001"},
        {-1000000.5f, "-1000001"},
        {123456.25f, "123456.3"},
        {12345.125f, "12345.13"},
        // Rounded on the exact value of the single-precision number.
        {0.1f, ".1"},  // 0.100000001490116...
        {343052.5625f, "343052.6"},
        // A carry into a new digit, which can move the number into the other notation.
        {0.01f, ".01"},            // 0.0099999997764825...
        {1e-6f, ".000001"},        // 9.99999997e-07
        {1e-8f, "1E-08"},          // 9.99999994e-09
        {1e11f, "1E+11"},          // 99999997952
        {9999999.5f, "1E+07"},     // held as 10000000: no single-precision value between
        {999999.95f, "999999.9"},  // 999999.9375: no carry
        // The fixed range ends at p - n = -7 below and p = 7 above.
        {0.1234567f, ".1234567"},
        {0.01234567f, "1.234567E-02"},
        {1e-7f, ".0000001"},  // 1.00000001e-07
        {2.5e-7f, "2.5E-07"},
        {1.2345e-7f, "1.2345E-07"},
        // Tiny and huge.
        {FromBits(1), "1.401298E-45"},  // the smallest denormal
        {-FromBits(1), "-1.401298E-45"},
        {3.4e38f, "3.4E+38"},
        {FLT_MAX, "3.402823E+38"},
        {-FLT_MAX, "-3.402823E+38"},
        // Defined for every value, though none of these reaches a work file.
        {std::numeric_limits<float>::infinity(), "3.402823E+38"},
        {-std::numeric_limits<float>::infinity(), "-3.402823E+38"},
        {std::numeric_limits<float>::quiet_NaN(), "0"},
    };
    for (const TextOfNumber& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(NumberText(c.value), c.text);
    }
}

TEST(NumberText, EveryWholeNumberBelowTenMillionIsItsDigits) {
    // All lie below two to the power 24, so the cast to float is exact. Zero is left out because
    // the negative check would ask for "-0", while both zeros are written as 0.
    for (int v : {1, 9, 10, 99, 100, 1000, 4096, 65535, 65536, 999999, 1000000, 8388608, 9999998}) {
        EXPECT_EQ(NumberText(static_cast<float>(v)), std::to_string(v));
        EXPECT_EQ(NumberText(static_cast<float>(-v)), "-" + std::to_string(v));
    }
}

// ---- Written lines ---------------------------------------------------------------------

TEST(WrittenLines, FieldLineQuotesTextUnchangedAndWritesNumberText) {
    const std::vector<LineField> label = {std::string("GAMES              "), std::string(" 23"),
                                          179200.0f, -183296.0f, std::string("2S")};
    EXPECT_EQ(FieldLine(label), "\"GAMES              \",\" 23\",179200,-183296,\"2S\"\r\n");

    // Inner quotes are not doubled or escaped. Read back, the item would end at the quote before
    // hi, so text that has to survive the round trip must not hold one.
    const std::vector<LineField> quoted = {std::string("say \"hi\", then go")};
    EXPECT_EQ(FieldLine(quoted), "\"say \"hi\", then go\"\r\n");

    // An empty text still gives a pair of quotes, which reads back as an empty item.
    const std::vector<LineField> empty = {std::string()};
    EXPECT_EQ(FieldLine(empty), "\"\"\r\n");

    const std::vector<LineField> big = {10485760.0f, 0.5f};
    EXPECT_EQ(FieldLine(big), "1.048576E+07,.5\r\n");
}

// No quoting, no escaping and no length limit. The 300 letters are written whole, though
// ReadTextItem would give them back as items of 255 and 45.
TEST(WrittenLines, PlainLineIsTheBytesAndCrLf) {
    EXPECT_EQ(PlainLine("A.COM"), "A.COM\r\n");
    EXPECT_EQ(PlainLine(""), "\r\n");
    EXPECT_EQ(PlainLine("A, \"B\"\x81"), "A, \"B\"\x81\r\n");
    EXPECT_EQ(PlainLine(std::string(300, 'L')), std::string(300, 'L') + "\r\n");
}

}  // namespace
}  // namespace dos
