// The field editor of the entry screens, driven by scripted keys: what the bar shows after each
// group of keys, the text and flag it returns, and where it leaves the cursor.
#include "console/field_editor.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "support/script_keyboard.hpp"
#include "support/scripted_run.hpp"

namespace console {
namespace {

using namespace tavello::testing;

// The squares of an empty field.
std::string Bar(int n) { return tavello::testing::Repeat("■", n); }

// The background is the high half of the byte and the letter colour the low half: 1 * 16 + 14 =
// 0x1E, the same pair as SetColors(14, 1).
constexpr std::uint8_t kFieldColours = 0x1E;  // yellow on blue, the entry screens' colours

// One call of the field editor on a screen in yellow on blue, with a label written before the
// field and a line of text below it (neither may change). `screens[i]` is the screen as the
// editor began to read the keys of chunk i.
struct FieldRun {
    Screen screen;
    CountingSpeaker speaker;
    FieldState field;
    std::vector<Screen> screens;
    int keys_read = 0;
    // True when the script ran out of keys before the editor returned; the field then holds
    // whatever the editor had left in it.
    bool keyboard_ended = false;

    // The whole call happens in the constructor, so a test builds a FieldRun and then only looks
    // at its members. Rows and columns count from 1.
    FieldRun(int width, int row, int col, std::vector<std::string> chunks) {
        screen.SetColors(14, 1);
        screen.Clear();
        screen.Locate(row, 1);
        screen.Print("Label:");
        screen.Locate(row + 1, 1);
        screen.Print("below");
        field.width = width;
        field.row = row;
        field.column = col;
        field.text = "left over";
        field.extended_key = true;
        // Printing "below" left the cursor on the next row, so it is put back on the field's first
        // cell before the call.
        screen.Locate(row, col);

        tavello::ScriptKeyboard keyboard(screen, std::move(chunks));
        Console console{screen, keyboard, speaker};
        try {
            FieldEditor(console, field);
        } catch (const KeyboardEnded&) {
            keyboard_ended = true;
        }
        // The keyboard lives only as long as this constructor, so its records are copied out. This
        // comes after the catch, so they are filled in even when the keys ran out.
        screens = keyboard.screens();
        keys_read = keyboard.keys_read();
    }
};

// The name field of the name screen: 17 cells from row 9, column 27 (columns 27 to 43).
constexpr int kRow = 9;
constexpr int kCol = 27;
constexpr int kWidth = 17;

// Both columns are inclusive: 27 + 17 - 1 = 43 is the field's last cell.
std::string FieldCells(const Screen& screen) {
    return Cells(screen, kRow, kCol, kCol + kWidth - 1);
}

// What lies around the field is never written.
void ExpectSurroundingsKept(const Screen& screen) {
    // "Label:" takes columns 1 to 6, which leaves 27 - 7 = 20 blanks in columns 7 to 26.
    EXPECT_EQ(Cells(screen, kRow, 1, kCol - 1), "Label:" + Blanks(kCol - 7)) << Dump(screen);
    // Columns 44 to 80 are 80 - 27 - 17 + 1 = 37 blanks, so a bar drawn one cell too long fails
    // here.
    EXPECT_EQ(Cells(screen, kRow, kCol + kWidth, 80), Blanks(80 - kCol - kWidth + 1))
        << Dump(screen);
    EXPECT_EQ(Row(screen, kRow + 1), "below") << Dump(screen);
    for (int row = 1; row <= Screen::kRows; ++row) {
        if (row != kRow && row != kRow + 1) {
            EXPECT_EQ(Row(screen, row), "") << "row " << row;
        }
    }
}

// The only chunk is Enter, so the one recorded screen shows what the editor drew by itself. The
// cells are checked as codes too: 254 is the square, in the colours set before the call.
TEST(FieldEditor, TheBarIsDrawnAtTheFieldInTheCurrentColoursBeforeTheFirstKey) {
    FieldRun run(kWidth, kRow, kCol, {"\r"});
    ASSERT_EQ(run.screens.size(), 1u);
    const Screen& before = run.screens[0];
    EXPECT_EQ(FieldCells(before), Bar(kWidth));
    for (int col = kCol; col < kCol + kWidth; ++col) {
        EXPECT_EQ(before.At(kRow, col), (Cell{254, kFieldColours})) << col;
    }
    ExpectSurroundingsKept(before);
    ExpectCursor(before, kRow, kCol);
    EXPECT_FALSE(before.CursorVisible());
}

// The cursor stands one cell after the last typed character: "GAMES" gives 27 + 5 = 32, an empty
// text 27, and a full field 27 + 17 = 44, already outside the field.
struct EnterCase {
    const char* what;
    std::string typed;   // the chunk before Enter
    std::string before;  // the field's cells as Enter is read
    int cursor_col;      // the cursor as Enter is read
};

void PrintTo(const EnterCase& c, std::ostream* os) { *os << c.what; }

class FieldEditorEnter : public ::testing::TestWithParam<EnterCase> {};

// Enter must change the screen in one way only, by turning the squares left over into blanks. The
// last recorded screen shows the bar just before Enter, and run.screen shows it after the call.
TEST_P(FieldEditorEnter, ReturnsTheTextAndBlanksTheRestOfTheBar) {
    const EnterCase& c = GetParam();
    std::vector<std::string> chunks;
    // An empty text adds no chunk, so that each chunk holds at least one key and the number of
    // screens can be compared with the number of chunks.
    if (!c.typed.empty()) chunks.push_back(c.typed);
    chunks.push_back("\r");
    FieldRun run(kWidth, kRow, kCol, chunks);
    ASSERT_FALSE(run.keyboard_ended);
    EXPECT_EQ(run.field.text, c.typed);
    EXPECT_FALSE(run.field.extended_key);

    ASSERT_EQ(run.screens.size(), chunks.size());
    EXPECT_EQ(FieldCells(run.screens.back()), c.before) << "each letter replaces a square";
    ExpectCursor(run.screens.back(), kRow, c.cursor_col);

    const int length = static_cast<int>(c.typed.size());
    EXPECT_EQ(FieldCells(run.screen), c.typed + Blanks(kWidth - length));
    // For "GAMES" these are columns 32 to 43; they must be real blanks in the field's colours. A
    // full field leaves no cell to check.
    for (int col = kCol + length; col < kCol + kWidth; ++col) {
        EXPECT_EQ(run.screen.At(kRow, col), (Cell{' ', kFieldColours})) << col;
    }
    ExpectSurroundingsKept(run.screen);
    // Column 44 is the cell after the field; the cursor ends there however short the text is.
    ExpectCursor(run.screen, kRow, 44);
}

const EnterCase kEnterCases[] = {
    {"after some text", "GAMES", "GAMES" + Bar(12), 32},
    {"at once gives an empty text", "", Bar(kWidth), kCol},
    {"in a full field writes nothing more", "ABCDEFGHIJKLMNOPQ", "ABCDEFGHIJKLMNOPQ", 44},
};

// GoogleTest takes only letters, digits and underscores in the name of a case, and these
// descriptions have blanks, so they go through TestName.
INSTANTIATE_TEST_SUITE_P(Texts, FieldEditorEnter, ::testing::ValuesIn(kEnterCases),
                         [](const auto& test_info) { return TestName(test_info.param.what); });

// The ignored letter must not be counted: if "R" were kept out of sight, Backspace would remove it
// and leave the "Q" standing.
TEST(FieldEditor, AnEighteenthCharacterIsIgnoredAndBackspaceThenRemovesTheSeventeenth) {
    // screens[1] follows the 17 letters, screens[2] the extra "R" and screens[3] the Backspace.
    FieldRun run(kWidth, kRow, kCol, {"ABCDEFGHIJKLMNOPQ", "R", "\b", "\r"});
    ASSERT_EQ(run.screens.size(), 4u);
    const Screen& full = run.screens[1];
    const Screen& after_extra = run.screens[2];
    EXPECT_EQ(FieldCells(full), "ABCDEFGHIJKLMNOPQ");
    EXPECT_EQ(Dump(after_extra), Dump(full)) << "the 18th character changes nothing";
    EXPECT_EQ(after_extra.CursorColumn(), full.CursorColumn());
    // Column 44 is where an 18th letter would have landed.
    EXPECT_EQ(Cells(after_extra, kRow, 44, 44), " ");

    EXPECT_EQ(FieldCells(run.screens[3]), "ABCDEFGHIJKLMNOP" + Bar(1));
    EXPECT_EQ(run.field.text, "ABCDEFGHIJKLMNOP");
    EXPECT_EQ(FieldCells(run.screen), "ABCDEFGHIJKLMNOP ");
    ExpectSurroundingsKept(run.screen);
    ExpectCursor(run.screen, kRow, 44);
}

// Two Backspaces take "ABC" back to "A", so 16 squares must show again. The "D" then goes into the
// second cell, which proves that the place for the next letter moved back with the text.
TEST(FieldEditor, BackspaceRedrawsTheBarUnderTheRemainingTextAndTypingGoesOn) {
    FieldRun run(kWidth, kRow, kCol, {"ABC", "\b\b", "D", "\r"});
    ASSERT_EQ(run.screens.size(), 4u);
    EXPECT_EQ(FieldCells(run.screens[2]), "A" + Bar(16));
    ExpectSurroundingsKept(run.screens[2]);
    EXPECT_EQ(FieldCells(run.screens[3]), "AD" + Bar(15));
    EXPECT_EQ(run.field.text, "AD");
    EXPECT_EQ(FieldCells(run.screen), "AD" + Blanks(15));
}

// Each Backspace has its own chunk, so each has a screen after it to compare with the untouched
// bar.
TEST(FieldEditor, BackspaceWithNothingTypedChangesNothing) {
    FieldRun run(kWidth, kRow, kCol, {"\b", "\b", "X", "\r"});
    ASSERT_EQ(run.screens.size(), 4u);
    EXPECT_EQ(Dump(run.screens[1]), Dump(run.screens[0]));
    EXPECT_EQ(Dump(run.screens[2]), Dump(run.screens[0]));
    EXPECT_EQ(FieldCells(run.screens[3]), "X" + Bar(16))
        << "the first key still goes to the first cell";
    EXPECT_EQ(run.field.text, "X");
}

// After a Backspace the cursor stands at the start of the row below; a further Backspace on the
// now empty text must not draw anything there.
TEST(FieldEditor, BackspaceAfterDeletingEverythingChangesNothing) {
    // "A\b" is one chunk, so screens[1] already shows the emptied field; screens[2] shows what the
    // surplus Backspace did.
    FieldRun run(kWidth, kRow, kCol, {"A\b", "\b", "X", "\r"});
    ASSERT_EQ(run.screens.size(), 4u);
    EXPECT_EQ(FieldCells(run.screens[1]), Bar(kWidth));
    EXPECT_EQ(Dump(run.screens[2]), Dump(run.screens[1]));
    ExpectSurroundingsKept(run.screens[2]);
    EXPECT_EQ(FieldCells(run.screens[3]), "X" + Bar(16));
    EXPECT_EQ(run.field.text, "X");
}

// A chunk of just \x1b is the Escape key; in the extended-key cases below, the same byte opens a
// longer sequence. Escape does not end the field: the text is emptied, the cursor goes back to
// column 27, and typing starts afresh with "XY".
TEST(FieldEditor, EscapeClearsTheTextAndRedrawsAllSquares) {
    FieldRun run(kWidth, kRow, kCol, {"ABC", "\x1b", "XY", "\r"});
    ASSERT_EQ(run.screens.size(), 4u);
    EXPECT_EQ(FieldCells(run.screens[1]), "ABC" + Bar(14));
    const Screen& after_escape = run.screens[2];
    EXPECT_EQ(FieldCells(after_escape), Bar(kWidth));
    ExpectSurroundingsKept(after_escape);
    ExpectCursor(after_escape, kRow, kCol);

    EXPECT_EQ(FieldCells(run.screens[3]), "XY" + Bar(15));
    EXPECT_EQ(run.field.text, "XY");
    EXPECT_EQ(FieldCells(run.screen), "XY" + Blanks(15));
    ExpectCursor(run.screen, kRow, 44);
}

// All 17 cells are taken when Escape comes. If the length were not reset along with the squares,
// "Z" would be ignored as an 18th character.
TEST(FieldEditor, EscapeInAFullFieldMakesRoomAgain) {
    FieldRun run(kWidth, kRow, kCol, {"ABCDEFGHIJKLMNOPQ", "\x1b", "Z\r"});
    EXPECT_EQ(run.field.text, "Z");
    EXPECT_EQ(FieldCells(run.screen), "Z" + Blanks(16));
}

// `bytes` is the whole sequence a terminal sends for one key, and it counts as a single key read.
struct ExtendedKeyCase {
    const char* name;
    const char* bytes;
};

// Names the case in failure messages.
void PrintTo(const ExtendedKeyCase& c, std::ostream* os) { *os << c.name; }

class FieldEditorExtendedKey : public ::testing::TestWithParam<ExtendedKeyCase> {};

// Unlike Enter, an extended key leaves the unused squares on the screen and the cursor after the
// typed text, at 27 + 2 = 29. The text typed so far is still returned.
TEST_P(FieldEditorExtendedKey, EndsTheFieldWithTheFlagAndLeavesTheSquares) {
    FieldRun run(kWidth, kRow, kCol, {"AB", GetParam().bytes, "never read"});
    ASSERT_FALSE(run.keyboard_ended);
    EXPECT_EQ(run.field.text, "AB");
    EXPECT_TRUE(run.field.extended_key);
    EXPECT_EQ(FieldCells(run.screen), "AB" + Bar(15));
    ExpectSurroundingsKept(run.screen);
    ExpectCursor(run.screen, kRow, 29);
    // "A", "B" and the extended key make three; a higher count would mean that the editor went on
    // into the last chunk.
    EXPECT_EQ(run.keys_read, 3);
}

// The names go into the test names unchanged, so they may hold only letters and digits.
const ExtendedKeyCase kExtendedKeys[] = {
    {"Up", "\x1b[A"},   {"Down", "\x1b[B"},  {"F1", "\x1bOP"},   {"F10", "\x1b[21~"},
    {"Home", "\x1b[H"}, {"PgDn", "\x1b[6~"}, {"Del", "\x1b[3~"}, {"ShiftTab", "\x1b[Z"},
};

INSTANTIATE_TEST_SUITE_P(Keys, FieldEditorExtendedKey, ::testing::ValuesIn(kExtendedKeys),
                         [](const auto& test_info) { return std::string(test_info.param.name); });

// No character comes before the key, so the left-over text set by FieldRun must be gone even on
// this way out.
TEST(FieldEditor, AnExtendedKeyFirstEndsTheFieldWithAnEmptyText) {
    FieldRun run(kWidth, kRow, kCol, {"\x1b[B"});
    EXPECT_EQ(run.field.text, "");
    EXPECT_TRUE(run.field.extended_key);
    EXPECT_EQ(FieldCells(run.screen), Bar(kWidth));
    ExpectCursor(run.screen, kRow, kCol);
}

// A tab takes one cell and does not move to a tab stop, and code 3, which Ctrl+C gives, does not
// break off the input. The five codes are returned as typed.
TEST(FieldEditor, ControlCodesAreAcceptedAsCharacters) {
    FieldRun run(kWidth, kRow, kCol, {"A\tB\x03\x01", "\r"});
    EXPECT_EQ(run.field.text, "A\tB\x03\x01");
    EXPECT_FALSE(run.field.extended_key);
    const std::uint8_t shown[] = {'A', 9, 'B', 3, 1};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(run.screen.At(kRow, kCol + i), (Cell{shown[i], kFieldColours})) << i;
    }
    // The cells hold the codes 9, 3 and 1; the PC character set shows them as a circle, a heart
    // and a face.
    EXPECT_EQ(Cells(run.screen, kRow, kCol, kCol + 4), "A○B♥☺");
    ExpectCursor(run.screen, kRow, 44);
}

TEST(FieldEditor, TypedCharactersTakeTheCurrentColours) {
    FieldRun run(kWidth, kRow, kCol, {"Az", "\r"});
    EXPECT_EQ(run.screen.At(kRow, kCol), (Cell{'A', kFieldColours}));
    EXPECT_EQ(run.screen.At(kRow, kCol + 1), (Cell{'z', kFieldColours}));
}

// The master-disk question of the name screen: one cell at row 9, column 48.
struct OneCellCase {
    // `width` is the value handed to the editor, which may differ from the one it works with, and
    // `keys_read` counts the keys up to and including the one that ends the input.
    const char* what;
    int width;
    std::vector<std::string> chunks;
    std::string text;
    int keys_read;
    std::string shown;  // columns 47 to 49 afterwards
};

void PrintTo(const OneCellCase& c, std::ostream* os) { *os << c.what; }

class FieldEditorOneCell : public ::testing::TestWithParam<OneCellCase> {};

// A field of one cell needs no Enter: the first character it accepts ends it. The chunks after
// that key are there to prove that they stay unread.
TEST_P(FieldEditorOneCell, EndsAtTheFirstOrdinaryKeyOrEnter) {
    const OneCellCase& c = GetParam();
    FieldRun run(c.width, 9, 48, c.chunks);
    ASSERT_FALSE(run.keyboard_ended);
    // A width of 0 must be changed to 1 in the caller's field itself.
    EXPECT_EQ(run.field.width, 1);
    ASSERT_FALSE(run.screens.empty());
    EXPECT_EQ(Cells(run.screens[0], 9, 47, 49), " " + Bar(1) + " ");
    EXPECT_EQ(run.field.text, c.text);
    EXPECT_FALSE(run.field.extended_key);
    EXPECT_EQ(run.keys_read, c.keys_read) << "nothing is read after the key that ends it";
    // Here each chunk that gets read is a single key, so screens and keys are equal in number.
    EXPECT_EQ(run.screens.size(), static_cast<std::size_t>(c.keys_read));
    EXPECT_EQ(Cells(run.screen, 9, 47, 49), c.shown);
    // shown[1] is column 48, the field's own cell: the typed letter, or a blank after Enter.
    EXPECT_EQ(run.screen.At(9, 48), (Cell{static_cast<std::uint8_t>(c.shown[1]), kFieldColours}));
    ExpectCursor(run.screen, 9, 49);
}

// The third case reads three keys, since Backspace and Escape on an empty field leave it waiting
// for the "N".
const OneCellCase kOneCellCases[] = {
    {"the first ordinary key ends the input", 1, {"y", "n"}, "y", 1, " y "},
    {"Enter first gives an empty text", 1, {"\r", "n"}, "", 1, "   "},
    {"Backspace and Escape do not end the input", 1, {"\b", "\x1b", "N"}, "N", 3, " N "},
    {"width 0 behaves as width 1", 0, {"n", "more"}, "n", 1, " n "},
};

INSTANTIATE_TEST_SUITE_P(Keys, FieldEditorOneCell, ::testing::ValuesIn(kOneCellCases),
                         [](const auto& test_info) { return TestName(test_info.param.what); });

TEST(FieldEditor, EachCallStartsWithAnEmptyTextAndFlag) {
    // FieldRun sets text and extended_key to left-over values before the call.
    FieldRun run(kWidth, kRow, kCol, {"\r"});
    EXPECT_EQ(run.field.text, "");
    EXPECT_FALSE(run.field.extended_key);
}

// Keys as the keyboard gives them, one after the other; then the keyboard ends.
class KeyList : public Keyboard {
  public:
    explicit KeyList(std::vector<KeyRead> keys) : keys_(std::move(keys)) {}
    KeyRead ReadKey() override {
        // The test below does not catch this, so an editor that reads past the last key makes it
        // fail and cannot loop for ever.
        if (next_ == keys_.size()) throw KeyboardEnded{};
        return keys_[next_++];
    }

