// What the terminfo entry of a terminal type gives: whether it is known, its colours and the
// key strings with the keys they stand for; and which locale settings mean UTF-8.
#include "platform/terminfo.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "support/text.hpp"

namespace platform {
namespace {

using tavello::testing::TestName;

// A row lists only some of the keys an entry may have, so an entry with further keys still passes.
// Colours of 0 alone do not show an unknown type, since vt100 is known and has 0 too; that is why
// `known` is checked apart from them.
struct TermCase {
    const char* what;
    const char* term;  // null: TERM unset
    bool known;
    int colors;
    std::vector<std::pair<std::string, console::KeyRead>> keys;  // among the entry's keys
    std::vector<std::uint8_t> absent;  // scan codes the entry has no key for
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// type. Without it a failure would show the parameter as raw bytes.
void PrintTo(const TermCase& c, std::ostream* os) { *os << c.what; }

// The key a string stands for, or nothing when the entry lacks the string.
std::optional<console::KeyRead> KeyOf(const TerminalTraits& traits, const std::string& bytes) {
    // The whole string has to match, not a prefix: "\x1b[" does not find "\x1b[Z". If a string
    // were listed twice, the first entry would count.
    for (const auto& [sequence, key] : traits.keys)
        if (sequence == bytes) return key;
    return std::nullopt;
}

// The instantiated suite is registered as Entries/TerminalType, so the plain TEST further down can
// use the name TerminalType without mixing fixtures.
class TerminalType : public ::testing::TestWithParam<TermCase> {};

TEST_P(TerminalType, GivesItsColoursAndKeys) {
    const TermCase& c = GetParam();
    const TerminalTraits traits = ReadTerminalTraits(c.term, -1);
    EXPECT_EQ(traits.known, c.known);
    EXPECT_EQ(traits.colors, c.colors);
    if (!c.known) {
        EXPECT_TRUE(traits.keys.empty());
    }
    for (const auto& [bytes, key] : c.keys) {
        // An empty optional never equals a key, so a string the entry lacks fails here as a wrong
        // key does. PrintToString makes the escape bytes readable in the message.
        EXPECT_EQ(KeyOf(traits, bytes), key) << ::testing::PrintToString(bytes);
    }
    // This goes through all keys read, not just those of the row, so a key the row does not
    // mention must also have a non-empty string and be an extended key.
    for (const auto& [bytes, key] : traits.keys) {
        EXPECT_FALSE(bytes.empty());
        EXPECT_TRUE(key.IsExtended()) << ::testing::PrintToString(bytes);
        // The cast prints the scan code as a number; a uint8_t would be streamed as a character.
        for (const std::uint8_t scan : c.absent) EXPECT_NE(key.scan, scan) << int(scan);
    }
}

console::KeyRead Ext(std::uint8_t scan) { return console::KeyRead::Extended(scan); }

// Must stay above kTermCases, which copies it during initialization: within one source file such
// objects are initialized in the order they are defined. The arrows are in the ESC O form that the
// xterm entry gives, while the linux rows have ESC [.
const std::vector<std::pair<std::string, console::KeyRead>> kXtermKeys = {
    {"\x1bOP", Ext(console::scan::kF1)},    {"\x1b[21~", Ext(console::scan::kF10)},
    {"\x1b[24~", Ext(console::scan::kF12)}, {"\x1bOH", Ext(console::scan::kHome)},
    {"\x1bOF", Ext(console::scan::kEnd)},   {"\x1bOA", Ext(console::scan::kUp)},
    {"\x1bOB", Ext(console::scan::kDown)},  {"\x1bOD", Ext(console::scan::kLeft)},
    {"\x1bOC", Ext(console::scan::kRight)}, {"\x1b[5~", Ext(console::scan::kPgUp)},
    {"\x1b[6~", Ext(console::scan::kPgDn)}, {"\x1b[2~", Ext(console::scan::kIns)},
    {"\x1b[3~", Ext(console::scan::kDel)},  {"\x1b[Z", Ext(console::scan::kShiftTab)},
};

// Each `what` also becomes the test's name through TestName, so the descriptions have to stay
// distinct after that conversion. The kF1 + 4 in the linux row is F5, as function key scan codes
// run on from F1: "[[A" is F1, "[[E" four further.
const TermCase kTermCases[] = {
    {"xterm: eight colours", "xterm", true, 8, kXtermKeys, {}},
    {"xterm-256color: 256 colours, the keys of xterm", "xterm-256color", true, 256, kXtermKeys, {}},
    {"vt100: no colours, no Shift+Tab",
     "vt100",
     true,
     0,
     {{"\x1bOP", Ext(console::scan::kF1)},
      {"\x1bOx", Ext(console::scan::kF10)},
      {"\x1bOA", Ext(console::scan::kUp)}},
     {console::scan::kShiftTab}},
    {"linux console: eight colours, keys of its own",
     "linux",
     true,
     8,
     {{"\x1b[[A", Ext(console::scan::kF1)},
      {"\x1b[[E", Ext(console::scan::kF1 + 4)},
      {"\x1b[1~", Ext(console::scan::kHome)},
      {"\x1b[4~", Ext(console::scan::kEnd)},
      {"\x1b[A", Ext(console::scan::kUp)},
      {"\x1b\t", Ext(console::scan::kShiftTab)}},
     {}},
    {"unknown type: plain, no keys", "no-such-terminal-type", false, 0, {}, {}},
    {"TERM unset", nullptr, false, 0, {}, {}},
    {"TERM empty", "", false, 0, {}, {}},
};

INSTANTIATE_TEST_SUITE_P(Entries, TerminalType, ::testing::ValuesIn(kTermCases),
                         [](const auto& test_info) { return TestName(test_info.param.what); });

// Each reading lets go of the entry it loaded, so the next one reads its own.
TEST(TerminalType, ReadingOneAfterAnotherGivesEachItsOwnTraits) {
    // The order matters: the type with the most colours and a Shift+Tab string comes first, so
    // anything left of it would show in vt100 as 256 colours or a key for "\x1b[Z".
    EXPECT_EQ(ReadTerminalTraits("xterm-256color", -1).colors, 256);
    const TerminalTraits vt100 = ReadTerminalTraits("vt100", -1);
    EXPECT_EQ(vt100.colors, 0);
    EXPECT_EQ(KeyOf(vt100, "\x1b[Z"), std::nullopt);
    // An unknown type straight after a known one must not be answered from the entry read before.
    EXPECT_FALSE(ReadTerminalTraits("no-such-terminal-type", -1).known);
    const TerminalTraits linux_console = ReadTerminalTraits("linux", -1);
    EXPECT_EQ(linux_console.colors, 8);
    EXPECT_EQ(KeyOf(linux_console, "\x1b[[A"), Ext(console::scan::kF1));
}

// The three settings stand in order of precedence. Null means unset, and an empty string is passed
// over in the same way.
struct LocaleCase {
    const char* what;
    const char* lc_all;
    const char* lc_ctype;
    const char* lang;
    bool utf8;
};

void PrintTo(const LocaleCase& c, std::ostream* os) { *os << c.what; }

class Locale : public ::testing::TestWithParam<LocaleCase> {};

TEST_P(Locale, IsUtf8WhenTheFirstValueSetNamesIt) {
    const LocaleCase& c = GetParam();
    EXPECT_EQ(LocaleIsUtf8(c.lc_all, c.lc_ctype, c.lang), c.utf8);
}

// The first non-empty value decides even when it says no: with LC_CTYPE "C" and LANG "en_US.UTF-8"
// the result is false. Case and the hyphen do not matter, and a modifier such as "@euro" may
// follow. The UTF-16 row keeps a match on "UTF" alone from passing.
const LocaleCase kLocaleCases[] = {
    {"LANG C.UTF-8", nullptr, nullptr, "C.UTF-8", true},
    {"LANG in lower case without hyphen", nullptr, nullptr, "en_US.utf8", true},
    {"LANG in upper case without hyphen", nullptr, nullptr, "en_US.UTF8", true},
    {"LANG with a modifier", nullptr, nullptr, "de_DE.UTF-8@euro", true},
    {"LC_CTYPE decides before LANG", nullptr, "de_DE.UTF-8", "C", true},
    {"LC_CTYPE C before a UTF-8 LANG", nullptr, "C", "en_US.UTF-8", false},
    {"LC_ALL decides before the others", "C", "de_DE.UTF-8", "en_US.UTF-8", false},
    {"LC_ALL UTF-8 before C", "en_US.UTF-8", "C", "C", true},
    {"empty values do not count", "", "", "fr_FR.UTF-8", true},
    {"POSIX", nullptr, nullptr, "POSIX", false},
    {"Latin-1", nullptr, nullptr, "de_DE.ISO-8859-1", false},
    {"UTF-16 is not UTF-8", nullptr, nullptr, "en_US.UTF-16", false},
    {"nothing set", nullptr, nullptr, nullptr, false},
    {"everything empty", "", "", "", false},
};

INSTANTIATE_TEST_SUITE_P(Settings, Locale, ::testing::ValuesIn(kLocaleCases),
                         [](const auto& test_info) { return TestName(test_info.param.what); });

}  // namespace
}  // namespace platform
