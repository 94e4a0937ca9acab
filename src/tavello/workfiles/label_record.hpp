// The last steps of a run: the disk figures from TEMPSTAT.ZQW and the label record
// NAMEDISK.ZQW for the label-printing stage; then the program ends.
#pragma once

#include <string>

namespace tavello {

struct Program;
struct ProgramState;

// SidesCode, DiskFigure1 and DiskFigure2 from the four DiskStat values, in single precision,
// one operation at a time.
void ComputeDiskFigures(ProgramState& state);

// Reads TEMPSTAT.ZQW, writes NAMEDISK.ZQW, places the cursor at row 15 and ends the program.
[[noreturn]] void WriteLabelRecord(Program& program);

}  // namespace tavello
