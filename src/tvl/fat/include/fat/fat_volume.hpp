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

namespace tvl::fat {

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

// Where the regions of a volume lie in its image, in bytes, checked against the image's size
// when the volume was read: every FAT copy and the root directory are within the image; the
// data area may be cut short.
struct FatLayout {
    FatType type = FatType::kFat12;
    std::uint64_t bytes_per_sector = 0;
    std::uint64_t unit_bytes = 0;
    std::uint32_t units = 0;            // allocation units, numbered 2 to units + 1
    std::uint32_t fat_count = 0;        // copies of the FAT, one after the other
    std::uint64_t fat_offset = 0;       // the first copy
    std::uint64_t fat_copy_bytes = 0;   // the sectors of one copy
    std::uint64_t fat_entry_bytes = 0;  // the bytes of one copy's entries, the two reserved too
    std::uint64_t root_offset = 0;
    std::uint64_t root_bytes = 0;
    std::uint64_t data_offset = 0;  // allocation unit 2
};

// The offset of allocation unit `unit` (2 or more) in the image.
inline std::uint64_t UnitOffset(const FatLayout& layout, std::uint32_t unit) {
    return layout.data_offset + std::uint64_t{unit - 2} * layout.unit_bytes;
}

struct FatVolume {
    FatType type = FatType::kFat12;
    FatGeometry geometry;
    FatLayout layout;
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
// "1.44M" for the length of a diskette's raw image, "" for a length no diskette has.
const char* DisketteSizeName(std::uint64_t bytes);

std::uint64_t VolumeBytes(const FatVolume& volume);

// "FAT12 1.44M diskette", "FAT12 360K diskette without a parameter block (DOS 1.x)",
// "FAT16 volume of 32768K".
std::string DescribeVolume(const FatVolume& volume);

// "FAT12 1.44M", "FAT16 32768K": the volume in the report's format column.
std::string ShortFormat(const FatVolume& volume);

}  // namespace tvl::fat
