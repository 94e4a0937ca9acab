// A FAT12 or FAT16 diskette read from its image: the geometry from the boot sector's
// parameter block (or, on a DOS 1.x diskette that has none, from the media byte of the
// FAT), the free and total allocation units from the FAT, and the entries of the root
// directory. Only the boot sector, the FAT and the root directory are read, and every size
// taken from the image is checked against the image and the FAT type before it is used, so
// a hostile image costs at most a FAT16 FAT and a 65535-entry root directory.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "fat/fat_structures.hpp"
#include "fat/image_reader.hpp"

namespace tvl {

struct FatGeometry {
    std::uint32_t bytes_per_sector = 0;
    std::uint32_t sectors_per_unit = 0;
    std::uint32_t reserved_sectors = 0;
    std::uint32_t fat_count = 0;
    std::uint32_t root_entries = 0;
    std::uint32_t sectors_per_fat = 0;
    std::uint64_t total_sectors = 0;
    std::uint8_t media = 0;
    bool from_media_byte = false;  // a DOS 1.x diskette without a parameter block
};

// One entry of the root directory as a directory listing shows it.
struct RootEntry {
    std::string name;  // NAME.EXT in the PC character set, padding removed
    bool directory = false;
    bool hidden = false;
    bool system = false;
    std::uint8_t attributes = 0;  // the entry's attribute byte as stored
    std::uint32_t size = 0;       // bytes, as the entry gives them
    std::uint16_t date = 0;       // DOS date and time of the last write, as stored
    std::uint16_t time = 0;
};

struct FatVolume {
    FatType type = FatType::kFat12;
    FatGeometry geometry;
    std::uint32_t total_units = 0;
    std::uint32_t free_units = 0;
    std::string volume_label;        // PC character set, trailing blanks removed
    std::string boot_label;          // the extended boot sector's label, trailing blanks
                                     // removed; empty when it has none
    std::vector<RootEntry> entries;  // files and folders in directory order; no label,
                                     // deleted or long-name entries
};

// The volume, or why there is none: kNotFat ("not a FAT diskette image (bytes per sector 3)"),
// kOtherFormat ("an ImageDisk (IMD) image, not a raw sector image") or kUnreadable.
Result<FatVolume> ReadFatVolume(ImageReader& image);

// Whether the first bytes of a file (515 or more) are those of a FAT diskette: a boot sector
// with a FAT12 or FAT16 parameter block, or a DOS 1.x media byte at the start of the FAT.
bool HasFatBootSector(std::span<const std::uint8_t> head);

// The volume's bytes as its boot sector (or media byte) gives them.
std::uint64_t VolumeBytes(const FatVolume& volume);

// "FAT12 1.44M diskette", "FAT12 360K diskette without a parameter block (DOS 1.x)",
// "FAT16 volume of 32768K".
std::string DescribeVolume(const FatVolume& volume);

// "FAT12 1.44M", "FAT16 32768K": the volume in the report's format column.
std::string ShortFormat(const FatVolume& volume);

}  // namespace tvl
