#include "tavello/title_screen.hpp"

#include <array>
#include <string_view>

#include "tavello/program.hpp"

namespace tavello {

namespace {

struct TitleLine {
    int row;
    int col;
    std::string_view text;
};

constexpr std::array<TitleLine, 12> kTitleLines = {{
    {1, 20, kTitleLine},
    {3, 29, "USER SUPPORTED SOFTWARE"},
    {7, 14, "If you are using this program and finding it of value,"},
    {8, 14, "your contribution ($10 suggested) will be appreciated."},
    {10, 34, "QUILLSTONE SOFTWORKS"},
    {11, 32, "P.O. Box 1187"},
    {12, 32, "Larkmoor Heights, ZZ 00001"},
    {14, 16, ""},
    {15, 11, ""},
    {16, 11, ""},
    {17, 11, ""},
    {20, 39, "(c) 1986 Quillstone Softworks"},
}};

}  // namespace

void TitleScreen(Program& program) {
    console::Screen& screen = program.console.screen;
    for (const TitleLine& line : kTitleLines) {
        screen.Locate(line.row, line.col);
        screen.Print(line.text);
        screen.EndLine();
    }
    // The prompt is written again before each look at the keyboard, over itself; the
    // keyboard waits without spinning while no key comes.
    for (;;) {
        screen.Locate(23, 9);
        screen.Print("Hit any key to continue...");
        screen.EndLine();
        if (program.console.keyboard.ReadKey().count != 0) break;
    }
    screen.Clear();
}

}  // namespace tavello
