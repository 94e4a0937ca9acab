#pragma once

namespace tavello {

struct Program;

// The comment screen with the label fit rule, which may send the user back to it, and the
// short pause that follows. Sets CommentLines.
void CommentScreen(Program& program);

}  // namespace tavello
