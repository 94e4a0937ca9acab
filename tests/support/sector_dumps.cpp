/*
 * Makes dumps as byte strings in memory: one function writes an image from raw sectors, track by
 * track, the other walks a finished dump and changes the flags of chosen sectors. Both count
 * sectors from 0 across the whole dump and look that number up in a map. A sector the map doesn't
 * name is written as a normal record by the first and left as it was by the second.
 */
#include "support/sector_dumps.hpp"

namespace tavello::testing {

namespace {

constexpr std::size_t kSectorBytes = 512;
constexpr std::uint8_t kMfm250 = 5;
constexpr std::uint8_t kSize512 = 2;

}  // namespace

std::string ImageDiskFile(std::string_view raw, unsigned cylinders, unsigned heads,
                          unsigned sectors, const std::map<std::size_t, ImdRecord>& records) {
    std::string out = "IMD 1.18: 01/01/1990  0:00:00\r\nA dump for the tests\x1A";
    const auto record_of = [&](std::size_t logical) {
        const auto found = records.find(logical);
        return found == records.end() ? ImdRecord::kNormal : found->second;
    };
    for (unsigned cylinder = 0; cylinder < cylinders; ++cylinder) {
        for (unsigned head = 0; head < heads; ++head) {
            // With 2 heads and 9 sectors, cylinder 1 head 0 starts at logical sector (1 * 2 + 0) *
            // 9 = 18.
            const std::size_t first = (std::size_t{cylinder} * heads + head) * sectors;
            std::string numbers;
            // Collected before the track header is written, since the header holds their count. A
            // missing sector is in neither the count nor the map, so the records that follow still
            // match the numbers one for one.
            for (unsigned s = 0; s < sectors; ++s)
                if (record_of(first + s) != ImdRecord::kMissing)
                    numbers += static_cast<char>(s + 1);
            out += static_cast<char>(kMfm250);
            out += static_cast<char>(cylinder);
            out += static_cast<char>(head);
            out += static_cast<char>(numbers.size());
            out += static_cast<char>(kSize512);
            out += numbers;
            for (unsigned s = 0; s < sectors; ++s) {
                const ImdRecord record = record_of(first + s);
                if (record == ImdRecord::kMissing) continue;
                out += static_cast<char>(record);
                // `raw` must reach this sector even when its record is unavailable and none of its
                // bytes are written: substr throws when the start lies past the end.
                const std::string_view data = raw.substr((first + s) * kSectorBytes, kSectorBytes);
                if (record == ImdRecord::kUnavailable) continue;
                if (record == ImdRecord::kCompressed || record == ImdRecord::kCompressedDataError)
                    out += data.front();
                else
                    out += data;
            }
        }
    }
    return out;
}

std::string WithTeleDiskFlags(std::string_view td0,
                              const std::map<std::size_t, std::uint8_t>& flags) {
    // The 12-byte header, an optional comment block, then tracks of sector headers each
    // followed by its data block unless its flags say it has none; a track of 0xFF sectors ends.
    constexpr std::size_t kHeader = 12;
    constexpr std::size_t kCommentHeader = 10;
    constexpr std::size_t kTrackHeader = 4;
    constexpr std::size_t kSectorHeader = 6;
    constexpr std::size_t kFlagsAt = 4;
    constexpr std::uint8_t kNoDataBlock = 0x30;
    std::string out(td0);
    const auto byte = [&](std::size_t at) { return static_cast<std::uint8_t>(out.at(at)); };
    if (out.size() < kHeader || out.compare(0, 2, "TD") != 0) return {};
    std::size_t at = kHeader;
    // The length is stored low byte first: 0x20 then 0x01 is 288, so the first track is at 12 + 10
    // + 288 = 310.
    if ((byte(7) & 0x80) != 0) at += kCommentHeader + (byte(14) | (byte(15) << 8));
    std::size_t logical = 0;
    while (at < out.size() && byte(at) != 0xFF) {
        const unsigned count = byte(at);
        at += kTrackHeader;
        for (unsigned i = 0; i < count; ++i, ++logical) {
            // Read before the new flags go in, because the old ones tell whether a data block
            // follows in the bytes as they stand.
            const std::uint8_t was = byte(at + kFlagsAt);
            const auto wanted = flags.find(logical);
            if (wanted != flags.end()) out[at + kFlagsAt] = static_cast<char>(wanted->second);
            at += kSectorHeader;
            if ((was & kNoDataBlock) != 0) continue;
            // The length word doesn't count its own two bytes, so a stored 513 makes a block of
            // 515.
            const std::size_t block = 2 + (byte(at) | (byte(at + 1) << 8));
            // After the erase `at` already stands on the next sector header, so only a kept block
            // is stepped over.
            if (wanted != flags.end() && (wanted->second & kNoDataBlock) != 0)
                out.erase(at, block);
            else
                at += block;
        }
    }
    return out;
}

}  // namespace tavello::testing
