#include "console/frame.hpp"

#include <string>

namespace console {

void DrawFrame(Screen& screen, const FrameGeometry& frame) {
    const auto runs = static_cast<std::size_t>(frame.InnerRightColumn - frame.LeftColumn);
    std::string top(runs + 2, '\xCD');
    top.front() = '\xC9';
    top.back() = '\xBB';
    std::string bottom(runs + 2, '\xCD');
    bottom.front() = '\xC8';
    bottom.back() = '\xBC';
    const std::string side = "\xBA";

    screen.Locate(frame.TopRow, frame.LeftColumn);
    screen.Print(top);
    screen.EndLine();
    for (int row = frame.TopRow + 1; row <= frame.BottomRow - 1; ++row) {
        screen.Locate(row, frame.LeftColumn);
        screen.Print(side);
        screen.EndLine();
        screen.Locate(row, frame.InnerRightColumn + 1);
        screen.Print(side);
        screen.EndLine();
    }
    screen.Locate(frame.BottomRow, frame.LeftColumn);
    screen.Print(bottom);
    screen.EndLine();
}

void ClearRestOfLine(Screen& screen) {
    // Column 79 and 80 are never written; from column 80 nothing is, and only the line ends.
    const int col = screen.CursorColumn();
    if (col < 79) screen.Print(std::string(static_cast<std::size_t>(79 - col), ' '));
    screen.EndLine();
}

}  // namespace console
