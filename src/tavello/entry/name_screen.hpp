#pragma once

#include <string>

namespace tavello {

struct Program;

// The name screen: the diskette name and the master question. Sets DiskName (19 characters:
// the name upper-cased, blanks to 18, then "M" or a blank) and NameColumn.
void NameScreen(Program& program);

// Only "a" to "z" change; every other character, those above 127 included, stays.
std::string UpperCaseName(std::string name);

}  // namespace tavello
