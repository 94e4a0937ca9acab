/*
 * Packs a run of bytes into records by collecting what RecordPacker hands over during Add, then
 * Finish.
 */
#include "dos/record.hpp"

namespace dos {

std::vector<Record> FileRecords(std::string_view bytes) {
    std::vector<Record> records;
    RecordPacker packer;
    const auto keep = [&records](const Record& record) { records.push_back(record); };
    packer.Add(bytes, keep);
    packer.Finish(keep);
    return records;
}

}  // namespace dos
