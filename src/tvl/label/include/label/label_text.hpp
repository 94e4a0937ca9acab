// Labels as text: for a terminal, in UTF-8 through the PC character set's glyphs, inside a
// frame that shows the label's edges; or as bytes of the PC code page for a printer that
// takes them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "label/label_layout.hpp"

namespace tvl::label {

// A line of PC characters in UTF-8: control codes become their glyphs, never raw bytes.
std::string LabelLineUtf8(std::string_view line);

// Every label framed in box-drawing characters, 64 columns by 13 lines inside, LF line ends,
// an empty line between labels.
std::string LabelsAsUtf8(const std::vector<Label>& labels);

// Every label as its 13 lines in the PC code page, CR LF line ends, one label after another.
// Control codes, which a printer would obey, are printed as their ASCII stand-ins.
std::string LabelsAsCp437(const std::vector<Label>& labels);

}  // namespace tvl::label
