// The last steps of a run: the disk figures from TEMPSTAT.ZQW and the label record
// NAMEDISK.ZQW for the label-printing stage; then the program ends.
#pragma once

#include "tavello/comment_screen.hpp"

namespace tavello {

struct Program;
struct ProgramState;
struct DiskNameEntry;

// sides_code, free_bytes and used_bytes from the four numbers of TEMPSTAT.ZQW, in single
// precision, one operation at a time.
void ComputeDiskFigures(ProgramState& state);

// Reads TEMPSTAT.ZQW, writes NAMEDISK.ZQW with the name screen's name and flag and the
// comments, places the cursor at row 15 and ends the program.
[[noreturn]] void WriteLabelRecord(Program& program, const DiskNameEntry& name,
                                   const CommentLines& comments);

}  // namespace tavello
