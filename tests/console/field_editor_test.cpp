// The field editor of the entry screens, driven by scripted keys: what the bar shows after each
// group of keys, the text and flag it returns, and where it leaves the cursor.
#include "console/field_editor.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "support/script_keyboard.hpp"
#include "support/scripted_run.hpp"

namespace tavello {
namespace {

using testing::Cells;
using testing::CountingSpeaker;
using testing::Dump;
using testing::Row;

std::string Bar(int n) {
    std::string bar;
    for (int i = 0; i < n; ++i) bar += "■";
    return bar;
}
std::string Blanks(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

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
    bool keyboard_ended = false;

    FieldRun(int width, int row, int col, std::vector<std::string> chunks) {
        screen.SetColors(14, 1);
        screen.Clear();
        screen.Locate(row, 1);
        screen.Print("Label:");
        screen.Locate(row + 1, 1);
        screen.Print("below");
        field.FieldWidth = width;
        field.FieldRow = row;
        field.FieldColumn = col;
        field.FieldText = "left over";
        field.FieldExtKey = 1;
        screen.Locate(row, col);

        ScriptKeyboard keyboard(screen, std::move(chunks));
        Console console{screen, keyboard, speaker};
        try {
            FieldEditor(console, field);
        } catch (const KeyboardEnded&) {
            keyboard_ended = true;
        }
        screens = keyboard.screens();
        keys_read = keyboard.keys_read();
    }
};

// The name field of the name screen: 17 cells from row 9, column 27 (columns 27 to 43).
constexpr int kRow = 9;
constexpr int kCol = 27;
constexpr int kWidth = 17;

std::string FieldCells(const Screen& screen) {
    return Cells(screen, kRow, kCol, kCol + kWidth - 1);
}

void ExpectCursor(const Screen& screen, int row, int col) {
    EXPECT_EQ(screen.CursorRow(), row) << Dump(screen);
    EXPECT_EQ(screen.CursorColumn(), col) << Dump(screen);
}

// What lies around the field is never written.
void ExpectSurroundingsKept(const Screen& screen) {
    EXPECT_EQ(Cells(screen, kRow, 1, kCol - 1), "Label:" + Blanks(kCol - 7)) << Dump(screen);
    EXPECT_EQ(Cells(screen, kRow, kCol + kWidth, 80), Blanks(80 - kCol - kWidth + 1))
        << Dump(screen);
    EXPECT_EQ(Row(screen, kRow + 1), "below") << Dump(screen);
    for (int row = 1; row <= Screen::kRows; ++row) {
        if (row != kRow && row != kRow + 1) {
            EXPECT_EQ(Row(screen, row), "") << "row " << row;
        }
    }
}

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

TEST(FieldEditor, EnterReturnsTheTextAndBlanksTheRestOfTheBar) {
    FieldRun run(kWidth, kRow, kCol, {"GAMES", "\r"});
    ASSERT_FALSE(run.keyboard_ended);
    EXPECT_EQ(run.field.FieldText, "GAMES");
    EXPECT_EQ(run.field.FieldExtKey, 0);

    ASSERT_EQ(run.screens.size(), 2u);
    EXPECT_EQ(FieldCells(run.screens[1]), "GAMES" + Bar(12)) << "each letter replaces a square";
    ExpectCursor(run.screens[1], kRow, 32);

    EXPECT_EQ(FieldCells(run.screen), "GAMES" + Blanks(12));
    for (int col = 32; col <= 43; ++col) {
        EXPECT_EQ(run.screen.At(kRow, col), (Cell{' ', kFieldColours})) << col;
    }
    ExpectSurroundingsKept(run.screen);
    ExpectCursor(run.screen, kRow, 44);
}

TEST(FieldEditor, EnterAtOnceGivesAnEmptyTextAndBlanksTheWholeBar) {
    FieldRun run(kWidth, kRow, kCol, {"\r"});
    EXPECT_EQ(run.field.FieldText, "");
    EXPECT_EQ(run.field.FieldExtKey, 0);
    EXPECT_EQ(FieldCells(run.screen), Blanks(kWidth));
    ExpectSurroundingsKept(run.screen);
    ExpectCursor(run.screen, kRow, 44);
}

TEST(FieldEditor, EnterInAFullFieldWritesNothingMore) {
    FieldRun run(kWidth, kRow, kCol, {"ABCDEFGHIJKLMNOPQ", "\r"});
    EXPECT_EQ(run.field.FieldText, "ABCDEFGHIJKLMNOPQ");
    EXPECT_EQ(FieldCells(run.screen), "ABCDEFGHIJKLMNOPQ");
    ExpectSurroundingsKept(run.screen);
    ExpectCursor(run.screen, kRow, 44);
}

TEST(FieldEditor, AnEighteenthCharacterIsIgnoredAndBackspaceThenRemovesTheSeventeenth) {
    FieldRun run(kWidth, kRow, kCol, {"ABCDEFGHIJKLMNOPQ", "R", "\b", "\r"});
    ASSERT_EQ(run.screens.size(), 4u);
    const Screen& full = run.screens[1];
    const Screen& after_extra = run.screens[2];
    EXPECT_EQ(FieldCells(full), "ABCDEFGHIJKLMNOPQ");
    EXPECT_EQ(Dump(after_extra), Dump(full)) << "the 18th character changes nothing";
    EXPECT_EQ(after_extra.CursorColumn(), full.CursorColumn());
    EXPECT_EQ(Cells(after_extra, kRow, 44, 44), " ");

    EXPECT_EQ(FieldCells(run.screens[3]), "ABCDEFGHIJKLMNOP" + Bar(1));
    EXPECT_EQ(run.field.FieldText, "ABCDEFGHIJKLMNOP");
    EXPECT_EQ(FieldCells(run.screen), "ABCDEFGHIJKLMNOP ");
    ExpectSurroundingsKept(run.screen);
    ExpectCursor(run.screen, kRow, 44);
}

TEST(FieldEditor, BackspaceRedrawsTheBarUnderTheRemainingTextAndTypingGoesOn) {
    FieldRun run(kWidth, kRow, kCol, {"ABC", "\b\b", "D", "\r"});
    ASSERT_EQ(run.screens.size(), 4u);
    EXPECT_EQ(FieldCells(run.screens[2]), "A" + Bar(16));
    ExpectSurroundingsKept(run.screens[2]);
    EXPECT_EQ(FieldCells(run.screens[3]), "AD" + Bar(15));
    EXPECT_EQ(run.field.FieldText, "AD");
    EXPECT_EQ(FieldCells(run.screen), "AD" + Blanks(15));
}

TEST(FieldEditor, BackspaceWithNothingTypedChangesNothing) {
    FieldRun run(kWidth, kRow, kCol, {"\b", "\b", "X", "\r"});
    ASSERT_EQ(run.screens.size(), 4u);
    EXPECT_EQ(Dump(run.screens[1]), Dump(run.screens[0]));
    EXPECT_EQ(Dump(run.screens[2]), Dump(run.screens[0]));
    EXPECT_EQ(FieldCells(run.screens[3]), "X" + Bar(16))
        << "the first key still goes to the first cell";
    EXPECT_EQ(run.field.FieldText, "X");
}

// After a Backspace the cursor stands at the start of the row below; a further Backspace on the
// now empty text must not draw anything there.
TEST(FieldEditor, BackspaceAfterDeletingEverythingChangesNothing) {
    FieldRun run(kWidth, kRow, kCol, {"A\b", "\b", "X", "\r"});
    ASSERT_EQ(run.screens.size(), 4u);
    EXPECT_EQ(FieldCells(run.screens[1]), Bar(kWidth));
    EXPECT_EQ(Dump(run.screens[2]), Dump(run.screens[1]));
    ExpectSurroundingsKept(run.screens[2]);
    EXPECT_EQ(FieldCells(run.screens[3]), "X" + Bar(16));
    EXPECT_EQ(run.field.FieldText, "X");
}

TEST(FieldEditor, EscapeClearsTheTextAndRedrawsAllSquares) {
    FieldRun run(kWidth, kRow, kCol, {"ABC", "\x1b", "XY", "\r"});
    ASSERT_EQ(run.screens.size(), 4u);
    EXPECT_EQ(FieldCells(run.screens[1]), "ABC" + Bar(14));
    const Screen& after_escape = run.screens[2];
    EXPECT_EQ(FieldCells(after_escape), Bar(kWidth));
    ExpectSurroundingsKept(after_escape);
    ExpectCursor(after_escape, kRow, kCol);

    EXPECT_EQ(FieldCells(run.screens[3]), "XY" + Bar(15));
    EXPECT_EQ(run.field.FieldText, "XY");
    EXPECT_EQ(FieldCells(run.screen), "XY" + Blanks(15));
    ExpectCursor(run.screen, kRow, 44);
}

TEST(FieldEditor, EscapeInAFullFieldMakesRoomAgain) {
    FieldRun run(kWidth, kRow, kCol, {"ABCDEFGHIJKLMNOPQ", "\x1b", "Z\r"});
    EXPECT_EQ(run.field.FieldText, "Z");
    EXPECT_EQ(FieldCells(run.screen), "Z" + Blanks(16));
}

struct ExtendedKeyCase {
    const char* name;
    const char* bytes;
};

// Names the case in failure messages.
void PrintTo(const ExtendedKeyCase& c, std::ostream* os) { *os << c.name; }

class FieldEditorExtendedKey : public ::testing::TestWithParam<ExtendedKeyCase> {};

TEST_P(FieldEditorExtendedKey, EndsTheFieldWithTheFlagAndLeavesTheSquares) {
    FieldRun run(kWidth, kRow, kCol, {"AB", GetParam().bytes, "never read"});
    ASSERT_FALSE(run.keyboard_ended);
    EXPECT_EQ(run.field.FieldText, "AB");
    EXPECT_EQ(run.field.FieldExtKey, 1);
    EXPECT_EQ(FieldCells(run.screen), "AB" + Bar(15));
    ExpectSurroundingsKept(run.screen);
    ExpectCursor(run.screen, kRow, 29);
    EXPECT_EQ(run.keys_read, 3);
}

const ExtendedKeyCase kExtendedKeys[] = {
    {"Up", "\x1b[A"},   {"Down", "\x1b[B"},  {"F1", "\x1bOP"},   {"F10", "\x1b[21~"},
    {"Home", "\x1b[H"}, {"PgDn", "\x1b[6~"}, {"Del", "\x1b[3~"}, {"ShiftTab", "\x1b[Z"},
};

INSTANTIATE_TEST_SUITE_P(Keys, FieldEditorExtendedKey, ::testing::ValuesIn(kExtendedKeys),
                         [](const auto& test_info) { return std::string(test_info.param.name); });

TEST(FieldEditor, AnExtendedKeyFirstEndsTheFieldWithAnEmptyText) {
    FieldRun run(kWidth, kRow, kCol, {"\x1b[B"});
    EXPECT_EQ(run.field.FieldText, "");
    EXPECT_EQ(run.field.FieldExtKey, 1);
    EXPECT_EQ(FieldCells(run.screen), Bar(kWidth));
    ExpectCursor(run.screen, kRow, kCol);
}

TEST(FieldEditor, ControlCodesAreAcceptedAsCharacters) {
    FieldRun run(kWidth, kRow, kCol, {"A\tB\x03\x01", "\r"});
    EXPECT_EQ(run.field.FieldText, "A\tB\x03\x01");
    EXPECT_EQ(run.field.FieldExtKey, 0);
    const std::uint8_t shown[] = {'A', 9, 'B', 3, 1};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(run.screen.At(kRow, kCol + i), (Cell{shown[i], kFieldColours})) << i;
    }
    EXPECT_EQ(Cells(run.screen, kRow, kCol, kCol + 4), "A○B♥☺");
    ExpectCursor(run.screen, kRow, 44);
}

TEST(FieldEditor, TypedCharactersTakeTheCurrentColours) {
    FieldRun run(kWidth, kRow, kCol, {"Az", "\r"});
    EXPECT_EQ(run.screen.At(kRow, kCol), (Cell{'A', kFieldColours}));
    EXPECT_EQ(run.screen.At(kRow, kCol + 1), (Cell{'z', kFieldColours}));
}

// The master-disk question of the name screen: one cell at row 9, column 48.
TEST(FieldEditorOneCell, TheFirstOrdinaryKeyEndsTheInput) {
    FieldRun run(1, 9, 48, {"y", "n"});
    ASSERT_FALSE(run.keyboard_ended);
    EXPECT_EQ(run.field.FieldText, "y");
    EXPECT_EQ(run.field.FieldExtKey, 0);
    EXPECT_EQ(run.keys_read, 1) << "nothing is read after the first key";
    EXPECT_EQ(Cells(run.screen, 9, 47, 49), " y ");
    ExpectCursor(run.screen, 9, 49);
}

TEST(FieldEditorOneCell, EnterFirstGivesAnEmptyText) {
    FieldRun run(1, 9, 48, {"\r", "n"});
    EXPECT_EQ(run.field.FieldText, "");
    EXPECT_EQ(run.field.FieldExtKey, 0);
    EXPECT_EQ(run.keys_read, 1);
    EXPECT_EQ(run.screen.At(9, 48), (Cell{' ', kFieldColours}));
    ExpectCursor(run.screen, 9, 49);
}

TEST(FieldEditorOneCell, BackspaceAndEscapeDoNotEndTheInput) {
    FieldRun run(1, 9, 48, {"\b", "\x1b", "N"});
    EXPECT_EQ(run.field.FieldText, "N");
    EXPECT_EQ(run.keys_read, 3);
    EXPECT_EQ(Cells(run.screen, 9, 48, 48), "N");
}

TEST(FieldEditorOneCell, WidthZeroBehavesAsWidthOne) {
    FieldRun run(0, 9, 48, {"n", "more"});
    EXPECT_EQ(run.field.FieldWidth, 1);
    ASSERT_EQ(run.screens.size(), 1u);
    EXPECT_EQ(Cells(run.screens[0], 9, 47, 49), " " + Bar(1) + " ");
    EXPECT_EQ(run.field.FieldText, "n");
    EXPECT_EQ(run.keys_read, 1);
    ExpectCursor(run.screen, 9, 49);
}

TEST(FieldEditor, EachCallStartsWithAnEmptyTextAndFlag) {
    // FieldRun sets FieldText and FieldExtKey to left-over values before the call.
    FieldRun run(kWidth, kRow, kCol, {"\r"});
    EXPECT_EQ(run.field.FieldText, "");
    EXPECT_EQ(run.field.FieldExtKey, 0);
}

// The comment fields: 64 cells ending at column 79.
TEST(FieldEditor, AWideFieldEndingInColumn79) {
    const std::string text(64, 'c');
    FieldRun run(64, 12, 16, {text, "x", "\r"});
    EXPECT_EQ(run.field.FieldText, text);
    EXPECT_EQ(Cells(run.screen, 12, 16, 80), text + " ");
    EXPECT_EQ(Row(run.screen, 13), "below");
    ExpectCursor(run.screen, 12, 80);
}

}  // namespace
}  // namespace tavello
