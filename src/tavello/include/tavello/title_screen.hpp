#pragma once

namespace tavello {

struct Program;

// The title and notice screen inside the frame; waits for any key, then clears the screen.
void TitleScreen(Program& program);

}  // namespace tavello
