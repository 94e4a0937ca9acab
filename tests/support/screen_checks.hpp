// Reading a screen back in tests: its rows and cells as UTF-8, a dump for failure messages,
// and the checks of the cursor and of the report that ends a run on an error.
#pragma once

#include <string>

#include "console/screen.hpp"

namespace tavello::testing {

// The characters of a screen row as UTF-8, trailing blanks removed.
std::string Row(const console::Screen& screen, int row);
// Columns `from` to `to` of a row as UTF-8, blanks kept.
std::string Cells(const console::Screen& screen, int row, int from, int to);
// Rows 1 to 25 as UTF-8 text, one line each, trailing blanks removed (for failure messages).
std::string Dump(const console::Screen& screen);

void ExpectCursor(const console::Screen& screen, int row, int col);

// The first line of the report of an error trapped at a step of the run.
std::string FatalReportLine(int error, int step);
// The report's three rows from `row` on: the error and its step, a blank row, the stop.
void ExpectFatalReport(const console::Screen& screen, int row, int error, int step);

}  // namespace tavello::testing
