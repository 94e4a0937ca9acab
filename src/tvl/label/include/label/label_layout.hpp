// What a diskette label holds and how it is laid out: the label record and the sorted names
// become labels of a heading line and at most 12 body lines, each line at most 64 columns of
// PC characters. Pure: no files, no drawing.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "dos/label_record.hpp"
#include "dos/sort.hpp"

namespace tvl::label {

inline constexpr std::size_t kLabelColumns = dos::kCommentWidth;
inline constexpr std::size_t kLabelBodyLines = dos::kLabelBodyLines;
inline constexpr std::size_t kLabelLines = kLabelBodyLines + 1;    // the heading and the body
inline constexpr std::size_t kNameSlot = dos::kNameKeyLength + 1;  // the sorted part and a blank

// The content of NAMEDISK.ZQW. Texts are bytes of the PC character set, as in the file.
using LabelRecord = dos::LabelRecord;

// One printed label. All lines are PC-character bytes, at most 64 of them, no trailing blank.
struct Label {
    std::string heading;            // name, count, figures, sides; "n/N" at the right when N > 1
    std::vector<std::string> body;  // at most 12 lines; an empty string is an empty line
    int number = 1;                 // 1-based, among the labels of the same diskette
    int count = 1;

    // The 13 lines of the label: the heading, then the body filled up with empty lines.
    std::vector<std::string> Lines() const;
};

// The heading without a label number, in the widest form that fits in `width` columns:
// "NAME...............M  23 FILES  179200 FREE  183296 USED  2S", then tighter spacing, then
// the bare figures.
std::string LabelHeading(const LabelRecord& record, std::size_t width = kLabelColumns);

// The body lines: the names five to a line in 13-column slots (a longer name is cut to its
// first 12 characters, which are all that sorted it), then the comment lines from the first to
// the last that is not empty.
std::vector<std::string> LabelBody(const LabelRecord& record,
                                   const std::vector<std::string>& names);

// The labels of one diskette: the body cut into pieces of 12 lines, each piece under the
// heading; a diskette with no names and no comments still gets one label.
std::vector<Label> LayOutLabels(const LabelRecord& record, const std::vector<std::string>& names);

}  // namespace tvl::label
