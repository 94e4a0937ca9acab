/*
 * Lays a disk's record and names out as text labels of a fixed size. LayOutLabels builds one body,
 * name rows first and comment lines after, cuts it into labels and gives each the same heading,
 * numbered when there are several. Label::Lines then brings a label to its full height.
 */
#include "label/label_layout.hpp"

#include "dos/items.hpp"

namespace tvl::label {

namespace {

void TrimTrailingBlanks(std::string& line) {
    while (!line.empty() && line.back() == ' ') line.pop_back();
}

std::string Join(const std::vector<std::string>& parts, std::string_view separator) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) out += separator;
        out += parts[i];
    }
    return out;
}

}  // namespace

std::vector<std::string> Label::Lines() const {
    std::vector<std::string> lines;
    lines.reserve(kLabelLines);
    lines.push_back(heading);
    lines.insert(lines.end(), body.begin(), body.end());
    // Pads a short label with empty lines, so callers get kLabelLines entries whatever the body
    // holds.
    lines.resize(kLabelLines);
    return lines;
}

std::string LabelHeading(const LabelRecord& record, std::size_t width) {
    const std::string count = std::to_string(record.file_count);
    const std::string free = dos::NumberText(record.free_bytes);
    const std::string used = dos::NumberText(record.used_bytes);
    const std::string name = record.DiskName();

    const std::vector<std::string> worded = {name,
                                             count + (record.file_count == 1 ? " FILE" : " FILES"),
                                             free + " FREE", used + " USED", record.sides_code};
    // Two blanks between the parts are tried first, then one. The length is taken before trailing
    // blanks are cut, so an empty sides_code still counts its separator.
    for (const std::string_view separator : {"  ", " "}) {
        std::string heading = Join(worded, separator);
        if (heading.size() <= width) {
            TrimTrailingBlanks(heading);
            return heading;
        }
    }
    // Figures in exponent notation leave no room for the words.
    std::string heading = Join({name, count, free, used, record.sides_code}, " ");
    TrimTrailingBlanks(heading);
    return heading;
}

std::vector<std::string> LabelBody(const LabelRecord& record,
                                   const std::vector<std::string>& names) {
    std::vector<std::string> body;
    body.reserve(static_cast<std::size_t>(dos::FileRows(static_cast<int>(names.size()))) +
                 dos::kCommentLines);
    for (std::size_t first = 0; first < names.size(); first += dos::kNamesPerLine) {
        std::string line;
        line.reserve(dos::kNamesPerLine * kNameSlot);
        for (std::size_t k = first; k < names.size() && k < first + dos::kNamesPerLine; ++k) {
            // A name is cut to one less than the slot, so at least one blank parts it from the
            // next.
            std::string slot = names[k].substr(0, kNameSlot - 1);
            slot.resize(kNameSlot, ' ');
            line += slot;
        }
        TrimTrailingBlanks(line);
        body.push_back(std::move(line));
    }
    const std::size_t used = dos::CommentLinesUsed(record.comments);
    for (std::size_t i = 0; i < used; ++i) {
        std::string line = record.comments[i];
        TrimTrailingBlanks(line);
        body.push_back(std::move(line));
    }
    return body;
}

std::vector<Label> LayOutLabels(const LabelRecord& record, const std::vector<std::string>& names) {
    const std::vector<std::string> body = LabelBody(record, names);
    // Rounds up, and an empty body still gets one label. If a label held 10 body lines, 23 lines
    // would give (23 + 9) / 10 = 3 labels.
    const std::size_t count =
        body.empty() ? 1 : (body.size() + kLabelBodyLines - 1) / kLabelBodyLines;
    // Room is kept for the widest number: with 12 labels " 12/12" takes 6 columns, and "3/12"
    // needs fewer.
    const std::string suffix_sample = " " + std::to_string(count) + "/" + std::to_string(count);
    const std::string base =
        LabelHeading(record, count > 1 ? kLabelColumns - suffix_sample.size() : kLabelColumns);

    std::vector<Label> labels(count);
    for (std::size_t n = 0; n < count; ++n) {
        Label& label = labels[n];
        label.number = static_cast<int>(n + 1);
        label.count = static_cast<int>(count);
        label.heading = base;
        if (count > 1) {
            // For label 3 of 12 the number is 4 characters, so the heading is filled to
            // kLabelColumns - 4 and ends at exactly kLabelColumns.
            const std::string number = std::to_string(n + 1) + "/" + std::to_string(count);
            // The number stands at the right edge, where a reader looks for it.
            label.heading.resize(kLabelColumns - number.size(), ' ');
            label.heading += number;
        }
        const std::size_t first = n * kLabelBodyLines;
        for (std::size_t i = first; i < body.size() && i < first + kLabelBodyLines; ++i)
            label.body.push_back(body[i]);
    }
    return labels;
}

}  // namespace tvl::label
