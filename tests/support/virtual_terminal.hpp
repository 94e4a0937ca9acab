// A small terminal of 25 rows of 80 cells that plays the bytes the screen writer sends: cursor
// moves, the clear, the cursor shown and hidden, colours and bold by SGR, and UTF-8 or ASCII
// glyphs, with the wait to wrap after the last column. A sequence it does not know, or a
// control byte, is a test failure: the writer sends nothing else.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace tavello::testing {

class VirtualTerminal {
  public:
    static constexpr int kRows = 25;
    static constexpr int kColumns = 80;
    static constexpr int kDefaultColor = -1;

    // What one cell shows: its glyph's bytes and the rendition it was written in.
    struct Cell {
        std::string glyph = " ";
        int foreground = kDefaultColor;  // 0-7, 8-15 for the bright colours of SGR 90-97
        int background = kDefaultColor;  // 0-7, 8-15 for SGR 100-107
        bool bold = false;
        friend bool operator==(const Cell&, const Cell&) = default;
    };

    void Play(std::string_view bytes);

    const Cell& At(int row, int col) const { return cells_[Index(row, col)]; }
    int CursorRow() const { return row_; }
    int CursorColumn() const { return col_; }
    bool CursorShown() const { return cursor_shown_; }

    // The first cell (row, column and what differs) at which two terminals differ, or the
    // cursor when the screens agree and the cursor is shown; empty when they show the same.
    static std::string Difference(const VirtualTerminal& a, const VirtualTerminal& b);

  private:
    static int Index(int row, int col) { return (row - 1) * kColumns + (col - 1); }
    std::size_t Sequence(std::string_view bytes, std::size_t at);
    void Rendition(std::string_view params);
    void Put(std::string glyph);

    std::array<Cell, kRows * kColumns> cells_{};
    int row_ = 1;
    int col_ = 1;
    bool wrap_pending_ = false;
    bool cursor_shown_ = true;
    Cell pen_;  // the rendition characters are written in
};

}  // namespace tavello::testing
