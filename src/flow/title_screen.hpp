#pragma once

#include <string_view>

namespace tavello {

// The program's name line, at the top of the title screen and of the name screen.
inline constexpr std::string_view kTitleLine = "----------T A V E L L O----------";

struct Program;

// The title and notice screen inside the frame; waits for any key, then clears the screen.
void TitleScreen(Program& program);

}  // namespace tavello
