// Label records and name lists for the label tests: built in memory with the work files' own
// writers, so the files read back are the files tavello writes.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "dos/items.hpp"
#include "dos/record.hpp"
#include "label/label_layout.hpp"

namespace tvl::label::testing {

// The name padded to 18 characters and the master flag.
inline std::string DiskName(const std::string& name, bool master) {
    std::string text = name;
    text.resize(18, ' ');
    return text + (master ? "M" : " ");
}

inline LabelRecord Record(const std::string& name, int count,
                          std::vector<std::string> comments = {}, bool master = false) {
    LabelRecord record;
    record.name = name;
    record.master = master;
    record.file_count = count;
    record.free_bytes = 179200;
    record.used_bytes = 183296;
    record.sides_code = "2S";
    for (std::size_t i = 0; i < comments.size() && i < record.comments.size(); ++i)
        record.comments[i] = comments[i];
    return record;
}

// Whole file bytes: the text, the end-of-file byte and zero filler to a whole record.
inline std::string WholeFile(std::string text) {
    text += static_cast<char>(dos::kEndOfFileByte);
    text.resize((text.size() + dos::kRecordSize - 1) / dos::kRecordSize * dos::kRecordSize, '\0');
    return text;
}

// NAMEDISK.ZQW as tavello writes it for the record.
inline std::string RecordFile(const LabelRecord& record) {
    std::string text;
    for (const std::string& line : dos::LabelRecordLines(record)) text += line;
    return WholeFile(text);
}

// TEMPFILE.ZQW as tavello writes it: one plain line a name.
inline std::string NamesFile(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) text += dos::PlainLine(name);
    return WholeFile(text);
}

// `n` names of DOS form and mixed lengths (2 to 12 characters); the label keeps their order.
inline std::vector<std::string> Names(int n) {
    static const std::array<const char*, 6> kStems = {"A",        "BASIC", "CHESS",
                                                      "DATAFILE", "ED",    "GAMES"};
    static const std::array<const char*, 5> kExtensions = {".COM", ".EXE", ".BAS", "", ".T"};
    std::vector<std::string> names;
    for (int k = 0; k < n; ++k) {
        std::string stem = kStems[static_cast<std::size_t>(k) % kStems.size()];
        const std::string number = std::to_string(k);
        stem = (stem + number).substr(0, 8);
        names.push_back(stem + kExtensions[static_cast<std::size_t>(k) % kExtensions.size()]);
    }
    return names;
}

}  // namespace tvl::label::testing
