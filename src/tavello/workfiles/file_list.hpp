// The diskette's file names: read from TEMPLIB.ZQW, put in alphabetical order by their first
// 12 characters, and written back to TEMPFILE.ZQW for the label.
#pragma once

namespace tavello {

struct Program;

// Reads TEMPLIB.ZQW into FileNameList, sets FileCount and FileCountText, then Alphabetize.
void ReadFileList(Program& program);
// Shows "ALPHABETIZING --" and sorts slots 1 to FileCount in place.
void Alphabetize(Program& program);
// Writes the FileCount sorted names to TEMPFILE.ZQW, one plain line each.
void WriteSortedNames(Program& program);

}  // namespace tavello
