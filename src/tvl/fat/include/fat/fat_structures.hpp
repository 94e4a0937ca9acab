// The on-disk structures of a FAT12 or FAT16 diskette by name: the boot sector with its
// parameter block, an entry of the partition table a hard disk's first sector holds, an entry
// of a directory, and an entry of the FAT. Each is decoded from its bytes in one function,
// little-endian byte by byte, so that no reader above names an offset.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace tvl::fat {

inline constexpr std::size_t kBootSectorSize = 512;
inline constexpr std::size_t kDirectoryEntrySize = 32;

// The boot sector as stored. The parameter block runs from bytes_per_sector to
// sectors_per_fat on every FAT diskette but those of DOS 1.x; the extended boot record (from
// drive_number on) is there only when extended_signature is kExtendedBootSignature.
struct BootSector {
    std::array<std::uint8_t, 3> jump{};
    std::array<char, 8> oem_name{};
    std::uint16_t bytes_per_sector = 0;
    std::uint8_t sectors_per_unit = 0;
    std::uint16_t reserved_sectors = 0;
    std::uint8_t fat_count = 0;
    std::uint16_t root_entries = 0;
    std::uint16_t total_sectors_16 = 0;  // 0 when the count is in total_sectors_32
    std::uint8_t media = 0;
    std::uint16_t sectors_per_fat = 0;
    std::uint16_t sectors_per_track = 0;
    std::uint16_t heads = 0;
    std::uint32_t hidden_sectors = 0;
    std::uint32_t total_sectors_32 = 0;
    std::uint8_t drive_number = 0;
    std::uint8_t extended_signature = 0;
    std::uint32_t volume_id = 0;
    std::array<char, 11> volume_label{};
    std::array<char, 8> file_system_type{};
    std::uint16_t boot_signature = 0;  // kBootSignature on a sector the BIOS would start
};

inline constexpr std::uint8_t kExtendedBootSignature = 0x29;
inline constexpr std::uint16_t kBootSignature = 0xAA55;

BootSector DecodeBootSector(std::span<const std::uint8_t, kBootSectorSize> bytes);

// One of the four entries of a master boot record's partition table.
struct PartitionEntry {
    std::uint8_t status = 0;  // 0x80 for the partition started from, else 0x00
    std::uint8_t type = 0;    // 0 for an unused entry
    std::uint32_t first_sector = 0;
    std::uint32_t sector_count = 0;
};

inline constexpr std::size_t kPartitionEntries = 4;

// The partition table's entry `index` (0 to 3) of a first sector.
PartitionEntry DecodePartitionEntry(std::span<const std::uint8_t, kBootSectorSize> sector,
                                    std::size_t index);

// The attribute bits of a directory entry; a long-name entry has all four low ones set.
inline constexpr std::uint8_t kAttrReadOnly = 0x01;
inline constexpr std::uint8_t kAttrHidden = 0x02;
inline constexpr std::uint8_t kAttrSystem = 0x04;
inline constexpr std::uint8_t kAttrVolume = 0x08;
inline constexpr std::uint8_t kAttrDirectory = 0x10;
inline constexpr std::uint8_t kAttrArchive = 0x20;
inline constexpr std::uint8_t kLongNameMask = 0x3F;
inline constexpr std::uint8_t kLongName = 0x0F;
// The four a file carries beside what it is: read-only, hidden, system and archive, without
// the volume and directory bits, which say what the entry is.
inline constexpr std::uint8_t kFileAttributes =
    kAttrReadOnly | kAttrHidden | kAttrSystem | kAttrArchive;
// Every attribute bit a directory entry may have; the two high bits are unused.
inline constexpr std::uint8_t kEntryAttributes = kFileAttributes | kAttrVolume | kAttrDirectory;

// The letters of the attributes among `shown` that an entry has, in bit order R H S V D A:
// "RHA". `tvl dir --json` gives all six, `tvl ls` the four of kFileAttributes.
std::string AttributeLetters(std::uint8_t attributes, std::uint8_t shown = kEntryAttributes);

// The same as a column of one place per attribute among `shown`, '-' where the entry has
// none: "R--A".
std::string AttributeColumn(std::uint8_t attributes, std::uint8_t shown);

// The first byte of a name that is no name: the end of the directory, a deleted entry, and the
// stand-in for a name whose first character is 0xE5.
inline constexpr std::uint8_t kNameEnd = 0x00;
inline constexpr std::uint8_t kNameDeleted = 0xE5;
inline constexpr std::uint8_t kNameE5 = 0x05;

// A directory entry as stored: the name and extension padded with blanks, in the PC character
// set; the DOS time and date of the last write; the first allocation unit of its contents.
struct DirectoryEntry {
    std::array<char, 8> name{};
    std::array<char, 3> extension{};
    std::uint8_t attributes = 0;
    std::uint8_t case_flags = 0;  // kLowerCaseBase, kLowerCaseExtension: a name shown in lower case
    std::uint16_t time = 0;
    std::uint16_t date = 0;
    std::uint16_t first_cluster = 0;
    std::uint32_t size = 0;
};

DirectoryEntry DecodeDirectoryEntry(std::span<const std::uint8_t, kDirectoryEntrySize> bytes);

inline constexpr std::uint8_t kLowerCaseBase = 0x08;
inline constexpr std::uint8_t kLowerCaseExtension = 0x10;

// One part of a long (VFAT) name: up to 13 UTF-16 units of the name, stored in the entries
// before the short entry it belongs to, the last part first.
struct LongNamePart {
    std::uint8_t order = 0;     // 1 for the part next to the short entry
    bool last = false;          // the part that holds the end of the name, stored first
    std::uint8_t checksum = 0;  // ShortNameChecksum of the short entry it belongs to
    std::array<char16_t, 13> units{};
};

inline constexpr std::size_t kLongNamePartUnits = 13;

LongNamePart DecodeLongNamePart(std::span<const std::uint8_t, kDirectoryEntrySize> bytes);

// The checksum of the short name's eleven bytes that each part of its long name carries.
std::uint8_t ShortNameChecksum(const DirectoryEntry& entry);

// "." and "..": a folder's entries for itself and its parent.
bool IsDotEntry(const DirectoryEntry& entry);

// The directory ends at this entry: no entry after it has ever been used.
bool EndsDirectory(const DirectoryEntry& entry);
bool IsDeleted(const DirectoryEntry& entry);
bool IsLongNamePart(const DirectoryEntry& entry);
bool IsVolumeLabel(const DirectoryEntry& entry);

// "NAME.EXT" as a listing shows it: padding removed, no dot for an empty extension, and the
// first byte 0x05 given back as the 0xE5 it stands for.
std::string ListedName(const DirectoryEntry& entry);

// The eleven bytes of a volume label entry's name and extension, trailing blanks removed.
std::string LabelText(const DirectoryEntry& entry);

// A text field of the boot sector (its label), trailing blanks removed.
std::string TrimmedField(std::span<const char> field);

enum class FatType { kFat12, kFat16 };

// The FAT's entry for allocation unit `unit`: 0 for a free unit. `fat` holds at least the
// bytes of that entry and, for FAT12, the byte after it.
std::uint32_t FatEntry(std::span<const std::uint8_t> fat, std::uint64_t unit, FatType type);

}  // namespace tvl::fat
