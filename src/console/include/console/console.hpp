// The console the program talks to: the PC screen, the keyboard and the speaker. The program
// never touches a terminal itself; the real terminal, a pipe or a test stands behind these.
#pragma once

#include "console/keyboard.hpp"
#include "console/screen.hpp"
#include "console/speaker.hpp"

namespace console {

struct Console {
    Screen& screen;
    Keyboard& keyboard;
    Speaker& speaker;
};

}  // namespace console
