// Brings a real terminal to the state of the PC screen with as few bytes as it can: it keeps
// what the terminal shows (the cells, where its cursor stands, the colours in force, whether
// the cursor is shown) and sends only the differences. Pure: it returns bytes, it writes
// nothing, so it is tested without a terminal.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "console/screen.hpp"

namespace console {

// How many colours the terminal shows.
enum class ColorDepth {
    kMonochrome,  // no colour sequence at all, only the reset
    kEight,       // SGR 30-37 and 40-47; a bright foreground is bold
    kSixteen,     // SGR 30-37/90-97 and 40-47/100-107
};

// The colour depth for a terminfo colour count (-1 or 0 when the terminal has none).
ColorDepth DepthForColors(int colors);

class ScreenWriter {
  public:
    // The most unchanged cells the writer rewrites instead of moving the cursor past them. A
    // gap is rewritten only where that is shorter than the move; the longest move (ESC [ 25 ;
    // 80 H) is 8 bytes and every cell takes at least one, so a longer gap is not looked at.
    static constexpr int kLongestGap = 8;

    // `utf8`: the glyphs of the PC character set as UTF-8; otherwise ASCII stand-ins.
    ScreenWriter(ColorDepth depth, bool utf8);

    // The bytes that bring the terminal from what it shows to `screen`: the changed cells,
    // then the cursor. Empty when nothing changed.
    std::string Frame(const Screen& screen);

    // Forgets what the terminal shows, clears it and paints every cell: after a resize, after
    // the program was stopped and continued, at the start.
    std::string Redraw(const Screen& screen);

    // The terminal as it is to be left: colours reset, cursor shown where the PC cursor
    // stands. What it shows afterwards is taken as unknown, so the next frame is a redraw.
    std::string Leave(const Screen& screen);

    // Takes nothing on the terminal as known any more (its content was disturbed).
    void Forget();

    // The UTF-8 (or ASCII) bytes one cell's character shows as; never a control byte.
    const std::string& Glyph(std::uint8_t ch) const { return glyphs_[ch]; }

  private:
    // A style the terminal can be in: one of the 256 attributes, the terminal's own default
    // colours (after a reset or a clear), or not known.
    static constexpr int kDefaultStyle = -1;
    static constexpr int kUnknownStyle = -2;
    // A shown cell no screen cell ever equals.
    static constexpr std::uint32_t kUnknownCell = 0xFFFFFFFF;

    int StyleFor(std::uint8_t attr) const;
    std::uint32_t ShownFor(const Cell& cell) const;
    void AppendMove(std::string& out, int row, int col);
    void AppendStyle(std::string& out, int style);
    void AppendCell(std::string& out, int row, int col, const Cell& cell);
    // Length of the bytes that would rewrite the unchanged cells from the terminal cursor up
    // to `col` on the cursor's row in the current style; -1 when that is not possible.
    int GapCost(const Screen& screen, int col) const;

    ColorDepth depth_;
    std::array<std::string, 256> glyphs_;
    // What each cell of the terminal shows: the character (0 taken as blank) in the low byte,
    // the style (attribute + 1, 0 for the default colours) above it; kUnknownCell when unknown.
    std::array<std::uint32_t, Screen::kRows * Screen::kColumns> shown_;
    int row_ = 0;  // the terminal cursor, 1-based; 0 when not known
    int col_ = 0;
    int style_ = kUnknownStyle;
    int cursor_shown_ = -1;  // 1 shown, 0 hidden, -1 not known
};

}  // namespace console
