// Reading the two files that tavello leaves for the label: the label record NAMEDISK.ZQW and
// the sorted names TEMPFILE.ZQW, with the work files' item syntax. Every failure comes back
// with a message that names the file and what is wrong in it; nothing is thrown.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "dos/dos_disk.hpp"
#include "label/label_layout.hpp"
#include "shared/failure.hpp"

namespace tvl::label {

// A label record with its names.
struct LabelInput {
    LabelRecord record;
    std::vector<std::string> names;  // in TEMPFILE.ZQW order, bytes as written
};

// The record from the bytes of NAMEDISK.ZQW (up to its end-of-file byte); the failure says
// which field is missing or wrong ("NAMEDISK.ZQW: the label record ends early, before ...").
Result<LabelRecord> ParseNameDisk(const std::string& bytes);

// The names from the bytes of TEMPFILE.ZQW: one per line (CR LF, CR or LF), zero bytes
// skipped, nothing after the end-of-file byte. At most `limit` names are taken; `more` tells
// whether the file holds further ones.
// A run of more than kMaxNameFiller zero bytes ends the reading, with `filler` set: tavello
// pads its last record with fewer than 128, and a file holding more is none it wrote (a sparse
// file of gigabytes would otherwise be read to its end).
inline constexpr std::size_t kMaxNameFiller = 64 * 1024;
struct NamesParse {
    std::vector<std::string> names;
    bool more = false;
    bool filler = false;
};
NamesParse ParseNameList(const std::string& bytes, std::size_t limit);

// Both files of a folder (names matched in any case), read and checked against each other:
// the count of the record must be the number of names. Messages read like
// "NAMEDISK.ZQW not found in /some/folder: run tavello first".
Result<LabelInput> ReadLabelFiles(dos::DosDisk& disk, const std::string& folder_for_messages);
Result<LabelInput> ReadLabelFolder(const std::string& folder);

}  // namespace tvl::label
