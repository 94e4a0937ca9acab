/*
 * Copies the label's values into ordered fields, file count as text.
 */
#include "dos/label_line.hpp"

namespace dos {

std::array<LineField, 5> LabelLineFields(const LabelLine& line) {
    return {line.name, line.file_count, line.free_bytes, line.used_bytes, line.sides_code};
}

}  // namespace dos
