// ImageDisk, TeleDisk and CopyQM images decoded to the raw sectors of their diskette by the
// helper tvl-dsk, a child under limits kept running by each thread that decodes: its decoding
// library crashes on some damaged images, and a crash there must cost that image alone.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "image/container_formats.hpp"
#include "shared/failure.hpp"

namespace tvl {

// "IMD", "TD0", "CQM": the container in the report's format column.
const char* ContainerShortName(SectorContainer kind);
// "ImageDisk", "TeleDisk", "CopyQM".
const char* ContainerName(SectorContainer kind);

// What a container records of a sector it could not give whole.
enum class SectorDamage : std::uint8_t {
    kDataError,    // read with a data error: its bytes are those the image holds
    kUnavailable,  // no data recorded, or the sector missing from its track: zeros stand in
};

// A damaged sector: its bytes in the decoded image.
struct SectorMark {
    std::uint64_t offset = 0;
    std::uint32_t length = 0;
    SectorDamage damage = SectorDamage::kDataError;
    bool operator==(const SectorMark&) const = default;
};

struct DecodedSectors {
    std::string bytes;              // the diskette's sectors in logical order
    std::vector<SectorMark> marks;  // in rising order; empty for a whole dump
};

// The diskette's sectors in logical order with the damage the container records (ImageDisk's
// data-error and unavailable sectors, TeleDisk's CRC errors and sectors without data; CopyQM
// records none), or why there are none (kNotFat, "not a readable CopyQM image (its decoder
// was stopped by Segmentation fault)"). Each image has 20 seconds and 10 seconds of processor
// time; after a crash or an overrun the next image has a fresh child, and one that crashes a
// child that decoded others is decoded once more by a fresh one.
Result<DecodedSectors> DecodeSectors(SectorContainer kind, std::string_view image);

}  // namespace tvl
