/*
 * Turns screens into text and compares them. Row cuts one line out of the text of the whole
 * screen, Dump labels such rows with their numbers, and the Expect functions add a Dump to each
 * failure message so that the whole screen can be seen.
 */
#include "support/screen_checks.hpp"

#include <gtest/gtest.h>

#include <cstdio>

#include "dos/cp437.hpp"
#include "platform/piped.hpp"

namespace tavello::testing {

// Both ends are included: `from` 3 and `to` 5 give three characters, which may be more than three
// bytes.
std::string Cells(const console::Screen& screen, int row, int from, int to) {
    std::string text;
    for (int col = from; col <= to; ++col)
        dos::AppendUtf8(text, dos::Cp437ToUnicode(screen.At(row, col).ch));
    return text;
}

std::string Row(const console::Screen& screen, int row) {
    const std::string text = platform::ScreenText(screen);
    std::size_t start = 0;
    // Each pass steps over one newline, so row 3 starts after the second.
    for (int r = 1; r < row; ++r) start = text.find('\n', start) + 1;
    return text.substr(start, text.find('\n', start) - start);
}

std::string Dump(const console::Screen& screen) {
    std::string text;
    for (int row = 1; row <= console::Screen::kRows; ++row) {
        char label[8];
        std::snprintf(label, sizeof label, "%2d|", row);
        text += label + Row(screen, row) + "\n";
    }
    return text;
}

void ExpectCursor(const console::Screen& screen, int row, int col) {
    // EXPECT goes on after a failure, so a wrong row does not hide a wrong column.
    EXPECT_EQ(screen.CursorRow(), row) << Dump(screen);
    EXPECT_EQ(screen.CursorColumn(), col) << Dump(screen);
}

std::string FatalReportLine(int error, int step) {
    return "fatal error  " + std::to_string(error) + "  occurred at line  " + std::to_string(step);
}

void ExpectFatalReport(const console::Screen& screen, int row, int error, int step) {
    EXPECT_EQ(Row(screen, row), FatalReportLine(error, step)) << Dump(screen);
    EXPECT_EQ(Row(screen, row + 1), "") << Dump(screen);
    EXPECT_EQ(Row(screen, row + 2), "STOP in line 1430") << Dump(screen);
}

}  // namespace tavello::testing
