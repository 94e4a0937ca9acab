// The FAT's on-disk structures decoded from bytes: every field of a boot sector and of a
// directory entry from a sector whose fields all hold different values, so that a field read
// from the wrong place or in the wrong byte order shows; the entries of a FAT12 and a FAT16
// FAT; the names and kinds of directory entries as a listing sees them.
#include "fat/fat_structures.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tvl::fat {
namespace {

// Stores a number with its lowest byte first, the order FAT uses: 0x0B40 at 19 puts 0x40 in byte
// 19 and 0x0B in byte 20. The caller keeps `at + width` within the array and `width` at 8 or less,
// since a shift by 64 bits or more is undefined.
template <std::size_t N>
void Put(std::array<std::uint8_t, N>& bytes, std::size_t at, std::uint64_t value, int width) {
    for (int i = 0; i < width; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Copies the characters alone, with no terminator and no padding. Fields filled out with blanks
// must be given with them, or their last bytes keep what was there before.
template <std::size_t N>
void PutText(std::array<std::uint8_t, N>& bytes, std::size_t at, std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i)
        bytes[at + i] = static_cast<std::uint8_t>(text[i]);
}

// Gives the whole field with its trailing blanks. The length comes from the array, because the
// field has no terminating NUL.
template <std::size_t N>
std::string Text(const std::array<char, N>& field) {
    return {field.data(), field.size()};
}

TEST(FatStructures, BootSectorFieldsByName) {
    std::array<std::uint8_t, kBootSectorSize> b{};
    PutText(b, 0, "\xEB\x3C\x90");
    PutText(b, 3, "MKFS.FAT");
    Put(b, 11, 0x0200, 2);
    Put(b, 13, 0x04, 1);
    // The two bytes differ, so a swapped read would show as 0x0301.
    Put(b, 14, 0x0103, 2);
    Put(b, 16, 0x02, 1);
    Put(b, 17, 0x00E0, 2);
    Put(b, 19, 0x0B40, 2);
    Put(b, 21, 0xF0, 1);
    Put(b, 22, 0x0009, 2);
    Put(b, 24, 0x0012, 2);
    Put(b, 26, 0x0005, 2);
    Put(b, 28, 0x11223344, 4);
    Put(b, 32, 0x55667788, 4);
    Put(b, 36, 0x80, 1);
    Put(b, 38, 0x29, 1);
    Put(b, 39, 0xCAFEF00D, 4);
    // Ten characters and one blank fill the eleven bytes; below, the raw field keeps the blank and
    // TrimmedField drops it.
    PutText(b, 43, "GAMES DISK ");
    PutText(b, 54, "FAT12   ");
    // Lowest byte first, this is 0x55 at 510 and 0xAA at 511, the last two bytes of the sector.
    Put(b, 510, 0xAA55, 2);

    const BootSector s = DecodeBootSector(b);
    EXPECT_EQ(s.jump, (std::array<std::uint8_t, 3>{0xEB, 0x3C, 0x90}));
    EXPECT_EQ(Text(s.oem_name), "MKFS.FAT");
    EXPECT_EQ(s.bytes_per_sector, 0x0200);
    EXPECT_EQ(s.sectors_per_unit, 0x04);
    EXPECT_EQ(s.reserved_sectors, 0x0103);
    EXPECT_EQ(s.fat_count, 0x02);
    EXPECT_EQ(s.root_entries, 0x00E0);
    EXPECT_EQ(s.total_sectors_16, 0x0B40);
    EXPECT_EQ(s.media, 0xF0);
    EXPECT_EQ(s.sectors_per_fat, 0x0009);
    EXPECT_EQ(s.sectors_per_track, 0x0012);
    EXPECT_EQ(s.heads, 0x0005);
    EXPECT_EQ(s.hidden_sectors, 0x11223344U);
    EXPECT_EQ(s.total_sectors_32, 0x55667788U);
    EXPECT_EQ(s.drive_number, 0x80);
    EXPECT_EQ(s.extended_signature, kExtendedBootSignature);
    EXPECT_EQ(s.volume_id, 0xCAFEF00DU);
    EXPECT_EQ(Text(s.volume_label), "GAMES DISK ");
    EXPECT_EQ(TrimmedField(s.volume_label), "GAMES DISK");
    EXPECT_EQ(Text(s.file_system_type), "FAT12   ");
    EXPECT_EQ(s.boot_signature, kBootSignature);
}

TEST(FatStructures, PartitionTableEntries) {
    std::array<std::uint8_t, kBootSectorSize> b{};
    for (std::size_t i = 0; i < kPartitionEntries; ++i) {
        // Entries of 16 bytes start at 446, so entry 1 is at 462; four of them end at 510, just
        // where the boot signature begins.
        const std::size_t at = 446 + 16 * i;
        Put(b, at, i == 1 ? 0x80 : 0x00, 1);
        // These bytes and the 0xEE ones below are not decoded. They are filled so that a
        // neighbouring field read one byte off picks up a value that cannot pass for its own.
        Put(b, at + 1, 0xFFFFFF, 3);  // the first sector's cylinder, head and sector
        Put(b, at + 4, 0x06 + i, 1);
        Put(b, at + 5, 0xEEEEEE, 3);
        // Entry 0 gets 0x103F and entry 1 gets 0x203F, so reading the wrong entry shows as well as
        // reading the wrong field.
        Put(b, at + 8, 0x1000 * (i + 1) + 0x3F, 4);
        Put(b, at + 12, 0x01020304 + i, 4);
    }
    for (std::size_t i = 0; i < kPartitionEntries; ++i) {
        SCOPED_TRACE("entry " + std::to_string(i));
        const PartitionEntry e = DecodePartitionEntry(b, i);
        EXPECT_EQ(e.status, i == 1 ? 0x80 : 0x00);
        EXPECT_EQ(e.type, 0x06 + i);
        EXPECT_EQ(e.first_sector, 0x1000 * (i + 1) + 0x3F);
        EXPECT_EQ(e.sector_count, 0x01020304 + i);
    }
}

// Builds a stored entry around a name and its attributes. `name11` must be exactly 11 bytes, eight
// of name and three of extension, filled with blanks and without a dot; a shorter one would leave
// zeros where blanks belong.
std::array<std::uint8_t, kDirectoryEntrySize> EntryBytes(std::string_view name11,
                                                         std::uint8_t attributes) {
    std::array<std::uint8_t, kDirectoryEntrySize> e{};
    PutText(e, 0, name11);
    e[11] = attributes;
    Put(e, 12, 0x18, 1);  // case flags, and the creation time, date and last access
    Put(e, 13, 0x64, 1);  // that a listing never shows
    Put(e, 14, 0x7BCD, 2);
    Put(e, 16, 0x2A21, 2);
    Put(e, 18, 0x2A22, 2);
    Put(e, 20, 0x0000, 2);
    // Hours take the top five bits, minutes the next six and two-second steps the last five: 13,
    // 33 and 30, hence 60 seconds. No clock shows that, but decoding hands the number on
    // unchanged.
    Put(e, 22, 0x6C3E, 2);  // 13:33:60
    Put(e, 24, 0x0E6A, 2);  // 1987-03-10
    Put(e, 26, 0x0A0B, 2);
    Put(e, 28, 0x00123456, 4);
    return e;
}

TEST(FatStructures, DirectoryEntryFieldsByName) {
    const DirectoryEntry e = DecodeDirectoryEntry(EntryBytes("COMMAND COM", 0x21));
    // Decoding keeps the blanks; they are dropped only when a name is made for a listing.
    EXPECT_EQ(Text(e.name), "COMMAND ");
    EXPECT_EQ(Text(e.extension), "COM");
    EXPECT_EQ(e.attributes, 0x21);
    EXPECT_EQ(e.time, 0x6C3E);
    EXPECT_EQ(e.date, 0x0E6A);
    EXPECT_EQ(e.first_cluster, 0x0A0B);
    EXPECT_EQ(e.size, 0x00123456U);
}

TEST(FatStructures, EntriesAsAListingSeesThem) {
    using namespace std::string_view_literals;
    const struct {
        const char* description;
        // A view with its own length, because some of these names hold NULs that would end a C
        // string early.
        std::string_view name11;
        std::uint8_t attributes;
        // A long-name part also counts as a label, since its attributes include the volume bit.
        // Code that wants the real label must therefore rule out long-name parts first.
        bool ends, deleted, long_name, label;
        // Null where the entry has no file name to list, and then the name is not checked.
        const char* listed;
    } cases[] = {
        {"a file", "README  TXT", kAttrArchive, false, false, false, false, "README.TXT"},
        {"no extension: no dot", "MAKEFILE   ", 0, false, false, false, false, "MAKEFILE"},
        {"a folder", "GAMES      ", kAttrDirectory, false, false, false, false, "GAMES"},
        {"a blank inside the name stays", "A B     C  ", 0, false, false, false, false, "A B.C"},
        {"0x05 stands for a first byte 0xE5", "\x05XY     DAT", 0, false, false, false, false,
         "\xE5XY.DAT"},
        {"the end of the directory", std::string_view("\0ABC    TXT", 11), 0, true, false, false,
         false, nullptr},
        {"a deleted file",
         "\xE5"
         "BC     TXT",
         0, false, true, false, false,
         "\xE5"
         "BC.TXT"},
        {"a long-name part", "Aa\0b\0c\0d\0e\0"sv, 0x0F, false, false, true, true, nullptr},
        {"long-name bits under the two unused high bits", "Bx\0y\0z\0w\0v\0"sv, 0xCF, false, false,
         true, true, nullptr},
        {"long-name bits with the archive bit: a label", "LABEL      ", 0x2F, false, false, false,
         true, nullptr},
        {"hidden, system and volume without read-only: no long name", "LABEL      ", 0x0E, false,
         false, false, true, nullptr},
        {"a volume label", "MY DISK    ", kAttrVolume, false, false, false, true, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.description);
        const DirectoryEntry e = DecodeDirectoryEntry(EntryBytes(c.name11, c.attributes));
        EXPECT_EQ(EndsDirectory(e), c.ends);
        // The mark of a deleted entry is the stored byte 0xE5. A real name starting with that
        // character is stored with 0x05, so it must count as present here and still be listed with
        // 0xE5.
        EXPECT_EQ(IsDeleted(e), c.deleted);
        // The low six bits decide: 0xCF reduces to 0x0F and is a long-name part, while 0x2F keeps
        // the archive bit and 0x0E lacks read-only, so neither is.
        EXPECT_EQ(IsLongNamePart(e), c.long_name);
        EXPECT_EQ(IsVolumeLabel(e), c.label);
        if (c.listed != nullptr) {
            EXPECT_EQ(ListedName(e), c.listed);
        }
    }
    // A label runs through both fields as one text of 11 characters, so no dot is put after the
    // eighth; only the blanks at its end go.
    EXPECT_EQ(LabelText(DecodeDirectoryEntry(EntryBytes("MY DISK 1  ", kAttrVolume))), "MY DISK 1");
    EXPECT_EQ(LabelText(DecodeDirectoryEntry(EntryBytes("LETTERS1987", kAttrVolume))),
              "LETTERS1987");
}

// The one owner of the attribute letters, in its two views: all six bits as `tvl dir --json`
// spells them, and the four of a file as `tvl ls` spells them, as letters and as a column.
TEST(FatStructures, AttributeLettersInBothViews) {
    const struct {
        const char* description;
        std::uint8_t attributes;
        const char* all;
        const char* file;
        // Each letter has a fixed place, with '-' where its bit is clear, so columns line up from
        // row to row.
        const char* column;
    } cases[] = {
        {"none", 0x00, "", "", "----"},
        {"read-only and archive", 0x21, "RA", "RA", "R--A"},
        {"every bit", 0x3F, "RHSVDA", "RHSA", "RHSA"},
        {"a hidden system folder: the directory bit in one view only", 0x16, "HSD", "HS", "-HS-"},
        {"a volume label", kAttrVolume, "V", "", "----"},
        {"the two unused high bits", 0xC2, "H", "H", "-H--"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.description);
        EXPECT_EQ(AttributeLetters(c.attributes), c.all);
        // The mask drops the volume and directory bits: 0x16 is directory, system and hidden, and
        // gives HSD in full but HS here.
        EXPECT_EQ(AttributeLetters(c.attributes, kFileAttributes), c.file);
        EXPECT_EQ(AttributeColumn(c.attributes, kFileAttributes), c.column);
    }
}

TEST(FatStructures, FatEntriesOfBothTypes) {
    // FAT12: units 0 to 3 are 0xFF0, 0xFFF, 0x003, 0xABC, packed three bytes to two entries.
    const std::vector<std::uint8_t> fat12 = {0xF0, 0xFF, 0xFF, 0x03, 0xC0, 0xAB, 0x00};
    // FAT16: the same units, two bytes each.
    const std::vector<std::uint8_t> fat16 = {0xF0, 0xFF, 0xFF, 0xFF, 0x03, 0x00, 0xBC, 0xFA};
    const std::uint32_t fat12_units[] = {0xFF0, 0xFFF, 0x003, 0xABC};
    const std::uint32_t fat16_units[] = {0xFFF0, 0xFFFF, 0x0003, 0xFABC};
    for (std::uint64_t unit = 0; unit < 4; ++unit) {
        SCOPED_TRACE("unit " + std::to_string(unit));
        // Unit 3 starts at byte 3 * 3 / 2 = 4, where C0 AB reads as 0xABC0, and its upper 12 bits
        // are 0xABC. Unit 2 starts at byte 3, where 03 C0 reads as 0xC003, and its lower 12 bits
        // are 0x003. Byte 4 serves both.
        EXPECT_EQ(FatEntry(fat12, unit, FatType::kFat12), fat12_units[unit]);
        EXPECT_EQ(FatEntry(fat16, unit, FatType::kFat16), fat16_units[unit]);
    }
}

}  // namespace
}  // namespace tvl::fat
