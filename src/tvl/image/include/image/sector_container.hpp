// ImageDisk, TeleDisk and CopyQM images decoded to the raw sectors of their diskette by the
// helper tvl-dsk, a child under limits kept running by each thread that decodes: its decoding
// library crashes on some damaged images, and a crash there must cost that image alone.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "fat/sector_marks.hpp"
#include "image/container_formats.hpp"
#include "shared/failure.hpp"

namespace tvl::image {

// "IMD", "TD0", "CQM": the container in the report's format column.
const char* ContainerShortName(SectorContainer kind);
// "ImageDisk", "TeleDisk", "CopyQM".
const char* ContainerName(SectorContainer kind);

struct DecodedSectors {
    std::string bytes;                   // the diskette's sectors in logical order
    std::vector<fat::SectorMark> marks;  // in rising order; empty for a whole dump
};

// The diskette's sectors in logical order with the damage the container records (ImageDisk's
// data-error and unavailable sectors, TeleDisk's CRC errors and sectors without data; CopyQM
// records none), or why there are none (kNotFat, "not a readable CopyQM image (its decoder
// was stopped by Segmentation fault)"). Each image has 20 seconds and 10 seconds of processor
// time; after a crash or an overrun the next image has a fresh child, and one that crashes a
// child that decoded others is decoded once more by a fresh one.
Result<DecodedSectors> DecodeSectors(SectorContainer kind, std::string_view image);

}  // namespace tvl::image
