// The PC text screen: where written text lands, where the cursor ends, what scrolls, and which
// colours the written cells take.
#include "console/screen.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <ostream>
#include <string>

#include "support/scripted_run.hpp"

namespace console {
namespace {

using namespace tavello::testing;

// Dots make a background on which a written blank shows, since a new screen is already blank. The
// cast avoids an implicit signed-to-unsigned conversion.
std::string Dots(int n) { return std::string(static_cast<std::size_t>(n), '.'); }

// Every row of the screen against the expected rows; rows not named must be empty.
void ExpectRows(const Screen& screen, const std::map<int, std::string>& rows) {
    // The loop goes over the whole screen and not over the map, so a stray write on an unnamed row
    // fails too. EXPECT lets it go on and report each wrong row.
    for (int row = 1; row <= Screen::kRows; ++row) {
        const auto it = rows.find(row);
        const std::string expected = it == rows.end() ? "" : it->second;
        EXPECT_EQ(Row(screen, row), expected) << "row " << row << "\n" << Dump(screen);
    }
}

// One run of write on a new screen, which starts blank with the cursor at row 1, column 1. Rows
// and columns count from 1. Because trailing blanks are cut from the rows, only the cursor shows
// that a blank was written at a row's end.
struct WritingCase {
    const char* name;
    std::function<void(Screen&)> write;
    std::map<int, std::string> rows;  // the non-empty rows afterwards, trailing blanks removed
    int cursor_row;
    int cursor_col;
};

// Names the case in failure messages.
void PrintTo(const WritingCase& c, std::ostream* os) { *os << c.name; }

class ScreenWriting : public ::testing::TestWithParam<WritingCase> {};

TEST_P(ScreenWriting, RowsAndCursor) {
    const WritingCase& c = GetParam();
    Screen screen;
    c.write(screen);
    ExpectRows(screen, c.rows);
    EXPECT_EQ(screen.CursorRow(), c.cursor_row);
    EXPECT_EQ(screen.CursorColumn(), c.cursor_col);
}

// Marks rows 1 to 25 with their number in column 1 and a letter in column 79, so that a scroll
// shows which row went where.
void MarkAllRows(Screen& s) {
    // The letter goes in column 79 because a write in column 80 would wrap the cursor, and on rows
    // 24 and 25 that scrolls the marks away. The cursor ends at row 25, column 80, so callers must
    // use Locate before the step they test.
    for (int row = 1; row <= Screen::kRows; ++row) {
        s.Locate(row, 1);
        s.Print("r" + std::to_string(row));
        s.Locate(row, 79);
        s.PutChar(static_cast<std::uint8_t>('A' + row - 1));
    }
}

// Builds what MarkAllRows leaves of rows first to last after they moved up by shift rows.
// MarkedRows(2, 24, 1) puts the marks of row 2 under key 1 and those of row 24 under key 23.
std::map<int, std::string> MarkedRows(int first, int last, int shift) {
    std::map<int, std::string> rows;
    for (int row = first; row <= last; ++row) {
        const std::string mark = "r" + std::to_string(row);
        // The padding keeps the letter in column 79 whatever the width of the mark: "r2" takes 76
        // blanks and "r10" takes 75.
        rows[row - shift] =
            mark + Blanks(78 - static_cast<int>(mark.size())) + static_cast<char>('A' + row - 1);
    }
    return rows;
}

// Row 1 is lost, rows 2 to 24 move to 1 to 23, and row 25 stays. merge would skip a key already
// present, but keys 1 to 23 and 25 do not clash.
std::map<int, std::string> ScrolledOnce() {
    auto rows = MarkedRows(2, 24, 1);
    rows.merge(MarkedRows(25, 25, 0));
    return rows;  // row 24 is the new blank row
}

const WritingCase kWritingCases[] = {
    {"TextThatFitsStaysOnTheRow",
     [](Screen& s) {
         // Five characters from column 75 end in column 79, so the cursor rests in column 80
         // without wrapping.
         s.Locate(3, 75);
         s.Print("ABCDE");
     },
     {{3, Blanks(74) + "ABCDE"}},
     3,
     80},
    {"TextEndingInColumn80WrapsTheCursor",
     [](Screen& s) {
         s.Locate(3, 76);
         s.Print("ABCDE");
     },
     {{3, Blanks(75) + "ABCDE"}},
     4,
     1},
    {"TextThatDoesNotFitBeginsOnTheNextRow",
     [](Screen& s) {
         // The last character would need column 81, so the text moves as a whole and row 3 stays
         // empty. Text is not split when it could begin on a fresh row.
         s.Locate(3, 77);
         s.Print("ABCDE");
     },
     {{4, "ABCDE"}},
     4,
     6},
    {"LongTextFromColumn1Wraps",
     [](Screen& s) {
         // With 85 characters no row is long enough. The cursor is already in column 1, so the
         // text starts here and breaks after 80.
         s.Locate(3, 1);
         s.Print(std::string(80, 'x') + "yyyyy");
     },
     {{3, std::string(80, 'x')}, {4, "yyyyy"}},
     4,
     6},
    {"LongTextFromColumn2BeginsOnTheNextRowThenWraps",
     [](Screen& s) {
         // From column 2 only 79 cells are left, so the text first moves to row 4, even though it
         // must still break there and run on into row 5.
         s.Locate(3, 2);
         s.Print(std::string(80, 'x') + "yyyyy");
     },
     {{4, std::string(80, 'x')}, {5, "yyyyy"}},
     5,
     6},
    {"EmptyTextInColumn80WritesNothing",
     [](Screen& s) {
         s.Locate(3, 80);
         s.Print("");
     },
     {},
     3,
     80},
    {"CharacterInColumn80WrapsAtOnce",
     [](Screen& s) {
         // The wrap happens with the write itself and is not put off until the next character.
         s.Locate(7, 80);
         s.PutChar('Z');
     },
     {{7, Blanks(79) + "Z"}},
     8,
     1},
    {"EndLineOnRow23MovesDownWithoutWriting",
     [](Screen& s) {
         MarkAllRows(s);
         s.Locate(23, 40);
         s.EndLine();
     },
     MarkedRows(1, 25, 0), 24, 1},
    {"EndLineOnRow24ScrollsRows1To24",
     [](Screen& s) {
         MarkAllRows(s);
         s.Locate(24, 40);
         s.EndLine();
     },
     ScrolledOnce(), 24, 1},
    {"EndLineOnRow25ScrollsRows1To24AndKeepsRow25",
     [](Screen& s) {
         // Row 25 lies outside the scrolling part, yet ending a line there scrolls rows 1 to 24
         // and takes the cursor up to row 24, the same result as from row 24.
         MarkAllRows(s);
         s.Locate(25, 40);
         s.EndLine();
     },
     ScrolledOnce(), 24, 1},
    {"WritingColumn80OfRow24Scrolls",
     [](Screen& s) {
         // "ab" fills columns 79 and 80, which scrolls it to row 23 at once. The separate Print of
         // "c" then shows that the cursor stood at row 24, column 1.
         s.Locate(24, 79);
         s.Print("ab");
         s.Print("c");
     },
     {{23, Blanks(78) + "ab"}, {24, "c"}},
     24,
     2},
    {"WritingColumn80OfRow25ScrollsAboveIt",
     [](Screen& s) {
         s.Locate(24, 1);
         s.Print("row24");
         s.Locate(25, 80);
         s.PutChar('Z');
         s.Print("next");
     },
     {{23, "row24"}, {24, "next"}, {25, Blanks(79) + "Z"}},
     24,
     5},
    {"TextThatDoesNotFitOnRow24BeginsOnANewRow24",
     [](Screen& s) {
         // Ten characters from column 75 would reach column 84, so a new line is begun. On row 24
         // that means a scroll, and the text lands on row 24 again.
         s.Locate(24, 75);
         s.Print("0123456789");
     },
     {{24, "0123456789"}},
     24,
     11},
    {"TabBeforeTheColumnWritesBlanksUpToIt",
     [](Screen& s) {
         // The 80 dots wrap the cursor to row 2, hence the Locate back. Tab(20) from column 5
         // blanks columns 5 to 19, which is 15 cells, and leaves the dot in column 20 alone.
         s.Print(Dots(80));
         s.Locate(1, 5);
         s.Tab(20);
     },
     {{1, Dots(4) + Blanks(15) + Dots(61)}},
     1,
     20},
    {"TabAtTheColumnWritesNothing",
     [](Screen& s) {
         s.Print(Dots(80));
         s.Locate(1, 20);
         s.Tab(20);
     },
     {{1, Dots(80)}},
     1,
     20},
    {"TabBeyondTheColumnBeginsANewLine",
     [](Screen& s) {
         // From column 30 the tab cannot go back to 20, so it goes to row 2 and blanks columns 1
         // to 19 there. Row 1 keeps its dots, so the rest of the old line is not erased.
         s.Print(Dots(80) + Dots(80));
         s.Locate(1, 30);
         s.Tab(20);
     },
     {{1, Dots(80)}, {2, Blanks(19) + Dots(61)}},
     2,
     20},
    {"TabThenTextAtTheColumn",
     [](Screen& s) {
         s.Locate(4, 1);
         s.Tab(10);
         s.Print("Hit <ENTER> to return to DOS.");
     },
     {{4, Blanks(9) + "Hit <ENTER> to return to DOS."}},
     4,
     39},
    {"PositiveNumberHasSignBlankAndTrailingBlank",
     [](Screen& s) {
         // Of the ten dots seven remain, which proves that the number wrote three cells, the last
         // one a blank.
         s.Print(Dots(10));
         s.Locate(1, 1);
         s.PrintNumber(7);
     },
     {{1, " 7 ......."}},
     1,
     4},
    {"NegativeNumberHasMinusSign",
     [](Screen& s) {
         s.Print(Dots(10));
         s.Locate(1, 1);
         s.PrintNumber(-3);
     },
     {{1, "-3 ......."}},
     1,
     4},
    {"ZeroIsShownLikeAPositiveNumber",
     [](Screen& s) {
         s.Print(Dots(10));
         s.Locate(1, 1);
         s.PrintNumber(0);
     },
     {{1, " 0 ......."}},
     1,
     4},
    {"NumberWithSeveralDigits",
     [](Screen& s) {
         s.Locate(1, 36);
         s.PrintNumber(-120);
         s.Print("LINES");
     },
     {{1, Blanks(35) + "-120 LINES"}},
     1,
     46},
    {"NumberFillingTheRowWithItsTrailingBlank",
     [](Screen& s) {
         // The three cells of " 7 " just fit in columns 78 to 80. The trailing blank is cut from
         // the expected row, but the cursor on row 2 shows it was written.
         s.Locate(1, 78);
         s.PrintNumber(7);
     },
     {{1, Blanks(77) + " 7"}},
     2,
     1},
    {"NumberWhoseTrailingBlankDoesNotFitBeginsOnTheNextRow",
     [](Screen& s) {
         // The trailing blank counts towards the width: from column 79 it would need column 81, so
         // the whole number moves to row 2.
         s.Locate(1, 79);
         s.PrintNumber(7);
     },
     {{2, " 7"}},
     2,
     4},
    {"LocateClampsBelowTheScreen",
     [](Screen& s) {
         s.Locate(0, -4);
         s.Print("a");
     },
     {{1, "a"}},
     1,
     2},
    {"LocateClampsBeyondTheScreen",
     [](Screen& s) {
         // The position becomes row 25, column 80. Writing there wraps, and as on any wrap from
         // row 25 the cursor goes to row 24.
         s.Locate(40, 99);
         s.PutChar('b');
     },
     {{25, Blanks(79) + "b"}},
     24,
     1},
    {"LocateAcceptsRow25",
     [](Screen& s) {
         s.Locate(25, 1);
         s.Print("bottom");
     },
     {{25, "bottom"}},
     25,
     7},
};

// The case names become part of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, ScreenWriting, ::testing::ValuesIn(kWritingCases),
                         [](const auto& test_info) { return std::string(test_info.param.name); });

TEST(ScreenStart, BlankInGreyOnBlackWithTheCursorHomeAndHidden) {
    const Screen screen;
    for (int row = 1; row <= Screen::kRows; ++row) {
        for (int col = 1; col <= Screen::kColumns; ++col) {
            ASSERT_EQ(screen.At(row, col), (Cell{' ', 0x07})) << row << "," << col;
        }
    }
    EXPECT_EQ(screen.CursorRow(), 1);
    EXPECT_EQ(screen.CursorColumn(), 1);
    EXPECT_FALSE(screen.CursorVisible());
}

TEST(ScreenColours, AttributeIsBackgroundTimesSixteenPlusForeground) {
    struct ColourCase {
        int foreground;
        int background;
        std::uint8_t attribute;
    };
    const ColourCase cases[] = {
        {7, 0, 0x07}, {7, 4, 0x47}, {14, 1, 0x1E}, {15, 4, 0x4F}, {0, 7, 0x70}};
    for (const auto& c : cases) {
        Screen screen;
        screen.SetColors(c.foreground, c.background);
        EXPECT_EQ(screen.Attribute(), c.attribute) << c.foreground << " on " << c.background;
    }
}

TEST(ScreenColours, WrittenCellsTakeTheColoursCurrentWhenWritten) {
    Screen screen;
    screen.SetColors(15, 4);
    screen.Print("AB");
    screen.SetColors(14, 1);
    screen.Print("C");
    // The cursor stands in column 4 after "ABC", so the tab writes columns 4 and 5 and stops
    // before 6.
    screen.Tab(6);  // the tab's blanks are written cells too

    EXPECT_EQ(screen.At(1, 1), (Cell{'A', 0x4F}));
    EXPECT_EQ(screen.At(1, 2), (Cell{'B', 0x4F}));
    EXPECT_EQ(screen.At(1, 3), (Cell{'C', 0x1E}));
    EXPECT_EQ(screen.At(1, 4), (Cell{' ', 0x1E}));
    EXPECT_EQ(screen.At(1, 5), (Cell{' ', 0x1E}));
    EXPECT_EQ(screen.At(1, 6), (Cell{' ', 0x07})) << "the tab's own column is not written";
    EXPECT_EQ(screen.Attribute(), 0x1E);
}

TEST(ScreenColours, ClearFillsEveryRowInTheCurrentColoursAndHomesTheCursor) {
    Screen screen;
    // Text on rows 12 and 25 makes sure that Clear, unlike a scroll, also blanks row 25.
    screen.Locate(12, 30);
    screen.Print("something");
    screen.Locate(25, 1);
    screen.Print("bottom");
    screen.SetColors(14, 1);
    screen.Clear();

    for (int row = 1; row <= Screen::kRows; ++row) {
        for (int col = 1; col <= Screen::kColumns; ++col) {
            ASSERT_EQ(screen.At(row, col), (Cell{' ', 0x1E})) << row << "," << col;
        }
    }
    EXPECT_EQ(screen.CursorRow(), 1);
    EXPECT_EQ(screen.CursorColumn(), 1);
}

TEST(ScreenColours, ScrollBlanksTheNewRow24InTheCurrentColours) {
    Screen screen;
    screen.SetColors(15, 4);
    screen.Locate(24, 1);
    screen.Print("old 24");
    screen.Locate(25, 1);
    screen.Print("row 25");
    // The colours change after the old text is written and before the scroll, so the moved cells
    // and the new blank row can be told apart by attribute.
    screen.SetColors(14, 1);
    screen.Locate(24, 10);
    screen.EndLine();

    EXPECT_EQ(screen.At(23, 1), (Cell{'o', 0x4F})) << "row 24 moved up with its colours";
    // Column 7 follows the six characters of "old 24" and was never written, so it brings its
    // starting attribute 0x07 along.
    EXPECT_EQ(screen.At(23, 7), (Cell{' ', 0x07}));
    for (int col = 1; col <= Screen::kColumns; ++col) {
        ASSERT_EQ(screen.At(24, col), (Cell{' ', 0x1E})) << col;
    }
    EXPECT_EQ(screen.At(25, 1), (Cell{'r', 0x4F})) << "row 25 does not scroll";
    EXPECT_EQ(screen.At(25, 7), (Cell{' ', 0x07}));
}

TEST(ScreenNumbers, TextOfANumber) {
    struct NumberCase {
        long value;
        const char* text;
    };
    const NumberCase cases[] = {{7, " 7 "},         {-3, "-3 "},     {0, " 0 "},
                                {12, " 12 "},       {-300, "-300 "}, {32767, " 32767 "},
                                {-32768, "-32768 "}};
    for (const auto& c : cases) EXPECT_EQ(ScreenNumberText(c.value), c.text) << c.value;
}

TEST(ScreenText, RowTextGivesTheCodePage437Bytes) {
    Screen screen;
    screen.Locate(2, 1);
    screen.Print("\xC9\xCD\xBB");
    screen.PutChar(254);
    const std::string row = screen.RowText(2);
    // RowText gives the full 80 bytes with trailing blanks, whereas Row cuts them and converts to
    // UTF-8.
    ASSERT_EQ(row.size(), 80u);
    EXPECT_EQ(row.substr(0, 5), "\xC9\xCD\xBB\xFE ");
    EXPECT_EQ(Row(screen, 2), "╔═╗■");
}

}  // namespace
}  // namespace console
