// The diskette's file names: read from TEMPLIB.ZQW, put in alphabetical order by their first
// 12 characters, and written back to TEMPFILE.ZQW for the label.
#pragma once

namespace tavello {

struct Program;

// Reads TEMPLIB.ZQW into file_names, sets file_count and file_count_text, then Alphabetize.
void ReadFileList(Program& program);
// Shows "ALPHABETIZING --" and sorts the file_count names in place.
void Alphabetize(Program& program);
// Writes the file_count sorted names to TEMPFILE.ZQW, one plain line each.
void WriteSortedNames(Program& program);

}  // namespace tavello
