/*
 * Plays a program's terminal output into a grid of cells and keeps the pen, the cursor and a
 * pending wrap between calls. Play splits the bytes into characters, which Put draws with the
 * current pen, and escape sequences, which Sequence carries out, handing colours to Rendition.
 * Output beyond the few sequences known here is reported with ADD_FAILURE, which doesn't stop the
 * play, so one run can report several faults.
 */
#include "support/virtual_terminal.hpp"

#include <gtest/gtest.h>

#include <charconv>
#include <vector>

namespace tavello::testing {

namespace {

// An omitted parameter becomes -1, which callers take as the default: "12;;5" gives 12, -1, 5, and
// an empty string gives a single -1.
std::vector<int> Numbers(std::string_view params) {
    std::vector<int> numbers;
    std::size_t at = 0;
    // `<=` lets an empty last parameter count too; after the last one `at` is size + 1, which ends
    // the loop.
    while (at <= params.size()) {
        const std::size_t end = std::min(params.find(';', at), params.size());
        int n = 0;
        const std::string_view part = params.substr(at, end - at);
        if (!part.empty() && std::from_chars(part.data(), part.data() + part.size(), n).ptr !=
                                 part.data() + part.size())
            ADD_FAILURE() << "a parameter that is no number: " << part;
        numbers.push_back(part.empty() ? -1 : n);
        at = end + 1;
    }
    return numbers;
}

std::string Describe(const VirtualTerminal::Cell& c) {
    return "'" + c.glyph + "' fg " + std::to_string(c.foreground) + " bg " +
           std::to_string(c.background) + (c.bold ? " bold" : "");
}

}  // namespace

void VirtualTerminal::Play(std::string_view bytes) {
    for (std::size_t at = 0; at < bytes.size();) {
        const auto b = static_cast<unsigned char>(bytes[at]);
        if (b == 0x1B) {
            at = Sequence(bytes, at);
        } else if (b < 0x20 || b == 0x7F) {
            ADD_FAILURE() << "a control byte " << int{b} << " at byte " << at;
            ++at;
        } else {
            // One character: its UTF-8 sequence whole, or one byte.
            std::size_t length = 1;
            // The lead byte alone gives the length: 0xE2 takes three bytes as one glyph in one
            // cell.
            if (b >= 0xF0) {
                length = 4;
            } else if (b >= 0xE0) {
                length = 3;
            } else if (b >= 0xC0) {
                length = 2;
            }
            Put(std::string(bytes.substr(at, length)));
            at += length;
        }
    }
}

std::size_t VirtualTerminal::Sequence(std::string_view bytes, std::size_t at) {
    if (at + 1 >= bytes.size() || bytes[at + 1] != '[') {
        ADD_FAILURE() << "an escape that is no control sequence at byte " << at;
        // Only the escape byte is skipped, so what follows it is played as ordinary output.
        return at + 1;
    }
    std::size_t end = at + 2;
    while (end < bytes.size() && (bytes[end] < 0x40 || bytes[end] > 0x7E)) ++end;
    if (end == bytes.size()) {
        ADD_FAILURE() << "a control sequence cut short at byte " << at;
        return end;
    }
    const std::string_view params = bytes.substr(at + 2, end - at - 2);
    switch (bytes[end]) {
        case 'H': {
            const std::vector<int> n = Numbers(params);
            // Missing or zero values mean 1: "5" goes to row 5, column 1, and no parameters at all
            // to the top left.
            row_ = n.empty() || n[0] <= 0 ? 1 : n[0];
            col_ = n.size() < 2 || n[1] <= 0 ? 1 : n[1];
            if (row_ > kRows || col_ > kColumns) ADD_FAILURE() << "a move off the screen";
            // Keeps the cursor on the grid after a reported bad move, so that Put still indexes a
            // real cell.
            row_ = std::min(row_, kRows);
            col_ = std::min(col_, kColumns);
            // A move cancels the wrap; otherwise the next character would land at the start of a
            // following row instead of here.
            wrap_pending_ = false;
            break;
        }
        // The cursor and a pending wrap stay as they are.
        case 'J':
            if (params != "2") ADD_FAILURE() << "a clear other than the whole screen";
            // The blanks take the background in force, as terminals with bce do.
            for (Cell& cell : cells_) cell = Cell{" ", kDefaultColor, pen_.background, false};
            break;
        case 'm': Rendition(params); break;
        case 'h':
        case 'l':
            if (params != "?25") ADD_FAILURE() << "a mode other than the cursor's: " << params;
            cursor_shown_ = bytes[end] == 'h';
            break;
        default: ADD_FAILURE() << "an unknown control sequence ending in " << bytes[end]; break;
    }
    return end + 1;
}

void VirtualTerminal::Rendition(std::string_view params) {
    for (const int n : Numbers(params)) {
        // Covers the bare "m", whose empty parameter arrives as -1, as well as an explicit 0.
        if (n <= 0) {
            pen_ = Cell{};
        } else if (n == 1) {
            pen_.bold = true;
        } else if (n >= 30 && n <= 37) {
            pen_.foreground = n - 30;
        } else if (n >= 40 && n <= 47) {
            pen_.background = n - 40;
        } else if (n >= 90 && n <= 97) {
            // Bright colours are 8 to 15, apart from bold: 34 gives 4 and 94 gives 12.
            pen_.foreground = n - 90 + 8;
        } else if (n >= 100 && n <= 107) {
            pen_.background = n - 100 + 8;
        } else {
            ADD_FAILURE() << "an unknown rendition " << n;
        }
    }
}

void VirtualTerminal::Put(std::string glyph) {
    // The wrap waits for the next character, so the last column of the last row can be filled
    // without a scroll.
    if (wrap_pending_) {
        // The terminal wraps to the next line; the writer never relies on it.
        wrap_pending_ = false;
        col_ = 1;
        // Nothing moves up here: the glyph overwrites column 1 of the last row.
        if (row_ == kRows) {
            ADD_FAILURE() << "the screen scrolled";
        } else {
            ++row_;
        }
    }
    Cell& cell = cells_[Index(row_, col_)];
    // Copies the pen's glyph along with its colours, so the real glyph has to be set afterwards.
    cell = pen_;
    cell.glyph = std::move(glyph);
    if (col_ == kColumns) {
        wrap_pending_ = true;
    } else {
        ++col_;
    }
}

// Reports the first difference, cells row by row and then the cursor, or "" when there is none.
// The pens and pending wraps are not compared.
std::string VirtualTerminal::Difference(const VirtualTerminal& a, const VirtualTerminal& b) {
    for (int row = 1; row <= kRows; ++row) {
        for (int col = 1; col <= kColumns; ++col) {
            if (a.At(row, col) == b.At(row, col)) continue;
            return "row " + std::to_string(row) + " column " + std::to_string(col) + ": " +
                   Describe(a.At(row, col)) + " against " + Describe(b.At(row, col));
        }
    }
    if (a.CursorShown() != b.CursorShown()) return "the cursor shown in one alone";
    // Both cursors are shown or both hidden by now; the position of hidden ones is ignored.
    if (a.CursorShown() && (a.CursorRow() != b.CursorRow() || a.CursorColumn() != b.CursorColumn()))
        return "the cursor at " + std::to_string(a.CursorRow()) + "," +
               std::to_string(a.CursorColumn()) + " against " + std::to_string(b.CursorRow()) +
               "," + std::to_string(b.CursorColumn());
    return "";
}

}  // namespace tavello::testing
