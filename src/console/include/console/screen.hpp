// The PC text screen: 80 columns by 25 rows of cells, each a code-page-437 character and its
// colour attribute, with the cursor and the current colours. Every screen of the program is
// written through these operations; the real terminal only mirrors what this holds.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace console {

// The colours of the PC text palette, in its order: foregrounds 0-15, backgrounds 0-7. The
// second eight are the bright forms of the first, kBright above them.
namespace color {
enum Color : int {
    kBlack,
    kBlue,
    kGreen,
    kCyan,
    kRed,
    kMagenta,
    kBrown,
    kLightGray,
    kDarkGray,
    kLightBlue,
    kLightGreen,
    kLightCyan,
    kLightRed,
    kLightMagenta,
    kYellow,
    kWhite,
};
inline constexpr int kBright = kDarkGray - kBlack;
}  // namespace color

// The attribute byte of a cell: background * 16 + foreground.
constexpr std::uint8_t CellAttribute(int foreground, int background) {
    return static_cast<std::uint8_t>(((background & 0x07) << 4) | (foreground & 0x0F));
}

// Light grey on black, the screen's colours until a program sets others.
inline constexpr std::uint8_t kPlainAttribute = CellAttribute(color::kLightGray, color::kBlack);

struct Cell {
    std::uint8_t ch = ' ';
    std::uint8_t attr = kPlainAttribute;

    friend bool operator==(const Cell&, const Cell&) = default;
};

class Screen {
  public:
    static constexpr int kRows = 25;
    static constexpr int kColumns = 80;

    Screen();

    // Colours of the PC text palette (color::): foreground 0-15, background 0-7.
    void SetColors(int foreground, int background);
    std::uint8_t Attribute() const { return attr_; }

    // Blanks in the current colours over all 25 rows; cursor to row 1, column 1.
    void Clear();
    // Rows 1-25, columns 1-80; values outside are clamped to the screen.
    void Locate(int row, int col);
    int CursorRow() const { return row_; }
    int CursorColumn() const { return col_; }

    // Writes at the cursor. A text that does not fit in the rest of the row, written while the
    // cursor is not in column 1, begins at column 1 of the next row instead.
    void Print(std::string_view text);
    // A whole number as the screen shows numbers: sign position, digits, one blank.
    void PrintNumber(long value);
    // Cursor to column 1 of the next row; from row 24 or 25 rows 1-24 scroll up instead.
    void EndLine();
    // Advance to a column with blanks, beginning a new line first when already beyond it.
    void Tab(int col);
    // One character at the cursor with no fit rule; the cursor wraps after column 80.
    void PutChar(std::uint8_t ch);

    void ShowCursor(bool visible) { cursor_visible_ = visible; }
    bool CursorVisible() const { return cursor_visible_; }

    Cell At(int row, int col) const { return cells_[Index(row, col)]; }
    // The characters of one row, as code-page-437 bytes.
    std::string RowText(int row) const;
    // How many times rows 1-24 have scrolled since the start; lets a line editor follow its text.
    long ScrollCount() const { return scrolls_; }

  private:
    static int Index(int row, int col) { return (row - 1) * kColumns + (col - 1); }
    void ScrollUp();

    std::array<Cell, kRows * kColumns> cells_;
    std::uint8_t attr_ = kPlainAttribute;
    int row_ = 1;
    int col_ = 1;
    bool cursor_visible_ = false;
    long scrolls_ = 0;
};

// Text of a number as the screen shows it (" 7 ", "-3 ").
std::string ScreenNumberText(long value);

}  // namespace console
