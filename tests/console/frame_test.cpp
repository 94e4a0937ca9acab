// The title screen's frame and the routine that wipes a row before a prompt.
#include "console/frame.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "support/scripted_run.hpp"

namespace console {
namespace {

using namespace tavello::testing;

// The second number is the last column of the horizontal line, not that of the right-hand corner:
// the line runs from column 10 to 71 and the corner stands in 72.
constexpr FrameGeometry kTitleFrame{9, 71, 5, 19};

// Gives the expected shape without using DrawFrame: two full rows, and columns 9 and 72 in the
// rows between them.
bool IsFrameCell(int row, int col) {
    if (row == 5 || row == 19) return col >= 9 && col <= 72;
    return row > 5 && row < 19 && (col == 9 || col == 72);
}

TEST(DrawFrame, OnAClearedScreen) {
    Screen screen;
    screen.SetColors(7, 4);
    screen.Clear();
    DrawFrame(screen, kTitleFrame);

    // 8 blanks, a corner, 62 line cells and a corner end in column 72.
    const std::string top = Blanks(8) + "╔" + Repeat("═", 62) + "╗";
    const std::string side = Blanks(8) + "║" + Blanks(62) + "║";
    const std::string bottom = Blanks(8) + "╚" + Repeat("═", 62) + "╝";
    for (int row = 1; row <= Screen::kRows; ++row) {
        std::string expected;
        if (row == 5) expected = top;
        if (row > 5 && row < 19) expected = side;
        if (row == 19) expected = bottom;
        EXPECT_EQ(Row(screen, row), expected) << "row " << row << "\n" << Dump(screen);
    }
    EXPECT_EQ(screen.At(5, 9).ch, 201);
    EXPECT_EQ(screen.At(5, 10).ch, 205);
    EXPECT_EQ(screen.At(5, 72).ch, 187);
    EXPECT_EQ(screen.At(12, 9).ch, 186);
    EXPECT_EQ(screen.At(19, 9).ch, 200);
    EXPECT_EQ(screen.At(19, 72).ch, 188);
    // The cursor is left at the start of the row under the frame.
    EXPECT_EQ(screen.CursorRow(), 20);
    EXPECT_EQ(screen.CursorColumn(), 1);
}

// Every cell other than the frame's keeps its character and colours, inside the frame included;
// the frame's cells take the colours current when it is drawn.
TEST(DrawFrame, WritesOnlyTheFrameCellsInTheCurrentColours) {
    Screen screen;
    for (int row = 1; row <= Screen::kRows; ++row) {
        screen.Locate(row, 1);
        // Each row has its own letter, 'b' in row 1, so text moved from another row would show.
        // Column 80 is not printed, which is why a blank is expected there below.
        screen.Print(std::string(79, static_cast<char>('a' + row % 26)));
    }
    screen.SetColors(15, 4);
    DrawFrame(screen, kTitleFrame);

    for (int row = 1; row <= Screen::kRows; ++row) {
        for (int col = 1; col <= Screen::kColumns; ++col) {
            const Cell cell = screen.At(row, col);
            if (IsFrameCell(row, col)) {
                // 0x4F is bright white, 15, on red, 4; the cells outside the frame must keep the
                // 0x07 they were printed with.
                ASSERT_EQ(cell.attr, 0x4F) << row << "," << col;
            } else {
                const auto kept = static_cast<std::uint8_t>(col == 80 ? ' ' : 'a' + row % 26);
                ASSERT_EQ(cell, (Cell{kept, 0x07})) << row << "," << col << "\n" << Dump(screen);
            }
        }
    }
    EXPECT_EQ(screen.CursorRow(), 20);
    EXPECT_EQ(screen.CursorColumn(), 1);
}

// With {2, 5, 3, 6} the line fills columns 3 to 5 and the right corner stands in 6, so nothing can
// be fixed to the size of the title frame.
TEST(DrawFrame, FollowsItsGeometry) {
    Screen screen;
    DrawFrame(screen, FrameGeometry{2, 5, 3, 6});
    EXPECT_EQ(Row(screen, 2), "");
    EXPECT_EQ(Row(screen, 3), " ╔═══╗");
    EXPECT_EQ(Row(screen, 4), " ║   ║");
    EXPECT_EQ(Row(screen, 5), " ║   ║");
    EXPECT_EQ(Row(screen, 6), " ╚═══╝");
    EXPECT_EQ(Row(screen, 7), "");
    EXPECT_EQ(screen.CursorRow(), 7);
    EXPECT_EQ(screen.CursorColumn(), 1);
}

// `col` is where the cursor stands when the routine is called.
struct ClearCase {
    const char* name;
    int col;
    std::string row_after;  // row 9, all 80 columns
};

// Names the case in failure messages.
void PrintTo(const ClearCase& c, std::ostream* os) { *os << c.name; }

class ClearRestOfLineFrom : public ::testing::TestWithParam<ClearCase> {};

// Row 9 and row 10 hold a full row of text in grey on black; the routine is called in yellow
// on blue, as on the entry screens.
TEST_P(ClearRestOfLineFrom, BlanksUpToColumn78AndEndsTheLine) {
    const ClearCase& c = GetParam();
    const std::string digits = Repeat("1234567890", 8);
    Screen screen;
    screen.Locate(9, 1);
    // 80 digits fill row 9 exactly, so the second print lands in row 10. Each column shows the
    // last digit of its own number, so "90" at the end is columns 79 and 80.
    screen.Print(digits);
    screen.Print(digits);
    screen.SetColors(14, 1);
    screen.Locate(9, c.col);
    ClearRestOfLine(screen);

    EXPECT_EQ(Cells(screen, 9, 1, 80), c.row_after);
    for (int col = 1; col <= Screen::kColumns; ++col) {
        const bool blanked = col >= c.col && col <= 78;
        // The blanks take the new yellow on blue, while untouched cells keep grey on black; this
        // tells a written blank from a cell left alone.
        EXPECT_EQ(screen.At(9, col).attr, blanked ? 0x1E : 0x07) << col;
    }
    EXPECT_EQ(Cells(screen, 10, 1, 80), digits) << "the next row is not written";
    EXPECT_EQ(screen.CursorRow(), 10);
    EXPECT_EQ(screen.CursorColumn(), 1);
}

// From column 48, 47 digits stay, 78 - 48 + 1 = 31 cells are blanked and 2 digits stay. From 79 or
// 80 nothing is blanked, yet the cursor must still go to the next row.
const ClearCase kClearCases[] = {
    {"Column1", 1, Blanks(78) + "90"},
    {"Column48", 48, Repeat("1234567890", 4) + "1234567" + Blanks(31) + "90"},
    {"Column78", 78, Repeat("1234567890", 7) + "1234567" + " 90"},
    {"Column79", 79, Repeat("1234567890", 8)},
    {"Column80", 80, Repeat("1234567890", 8)},
};

INSTANTIATE_TEST_SUITE_P(Cases, ClearRestOfLineFrom, ::testing::ValuesIn(kClearCases),
                         [](const auto& test_info) { return std::string(test_info.param.name); });

}  // namespace
}  // namespace console
