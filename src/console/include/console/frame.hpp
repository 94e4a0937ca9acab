// The double-line frame of the title screen, and the routine that wipes a row before a prompt.
#pragma once

#include "console/screen.hpp"

namespace console {

struct FrameGeometry {
    int left_column = 0;
    int inner_right_column =
        0;  // last column of the horizontal edges; the right side is one further
    int top_row = 0;
    int bottom_row = 0;
};

// Draws the frame in the current colours; the cursor ends at column 1 of the row below it.
void DrawFrame(Screen& screen, const FrameGeometry& frame);

// Blanks from the cursor column through column 78, then the cursor to the start of the next row.
void ClearRestOfLine(Screen& screen);

}  // namespace console
