#pragma once

#include <array>
#include <string>

#include "dos/label_record.hpp"

namespace tavello {

struct Program;
struct DiskNameEntry;

// The comment lines of the label, in order; a line not entered is empty.
using CommentLines = std::array<std::string, dos::kCommentLines>;

// The comment screen under the name, with the label fit rule, which may send the user back to
// it, and the short pause that follows.
CommentLines CommentScreen(Program& program, const DiskNameEntry& name);

}  // namespace tavello
