#pragma once

#include <string>

namespace tavello {

struct Program;

// What the name screen gives the comment screen and the label record.
struct DiskNameEntry {
    std::string name;     // upper-cased, with blanks to the record's 18 characters
    bool master = false;  // the answer to the master question
    int column = 0;       // where the comment screen shows the name, centred as typed
};

// The name screen: the diskette name and the master question.
DiskNameEntry NameScreen(Program& program);

// Only "a" to "z" change; every other character, those above 127 included, stays.
std::string UpperCaseName(std::string name);

}  // namespace tavello
