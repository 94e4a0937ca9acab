#pragma once

#include <string>

#include "dos/record.hpp"

namespace tavello {

struct Program;

// The characters the quoted text of a label record cannot hold: a double quote would end the
// item early, the end-of-file byte would end the file there for every reader. The name and
// comment fields refuse them as keys with no use.
inline constexpr char kNotInLabelRecord[] = {'"', static_cast<char>(dos::kEndOfFileByte), '\0'};

// The name screen: the diskette name and the master question. Sets DiskName (19 characters:
// the name upper-cased, blanks to 18, then "M" or a blank) and NameColumn.
void NameScreen(Program& program);

// Only "a" to "z" change; every other character, those above 127 included, stays.
std::string UpperCaseName(std::string name);

}  // namespace tavello