  private:
    std::vector<KeyRead> keys_;
    std::size_t next_ = 0;
};

// `refused` lists the characters the field does not take, and `warnings` is the number of tones
// expected, one for each refused key: a quote and a \x1A among the letters give 2.
struct UselessKeyCase {
    const char* what;
    int width;
    std::string refused;  // refused
    std::vector<KeyRead> keys;
    std::string text;
    int warnings;
};

// A key that gives no code (a typed character the PC set lacks) is ignored without a sound;
// the characters a field refuses sound the warning tone and are dropped; everything else
// stays as it was.
TEST(FieldEditor, KeysWithNoUseAndRefusedCharacters) {
    // In the case of the full field, width 2, the quote arrives when there is no room left and
    // must still sound once. In the last case the same quote is stored, because nothing is
    // refused.
    const KeyRead enter = KeyRead::Char(key::kEnter);
    const auto ch = [](char c) { return KeyRead::Char(static_cast<std::uint8_t>(c)); };
    const std::vector<UselessKeyCase> cases = {
        {"a key with no code is ignored",
         kWidth,
         "",
         {ch('a'), KeyRead::NoUse(), ch('b'), enter},
         "ab",
         0},
        {"a key with no code does not end a one-cell field",
         1,
         "",
         {KeyRead::NoUse(), ch('y')},
         "y",
         0},
        {"refused characters sound the warning tone",
         kWidth,
         "\"\x1A",
         {ch('a'), ch('"'), ch('b'), ch('\x1A'), ch('c'), enter},
         "abc",
         2},
        {"other control codes are still characters",
         kWidth,
         "\"\x1A",
         {ch('\n'), ch('\t'), ch('\x1B' + 1), enter},
         "\n\t\x1C",
         0},
        {"a refused key in a full field", 2, "\"", {ch('a'), ch('b'), ch('"'), enter}, "ab", 1},
        {"without a refusal the quote is a character", kWidth, "", {ch('"'), enter}, "\"", 0},
    };
    // Each case gets its own screen and speaker, so the count of tones starts at zero.
    for (const UselessKeyCase& c : cases) {
        SCOPED_TRACE(c.what);
        Screen screen;
        CountingSpeaker speaker;
        KeyList keyboard(c.keys);
        Console console{screen, keyboard, speaker};
        FieldState field;
        field.width = c.width;
        field.row = kRow;
        field.column = kCol;
        field.refused = c.refused;
        screen.Locate(kRow, kCol);
        FieldEditor(console, field);
        EXPECT_EQ(field.text, c.text);
        EXPECT_FALSE(field.extended_key);
        EXPECT_EQ(speaker.sounds(), c.warnings);
        // Only the character codes are compared, since this screen keeps its starting colours.
        // Codes such as \x1C must stand in the cells unchanged.
        for (std::size_t i = 0; i < c.text.size(); ++i)
            EXPECT_EQ(screen.At(kRow, kCol + static_cast<int>(i)).ch,
                      static_cast<std::uint8_t>(c.text[i]));
    }
}

// The comment fields: 64 cells ending at column 79.
TEST(FieldEditor, AWideFieldEndingInColumn79) {
    // From column 16, 64 cells reach 16 + 64 - 1 = 79. The "x" is one character too many, and the
    // cursor must end in column 80 of the same row without passing to row 13.
    const std::string text(64, 'c');
    FieldRun run(64, 12, 16, {text, "x", "\r"});
    EXPECT_EQ(run.field.text, text);
    EXPECT_EQ(Cells(run.screen, 12, 16, 80), text + " ");
    EXPECT_EQ(Row(run.screen, 13), "below");
    ExpectCursor(run.screen, 12, 80);
}

}  // namespace
}  // namespace console
