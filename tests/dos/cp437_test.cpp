// The PC character set: every code to its glyph and back, the glyphs the screens draw, the
// look-alikes keyboards send, the ASCII stand-ins for terminals without UTF-8, and UTF-8.
#include "dos/cp437.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <set>
#include <string>

#include "support/text.hpp"

namespace dos {
namespace {

using tavello::testing::TestName;

// The table and its inverse are checked together: a glyph that is wrong in one direction only does
// not lead back to its code. The loop starts at 1 because code 0 gives the blank, which comes back
// as 32 and not as 0.
TEST(Cp437, EveryCodeComesBackFromItsGlyph) {
    // The counter is an int because a std::uint8_t would wrap from 255 to 0 and never reach 256,
    // so the loop would not end.
    for (int code = 1; code < 256; ++code) {
        const auto ch = static_cast<std::uint8_t>(code);
        const char32_t glyph = Cp437ToUnicode(ch);
        // std::hex comes after the code has been written, so a failure names the code in decimal
        // and its glyph in hexadecimal.
        SCOPED_TRACE(::testing::Message() << "code " << code << ", glyph U+" << std::hex
                                          << static_cast<std::uint32_t>(glyph));
        EXPECT_EQ(UnicodeToCp437(glyph), std::optional<std::uint8_t>(ch));
    }
}

// 0 has no picture of its own: it shows as a blank, and a blank is read back as 32.
TEST(Cp437, ZeroShowsAsABlankAndTheBlankIsCode32) {
    EXPECT_EQ(Cp437ToUnicode(0), U' ');
    EXPECT_EQ(UnicodeToCp437(U' '), std::optional<std::uint8_t>(32));
}

// Two codes with one glyph would leave UnicodeToCp437 no single answer. Code 0 is left out because
// its blank is already in the set as the glyph of 32: counting it would still give 255.
TEST(Cp437, NoTwoCodesFrom1To255ShareAGlyph) {
    std::set<char32_t> glyphs;
    for (int code = 1; code < 256; ++code)
        glyphs.insert(Cp437ToUnicode(static_cast<std::uint8_t>(code)));
    EXPECT_EQ(glyphs.size(), 255u);
}

struct GlyphCase {
    const char* what;
    std::uint8_t code;
    char32_t glyph;
};

// GoogleTest finds this overload through the namespace of GlyphCase, so it has to stay beside the
// type. Without it a failure would dump the raw bytes of the struct.
void PrintTo(const GlyphCase& c, std::ostream* os) { *os << c.what; }

class Cp437Glyph : public ::testing::TestWithParam<GlyphCase> {};

TEST_P(Cp437Glyph, IsTheOneThePcShows) {
    const GlyphCase& c = GetParam();
    EXPECT_EQ(static_cast<std::uint32_t>(Cp437ToUnicode(c.code)),
              static_cast<std::uint32_t>(c.glyph));
}

// Codes below 32 and code 127 are listed with pictures, not with the control characters of the
// same number: 0x1B gives a left arrow, not U+001B.
const GlyphCase kGlyphCases[] = {
    {"control 1: white smiling face", 0x01, U'\u263A'},
    {"control 9: white circle", 0x09, U'\u25CB'},
    {"control 26: right arrow", 0x1A, U'\u2192'},
    {"control 27: left arrow", 0x1B, U'\u2190'},
    {"control 31: down triangle", 0x1F, U'\u25BC'},
    {"letter A", 0x41, U'A'},
    {"tilde", 0x7E, U'~'},
    {"127: house", 0x7F, U'\u2302'},
    {"128: C cedilla", 0x80, U'\u00C7'},
    {"130: e acute", 0x82, U'\u00E9'},
    {"light shade", 0xB0, U'\u2591'},
    {"single vertical", 0xB3, U'\u2502'},
    {"double vertical", 0xBA, U'\u2551'},
    {"double top right corner", 0xBB, U'\u2557'},
    {"double bottom right corner", 0xBC, U'\u255D'},
    {"double bottom left corner", 0xC8, U'\u255A'},
    {"double top left corner", 0xC9, U'\u2554'},
    {"single horizontal", 0xC4, U'\u2500'},
    {"double horizontal", 0xCD, U'\u2550'},
    {"full block", 0xDB, U'\u2588'},
    {"225: sharp s", 0xE1, U'\u00DF'},
    {"230: micro sign", 0xE6, U'\u00B5'},
    {"234: omega", 0xEA, U'\u03A9'},
    {"254: the field square", 0xFE, U'\u25A0'},
    {"255: no-break space", 0xFF, U'\u00A0'},
};

// The text in what becomes the name of the test. GoogleTest wants names in a suite to be unique,
// so two rows of one table must not give the same name.
INSTANTIATE_TEST_SUITE_P(Codes, Cp437Glyph, ::testing::ValuesIn(kGlyphCases),
                         [](const auto& test_info) { return TestName(test_info.param.what); });

struct TypedCase {
    const char* what;
    char32_t typed;
    // Empty when the character has no code; the test compares the whole optional, so an unexpected
    // code fails as surely as a missing one.
    std::optional<std::uint8_t> code;
};

void PrintTo(const TypedCase& c, std::ostream* os) { *os << c.what; }

class Cp437Typed : public ::testing::TestWithParam<TypedCase> {};

TEST_P(Cp437Typed, GivesThePcCodeOrNone) {
    const TypedCase& c = GetParam();
    EXPECT_EQ(UnicodeToCp437(c.typed), c.code);
}

// Look-alikes work in one direction only: typed U+03B2 gives 0xE1, but 0xE1 is shown as U+00DF.
// Likewise U+0007 has no code although code 7 has a glyph, since it is the picture that maps back
// and not the control number.
const TypedCase kTypedCases[] = {
    {"beta stands for sharp s", U'\u03B2', 0xE1},
    {"Greek mu stands for the micro sign", U'\u03BC', 0xE6},
    {"ohm sign stands for omega", U'\u2126', 0xEA},
    {"the zero code is not typed", U'\0', std::nullopt},
    {"a control code typed as such has no PC code", U'\x07', std::nullopt},
    {"DEL has no PC code", U'\x7F', std::nullopt},
    {"euro sign is not in the set", U'\u20AC', std::nullopt},
    {"capital A grave is not in the set", U'\u00C0', std::nullopt},
    {"beyond the basic plane", U'\U0001F600', std::nullopt},
};

INSTANTIATE_TEST_SUITE_P(Keys, Cp437Typed, ::testing::ValuesIn(kTypedCases),
                         [](const auto& test_info) { return TestName(test_info.param.what); });

// The controls end at the blank and DEL is one; the PC's high codes and C1's range are not.
TEST(IsControlCharacter, IsC0AndDelAlone) {
    // 0x7F and 0x2302 keep the character apart from its picture: DEL is a control, while the house
    // that code 127 shows is not.
    const struct {
        char32_t code;
        bool control;
    } cases[] = {{0x00, true},  {'\t', true},  {0x1B, true},   {0x1F, true},
                 {' ', false},  {'~', false},  {0x7F, true},   {0x80, false},
                 {0x9B, false}, {0xFF, false}, {0x2302, false}};
    // The unary plus turns the char32_t into an ordinary integer, so that the message shows a
    // number.
    for (const auto& c : cases) EXPECT_EQ(IsControlCharacter(c.code), c.control) << +c.code;
}

TEST(Cp437ToAscii, PrintableAsciiStandsForItself) {
    for (int code = 0x20; code < 0x7F; ++code) {
        EXPECT_EQ(Cp437ToAscii(static_cast<std::uint8_t>(code)), static_cast<char>(code)) << code;
    }
}

TEST(Cp437ToAscii, EveryStandInIsPrintableAscii) {
    // All 256 codes are tried, 0 included, as each needs something a terminal can draw. Both
    // bounds matter: a byte from 0x80 up is negative where char is signed and fails the first, and
    // where char is unsigned it fails the second.
    for (int code = 0; code < 256; ++code) {
        const char stand_in = Cp437ToAscii(static_cast<std::uint8_t>(code));
        EXPECT_GE(stand_in, 0x20) << code;
        EXPECT_LT(stand_in, 0x7F) << code;
    }
}

struct StandInCase {
    const char* what;
    std::uint8_t code;
    char stand_in;
};

void PrintTo(const StandInCase& c, std::ostream* os) { *os << c.what; }

class Cp437StandIn : public ::testing::TestWithParam<StandInCase> {};

TEST_P(Cp437StandIn, DrawsTheScreenInAscii) {
    const StandInCase& c = GetParam();
    EXPECT_EQ(Cp437ToAscii(c.code), c.stand_in);
}

const StandInCase kStandInCases[] = {
    {"zero is a blank", 0x00, ' '},
    {"no-break space is a blank", 0xFF, ' '},
    {"field square", 0xFE, '#'},
    {"light shade", 0xB0, '#'},
    {"dark shade", 0xB2, '#'},
    {"full block", 0xDB, '#'},
    {"upper half block", 0xDF, '#'},
    {"single vertical", 0xB3, '|'},
    {"double vertical", 0xBA, '|'},
    {"single horizontal", 0xC4, '-'},
    {"double horizontal", 0xCD, '='},
    {"double top left corner", 0xC9, '+'},
    {"double top right corner", 0xBB, '+'},
    {"double bottom left corner", 0xC8, '+'},
    {"double bottom right corner", 0xBC, '+'},
    {"single top left corner", 0xDA, '+'},
    {"single bottom right corner", 0xD9, '+'},
    {"single cross", 0xC5, '+'},
    {"right tee", 0xB4, '+'},
    {"a control picture", 0x01, '?'},
    {"house", 0x7F, '?'},
    {"an accented letter", 0x82, '?'},
    {"a Greek letter", 0xE0, '?'},
    {"superscript two", 0xFD, '?'},
};

INSTANTIATE_TEST_SUITE_P(Codes, Cp437StandIn, ::testing::ValuesIn(kStandInCases),
                         [](const auto& test_info) { return TestName(test_info.param.what); });

struct Utf8Case {
    const char* what;
    char32_t code;
    std::string bytes;
};

void PrintTo(const Utf8Case& c, std::ostream* os) { *os << c.what; }

class Utf8 : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8, AppendsTheBytesOfTheCharacter) {
    const Utf8Case& c = GetParam();
    // The string starts with a character so that overwriting would show: e acute must leave 'x',
    // 0xC3, 0xA9.
    std::string out = "x";
    AppendUtf8(out, c.code);
    EXPECT_EQ(out, "x" + c.bytes);
}

// The rows sit on both sides of the points where the length changes, such as U+007F with one byte
// and U+0080 with two. U+2554 splits into the bits 0010, 010101 and 010100, which gives 0xE2,
// 0x95, 0x94.
const Utf8Case kUtf8Cases[] = {
    {"one byte", U'A', "A"},
    {"largest of one byte", U'\x7F', "\x7F"},
    {"smallest of two bytes", U'\u0080', "\xC2\x80"},
    {"e acute", U'\u00E9', "\xC3\xA9"},
    {"largest of two bytes", U'\u07FF', "\xDF\xBF"},
    {"smallest of three bytes", U'\u0800', "\xE0\xA0\x80"},
    {"double top left corner", U'\u2554', "\xE2\x95\x94"},
    {"largest of three bytes", U'\uFFFD', "\xEF\xBF\xBD"},
    {"four bytes", U'\U0001F600', "\xF0\x9F\x98\x80"},
};

INSTANTIATE_TEST_SUITE_P(Lengths, Utf8, ::testing::ValuesIn(kUtf8Cases),
                         [](const auto& test_info) { return TestName(test_info.param.what); });

// One character at a time: what it is and how many bytes it takes, or how many bytes are
// invalid, or that more bytes are needed.
TEST(DecodeUtf8Step, GivesTheCharacterOrTheBytesThatAreNot) {
    using Kind = Utf8Step::Kind;
    // An invalid length says how much to skip. In E2 82 'x' it is 2, so 'x' is left for the next
    // step, while E2 82 at the end of the input is incomplete because a third byte may still come.
    // Literals are split before "a" because a hex escape would otherwise take that letter as
    // another digit.
    const struct {
        const char* what;
        std::string bytes;
        Kind kind;
        char32_t code;
        std::size_t length;
    } cases[] = {
        {"ASCII", "a\xC3", Kind::kCode, U'a', 1},
        {"two bytes",
         "\xC3\xA9"
         "x",
         Kind::kCode, 0xE9, 2},
        {"three bytes", "\xE2\x82\xAC", Kind::kCode, 0x20AC, 3},
        {"four bytes", "\xF0\x9F\x98\x80", Kind::kCode, 0x1F600, 4},
        {"a continuation byte alone",
         "\x80"
         "a",
         Kind::kInvalid, 0, 1},
        {"a lead byte UTF-8 never uses", "\xC0\xAF", Kind::kInvalid, 0, 1},
        {"overlong three bytes, whole", "\xE0\x80\xAF", Kind::kInvalid, 0, 3},
        {"a surrogate, whole", "\xED\xA0\x80", Kind::kInvalid, 0, 3},
        {"past U+10FFFF, whole", "\xF4\x90\x80\x80", Kind::kInvalid, 0, 4},
        {"broken off by a byte that cannot continue",
         "\xE2\x82"
         "x",
         Kind::kInvalid, 0, 2},
        {"ends inside a sequence", "\xE2\x82", Kind::kIncomplete, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Utf8Step step = DecodeUtf8Step(c.bytes);
        EXPECT_EQ(step.kind, c.kind);
        // The code is compared only where a character was decoded; the zeros in the other rows are
        // not checked.
        if (c.kind == Kind::kCode) {
            EXPECT_EQ(step.code, c.code);
        }
        // The length given in the incomplete row is not compared either; that row tests the kind
        // alone.
        if (c.kind != Kind::kIncomplete) {
            EXPECT_EQ(step.length, c.length);
        }
    }
}

TEST(DecodeUtf8, RefusesOverlongFormsSurrogatesAndTruncation) {
    std::u32string out;
    // One character of each length, 1 + 2 + 3 + 4 bytes, must come out as four code points in
    // order.
    EXPECT_TRUE(DecodeUtf8("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", out));
    EXPECT_EQ(out, (std::u32string{U'a', 0xE9, 0x20AC, 0x1F600}));
    // Here the text is complete, so E2 82, which the single step calls incomplete, has to be
    // refused.
    for (const std::string bad :
         {"\xC0\xAF", "\xE0\x80\xAF", "\xED\xA0\x80", "\xE2\x82", "\xF4\x90\x80\x80", "\x80"}) {
        SCOPED_TRACE(bad);
        // Only the refusal is checked, not what out holds after it.
        EXPECT_FALSE(DecodeUtf8(bad, out));
    }
}

TEST(IsUtf8, AgreesWithDecodeUtf8AfterAnyRunOfAscii) {
    std::u32string out;
    for (const std::string text :
         {"", "plain", "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", "ascii then \x80", "\xC0\xAF",
          "ab\xE2\x82", "\xED\xA0\x80z", "x\xF4\x90\x80\x80"}) {
        SCOPED_TRACE(text);
        // The two functions are compared with each other, so the right answers rest on the
        // DecodeUtf8 test above. The rows put the first byte beyond ASCII at the start, after a
        // run of ASCII or nowhere, and "ab" with E2 82 breaks off at the very end.
        EXPECT_EQ(IsUtf8(text), DecodeUtf8(text, out));
    }
}

}  // namespace
}  // namespace dos
