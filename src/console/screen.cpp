/*
 * Keeps a grid of character cells with a cursor and a current attribute. Printed text goes cell by
 * cell through PutChar, which hands over to EndLine at the right edge, and EndLine to ScrollUp at
 * the bottom. Rows and columns count from 1, and Locate clamps them because PutChar does no check
 * of its own.
 */
#include "console/screen.hpp"

#include <algorithm>

namespace console {

Screen::Screen() { cells_.fill(Cell{' ', attr_}); }

void Screen::SetColors(int foreground, int background) {
    attr_ = CellAttribute(foreground, background);
}

void Screen::Clear() {
    cells_.fill(Cell{' ', attr_});
    row_ = 1;
    col_ = 1;
}

void Screen::Locate(int row, int col) {
    row_ = std::clamp(row, 1, kRows);
    col_ = std::clamp(col, 1, kColumns);
}

void Screen::ScrollUp() {
    // Only rows 1-24 scroll; row 25 keeps what it holds.
    std::copy(cells_.begin() + kColumns, cells_.begin() + Index(24, 1) + kColumns, cells_.begin());
    std::fill(cells_.begin() + Index(24, 1), cells_.begin() + Index(24, 1) + kColumns,
              Cell{' ', attr_});
    // The running count lets LineEditor work out how far its first row has moved up.
    ++scrolls_;
}

void Screen::EndLine() {
    col_ = 1;
    // Row 25 is included: a line ended there scrolls the rows above and puts the cursor on row 24.
    if (row_ >= 24) {
        ScrollUp();
        row_ = 24;
    } else {
        ++row_;
    }
}

void Screen::PutChar(std::uint8_t ch) {
    cells_[Index(row_, col_)] = Cell{ch, attr_};
    if (col_ == kColumns) {
        EndLine();
    } else {
        ++col_;
    }
}

void Screen::Print(std::string_view text) {
    const int room = kColumns - col_ + 1;
    // Text that would not fit starts on a fresh row; from column 1 it is left to wrap in PutChar.
    if (col_ != 1 && text.size() > static_cast<std::size_t>(room)) EndLine();
    for (char c : text) PutChar(static_cast<std::uint8_t>(c));
}

std::string ScreenNumberText(long value) {
    std::string text = value < 0 ? "-" : " ";
    // The magnitude as an unsigned value, so that the most negative value has its digits too.
    unsigned long magnitude =
        value < 0 ? 0UL - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
    text += std::to_string(magnitude);
    text += ' ';
    return text;
}

void Screen::PrintNumber(long value) { Print(ScreenNumberText(value)); }

void Screen::Tab(int col) {
    col = std::clamp(col, 1, kColumns);
    if (col_ > col) EndLine();
    while (col_ < col) PutChar(' ');
}

std::string Screen::RowText(int row) const {
    std::string text;
    text.reserve(kColumns);
    for (int col = 1; col <= kColumns; ++col) text += static_cast<char>(At(row, col).ch);
    return text;
}

}  // namespace console
