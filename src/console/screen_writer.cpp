#include "console/screen_writer.hpp"

#include "dos/cp437.hpp"

namespace console {

namespace {

// The PC palette has blue in bit 0 and red in bit 2; the terminal's colour numbers the other
// way round. Green stays in bit 1.
int AnsiColor(int pc) { return (pc & 2) | ((pc & 1) << 2) | ((pc & 4) >> 2); }

void AppendNumber(std::string& out, int n) { out += std::to_string(n); }

std::string GlyphBytes(std::uint8_t ch, bool utf8) {
    std::string out;
    if (utf8) {
        char32_t code = dos::Cp437ToUnicode(ch);  // 0 shows as a blank
        // Whatever the character table says, no C0 or C1 control ever goes out.
        if (code < 0x20 || (code >= 0x7F && code < 0xA0)) code = U' ';
        dos::AppendUtf8(out, code);
    } else {
        char c = ch == 0 ? ' ' : dos::Cp437ToAscii(ch);
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte >= 0x7F) c = '?';
        out += c;
    }
    return out;
}

}  // namespace

ColorDepth DepthForColors(int colors) {
    if (colors >= 16) return ColorDepth::kSixteen;
    if (colors >= 8) return ColorDepth::kEight;
    return ColorDepth::kMonochrome;
}

ScreenWriter::ScreenWriter(ColorDepth depth, bool utf8) : depth_(depth) {
    for (int ch = 0; ch < 256; ++ch) glyphs_[ch] = GlyphBytes(static_cast<std::uint8_t>(ch), utf8);
    Forget();
}

void ScreenWriter::Forget() {
    shown_.fill(kUnknownCell);
    row_ = 0;
    col_ = 0;
    style_ = kUnknownStyle;
    cursor_shown_ = -1;
}

int ScreenWriter::StyleFor(std::uint8_t attr) const {
    return depth_ == ColorDepth::kMonochrome ? kDefaultStyle : attr;
}

std::uint32_t ScreenWriter::ShownFor(const Cell& cell) const {
    const std::uint32_t ch = cell.ch == 0 ? ' ' : cell.ch;
    return ch | static_cast<std::uint32_t>(StyleFor(cell.attr) + 1) << 8;
}

void ScreenWriter::AppendMove(std::string& out, int row, int col) {
    out += "\x1b[";
    AppendNumber(out, row);
    out += ';';
    AppendNumber(out, col);
    out += 'H';
    row_ = row;
    col_ = col;
}

void ScreenWriter::AppendStyle(std::string& out, int style) {
    if (style == style_) return;
    if (style == kDefaultStyle) {
        out += "\x1b[0m";
        style_ = style;
        return;
    }
    const int fg = style & 0x0F;
    const int bg = (style >> 4) & 0x0F;
    const bool known = style_ >= 0;
    const int old_fg = known ? (style_ & 0x0F) : -1;
    const int old_bg = known ? ((style_ >> 4) & 0x0F) : -1;

    std::string params;
    auto add = [&params](int n) {
        if (!params.empty()) params += ';';
        AppendNumber(params, n);
    };
    // Anything else a previous program left on (bold, underline, reverse) goes with a reset.
    bool reset = style_ == kUnknownStyle;
    if (depth_ == ColorDepth::kSixteen) {
        if (reset) add(0);
        if (fg != old_fg) add((fg < color::kBright ? 30 : 90) + AnsiColor(fg));
        if (bg != old_bg) add((bg < color::kBright ? 40 : 100) + AnsiColor(bg));
    } else {
        // Eight colours: the bright half of the foregrounds is bold, and only a reset turns
        // bold off everywhere.
        const bool bold = (fg & color::kBright) != 0;
        const bool old_bold = known && (old_fg & color::kBright) != 0;
        if (old_bold && !bold) reset = true;
        if (reset) add(0);
        const bool full = reset || style_ == kDefaultStyle;
        if (bold && (full || !old_bold)) add(1);
        if (full || (fg & 7) != (old_fg & 7)) add(30 + AnsiColor(fg & 7));
        if (full || (bg & 7) != (old_bg & 7)) add(40 + AnsiColor(bg & 7));
    }
    style_ = style;
    if (params.empty()) return;
    out += "\x1b[";
    out += params;
    out += 'm';
}

int ScreenWriter::GapCost(const Screen& screen, int col) const {
    if (row_ == 0 || col_ >= col || col - col_ > kLongestGap) return -1;
    int cost = 0;
    for (int c = col_; c < col; ++c) {
        const Cell cell = screen.At(row_, c);
        if (StyleFor(cell.attr) != style_) return -1;
        cost += static_cast<int>(glyphs_[cell.ch].size());
    }
    return cost;
}

void ScreenWriter::AppendCell(std::string& out, int row, int col, const Cell& cell) {
    if (row_ != row || col_ != col) AppendMove(out, row, col);
    AppendStyle(out, StyleFor(cell.attr));
    out += glyphs_[cell.ch];
    shown_[(row - 1) * Screen::kColumns + (col - 1)] = ShownFor(cell);
    if (col < Screen::kColumns) {
        col_ = col + 1;
    } else {
        // After the last column the terminal waits to wrap; where the next character would
        // go differs between terminals, so the next write moves first.
        row_ = 0;
        col_ = 0;
    }
}

std::string ScreenWriter::Frame(const Screen& screen) {
    std::string out;
    const bool want_shown = screen.CursorVisible();
    if (!want_shown && cursor_shown_ != 0) {
        out += "\x1b[?25l";  // hidden before drawing, so that it does not flicker along
        cursor_shown_ = 0;
    }
    for (int row = 1; row <= Screen::kRows; ++row) {
        for (int col = 1; col <= Screen::kColumns; ++col) {
            const Cell cell = screen.At(row, col);
            if (ShownFor(cell) == shown_[(row - 1) * Screen::kColumns + (col - 1)]) continue;
            if (row_ == row && col_ < col) {
                // A few unchanged cells in between cost less rewritten than a cursor move.
                const int gap = GapCost(screen, col);
                const int move =
                    4 + static_cast<int>(std::to_string(row).size() + std::to_string(col).size());
                if (gap >= 0 && gap < move) {
                    for (int c = col_; c < col; ++c) out += glyphs_[screen.At(row, c).ch];
                    col_ = col;
                }
            }
            AppendCell(out, row, col, cell);
        }
    }
    if (want_shown) {
        const int row = screen.CursorRow();
        const int col = screen.CursorColumn();
        if (row_ != row || col_ != col) AppendMove(out, row, col);
        if (cursor_shown_ != 1) {
            out += "\x1b[?25h";
            cursor_shown_ = 1;
        }
    }
    return out;
}

std::string ScreenWriter::Redraw(const Screen& screen) {
    Forget();
    // The clear leaves blanks in the terminal's own colours and the cursor at the top left.
    std::string out = "\x1b[0m\x1b[H\x1b[2J";
    style_ = kDefaultStyle;
    row_ = 1;
    col_ = 1;
    shown_.fill(' ');
    out += Frame(screen);
    return out;
}

std::string ScreenWriter::Leave(const Screen& screen) {
    std::string out = "\x1b[0m";
    AppendMove(out, screen.CursorRow(), screen.CursorColumn());
    out += "\x1b[?25h";
    Forget();
    return out;
}

}  // namespace console
