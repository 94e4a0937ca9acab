#pragma once

namespace tavello {

struct Program;

// Label lines: the file names take one for every five names.
inline constexpr int kNamesPerLabelLine = 5;
// One label holds 12 lines; the overall limit, over several labels, is 25.
inline constexpr int kOneLabelLimit = 12;
inline constexpr int kOverallLimit = 25;

// The comment screen with the label fit rule, which may send the user back to it, and the
// short pause that follows. Sets CommentLines.
void CommentScreen(Program& program);

// Label lines the file names need: FileCount divided by 5, rounded up.
int FileRowsFor(int file_count);

}  // namespace tavello
