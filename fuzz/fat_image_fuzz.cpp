// The directory stage over any bytes taken as a diskette image: never a crash, never a hang,
// figures within what the FAT type allows, short names only, and every name written to the
// name list reads back as one item.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "directory/dir_stage.hpp"
#include "directory/work_files.hpp"
#include "dos/items.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tvl::fat::MemoryImage image(std::span(data, size));
    const bool hidden = size > 0 && (data[size - 1] & 1) != 0;
    const tvl::Result<tvl::image::DirListing> result = tvl::image::ReadDisketteImage(image, hidden);
    if (!result) {
        if (result.message().empty()) std::abort();
        return 0;
    }
    const tvl::image::DiskStats& s = result->stats;
    if (s.total_units == 0 || s.total_units > 65524 || s.free_units > s.total_units) std::abort();
    if (s.bytes_per_sector < 128 || s.bytes_per_sector > 4096 || s.sectors_per_unit == 0)
        std::abort();
    // Each entry is 32 bytes of the image.
    if (result->names.size() > size / 32) std::abort();
    for (const std::string& name : result->names) {
        if (name.size() > 12) std::abort();
        bool changed = false;
        const std::string line = tvl::directory::NameLine(name, changed);
        dos::DataCursor cursor = dos::DataCursor::FromBytes(line + "\x1A");
        const dos::TextItem item = dos::ReadTextItem(cursor);
        if (item.error != 0 || !dos::EndOfData(cursor)) std::abort();
        if (!changed && item.text != name) std::abort();
    }
    return 0;
}
