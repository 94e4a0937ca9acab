/*
 * Draws box edges and blanks row ends by printing strings on the screen, ending the line after
 * each piece, so the cursor must be located anew for the next one.
 */
#include "console/frame.hpp"

#include <string>

namespace console {

void DrawFrame(Screen& screen, const FrameGeometry& frame) {
    const auto runs = static_cast<std::size_t>(frame.inner_right_column - frame.left_column);
    // With left column 10 and inner right column 20, runs is 10 and the edge has 12 characters,
    // columns 10 to 21.
    std::string top(runs + 2, '\xCD');
    top.front() = '\xC9';
    top.back() = '\xBB';
    std::string bottom(runs + 2, '\xCD');
    bottom.front() = '\xC8';
    bottom.back() = '\xBC';
    const std::string side = "\xBA";

    screen.Locate(frame.top_row, frame.left_column);
    screen.Print(top);
    screen.EndLine();
    for (int row = frame.top_row + 1; row <= frame.bottom_row - 1; ++row) {
        screen.Locate(row, frame.left_column);
        screen.Print(side);
        screen.EndLine();
        screen.Locate(row, frame.inner_right_column + 1);
        screen.Print(side);
        screen.EndLine();
    }
    screen.Locate(frame.bottom_row, frame.left_column);
    screen.Print(bottom);
    screen.EndLine();
}

void ClearRestOfLine(Screen& screen) {
    // Column 79 and 80 are never written; from column 80 nothing is, and only the line ends.
    const int col = screen.CursorColumn();
    // From column 70 this prints 9 blanks, columns 70 to 78; the test also keeps a negative count
    // from becoming a huge unsigned one.
    if (col < 79) screen.Print(std::string(static_cast<std::size_t>(79 - col), ' '));
    screen.EndLine();
}

}  // namespace console
