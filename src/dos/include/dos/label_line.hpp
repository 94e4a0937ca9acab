// The first line of the label record NAMEDISK.ZQW, as the program writes it and the label
// stage reads it.
#pragma once

#include <array>
#include <string>

#include "dos/items.hpp"

namespace dos {

inline constexpr std::size_t kLabelNameWidth =
    19;  // the name to 18 characters, then the master flag
inline constexpr int kCommentLines = 8;

struct LabelLine {
    std::string name;        // kLabelNameWidth characters: the name, blanks, then "M" or a blank
    std::string file_count;  // the count as the file list gives it: a blank, then the digits
    float free_bytes = 0;
    float used_bytes = 0;
    std::string sides_code;  // "1S" or "2S"
};

// The line's five fields in their order.
std::array<LineField, 5> LabelLineFields(const LabelLine& line);

}  // namespace dos
