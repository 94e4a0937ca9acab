/*
 * Decodes the little-endian structures of a FAT volume from raw bytes and turns decoded entries
 * into names, labels and attribute letters. The decoders copy fields from fixed offsets and judge
 * none of the values, so checking is left to the caller; their fixed-size spans keep the offsets
 * inside the buffer. The predicates work on a decoded directory entry, and their order matters to
 * a directory walk: the end first, then deleted entries and long name parts, then labels.
 */
#include "fat/fat_structures.hpp"

#include <algorithm>
#include <string_view>

namespace tvl::fat {

namespace {

// Reads byte by byte, so neither alignment nor the host's byte order matters: 34 12 gives 0x1234.
std::uint16_t Le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

// The high half is widened before the shift, because a 16-bit value promoted to int could overflow
// when moved up 16 bits.
std::uint32_t Le32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(Le16(p)) | (static_cast<std::uint32_t>(Le16(p + 2)) << 16);
}

template <std::size_t N>
void CopyBytes(const std::uint8_t* from, std::array<char, N>& to) {
    std::transform(from, from + N, to.begin(), [](std::uint8_t b) { return static_cast<char>(b); });
}

// Only trailing spaces go. When the text is all spaces the search gives npos, and npos + 1 wraps
// to 0, so everything is erased.
std::string Trimmed(std::string text) {
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

// Each attribute bit with its letter, in bit order.
struct AttributeLetter {
    std::uint8_t bit;
    char letter;
};
constexpr std::array<AttributeLetter, 6> kAttributeLetters{{{kAttrReadOnly, 'R'},
                                                            {kAttrHidden, 'H'},
                                                            {kAttrSystem, 'S'},
                                                            {kAttrVolume, 'V'},
                                                            {kAttrDirectory, 'D'},
                                                            {kAttrArchive, 'A'}}};

}  // namespace

// `shown` limits which bits are considered. Attributes 0x21 with shown 0x27 give "RA", where
// AttributeColumn gives "R--A".
std::string AttributeLetters(std::uint8_t attributes, std::uint8_t shown) {
    std::string letters;
    for (const AttributeLetter& a : kAttributeLetters)
        if ((shown & a.bit) != 0 && (attributes & a.bit) != 0) letters += a.letter;
    return letters;
}

// The width depends on `shown` alone, so rows made with the same mask line up.
std::string AttributeColumn(std::uint8_t attributes, std::uint8_t shown) {
    std::string column;
    for (const AttributeLetter& a : kAttributeLetters)
        if ((shown & a.bit) != 0) column += (attributes & a.bit) != 0 ? a.letter : '-';
    return column;
}

BootSector DecodeBootSector(std::span<const std::uint8_t, kBootSectorSize> bytes) {
    const std::uint8_t* b = bytes.data();
    BootSector s;
    std::copy(b, b + 3, s.jump.begin());
    CopyBytes(b + 3, s.oem_name);
    s.bytes_per_sector = Le16(b + 11);
    s.sectors_per_unit = b[13];
    s.reserved_sectors = Le16(b + 14);
    s.fat_count = b[16];
    s.root_entries = Le16(b + 17);
    s.total_sectors_16 = Le16(b + 19);
    s.media = b[21];
    s.sectors_per_fat = Le16(b + 22);
    s.sectors_per_track = Le16(b + 24);
    s.heads = Le16(b + 26);
    // Both sector totals are kept as stored; CheckParameterBlock takes the 32-bit one when the
    // 16-bit one is zero.
    s.hidden_sectors = Le32(b + 28);
    s.total_sectors_32 = Le32(b + 32);
    s.drive_number = b[36];
    s.extended_signature = b[38];
    // The volume id, label and type mean something only if the extended signature matches, so it
    // must be compared before they are used.
    s.volume_id = Le32(b + 39);
    CopyBytes(b + 43, s.volume_label);
    CopyBytes(b + 54, s.file_system_type);
    s.boot_signature = Le16(b + 510);
    return s;
}

PartitionEntry DecodePartitionEntry(std::span<const std::uint8_t, kBootSectorSize> sector,
                                    std::size_t index) {
    constexpr std::size_t kTable = 446;
    constexpr std::size_t kEntry = 16;
    // An index past the table is taken as the last entry, which keeps the read inside the sector.
    const std::uint8_t* e =
        sector.data() + kTable + kEntry * std::min(index, kPartitionEntries - 1);
    PartitionEntry p;
    p.status = e[0];
    p.type = e[4];
    p.first_sector = Le32(e + 8);
    p.sector_count = Le32(e + 12);
    return p;
}

DirectoryEntry DecodeDirectoryEntry(std::span<const std::uint8_t, kDirectoryEntrySize> bytes) {
    const std::uint8_t* e = bytes.data();
    DirectoryEntry d;
    CopyBytes(e, d.name);
    CopyBytes(e + 8, d.extension);
    d.attributes = e[11];
    d.case_flags = e[12];
    d.time = Le16(e + 22);
    d.date = Le16(e + 24);
    d.first_cluster = Le16(e + 26);
    d.size = Le32(e + 28);
    return d;
}

LongNamePart DecodeLongNamePart(std::span<const std::uint8_t, kDirectoryEntrySize> bytes) {
    const std::uint8_t* e = bytes.data();
    LongNamePart part;
    // The first byte packs the order and a flag: 0x43 is part 3 and the last one. A deleted
    // entry's 0xE5 would decode as part 5 and last, so IsDeleted has to be asked first.
    part.order = e[0] & 0x1F;
    part.last = (e[0] & 0x40) != 0;
    part.checksum = e[13];
    // The name's units lie in three runs around the fields a short entry has there.
    constexpr std::size_t kRuns[][2] = {{1, 5}, {14, 6}, {28, 2}};
    std::size_t n = 0;
    // The runs add up to 13 units, and the offsets count bytes while the lengths count two-byte
    // units.
    for (const auto& run : kRuns)
        for (std::size_t i = 0; i < run[1]; ++i) part.units[n++] = Le16(e + run[0] + 2 * i);
    return part;
}

// Rotates the sum right by one bit before adding each of the 11 stored bytes, padding included,
// and wraps at 256. From a sum of 0x41, the byte 0x42 gives 0xA0 + 0x42 = 0xE2. It needs the raw
// entry, not the text from ListedName.
std::uint8_t ShortNameChecksum(const DirectoryEntry& entry) {
    std::uint8_t sum = 0;
    const auto add = [&sum](char c) {
        sum =
            static_cast<std::uint8_t>(((sum & 1) << 7) + (sum >> 1) + static_cast<std::uint8_t>(c));
    };
    for (const char c : entry.name) add(c);
    for (const char c : entry.extension) add(c);
    return sum;
}

bool IsDotEntry(const DirectoryEntry& entry) {
    const std::string_view name(entry.name.data(), entry.name.size());
    const std::string_view ext(entry.extension.data(), entry.extension.size());
    return ext == "   " && (name == ".       " || name == "..      ");
}

bool EndsDirectory(const DirectoryEntry& entry) {
    return static_cast<std::uint8_t>(entry.name[0]) == kNameEnd;
}

// The cast matters where char is signed: a byte of 0xE5 would be negative there and never equal
// the constant.
bool IsDeleted(const DirectoryEntry& entry) {
    return static_cast<std::uint8_t>(entry.name[0]) == kNameDeleted;
}

// A long name part sets several attribute bits together, the volume bit among them, so the whole
// mask is compared; IsVolumeLabel alone would accept such a part too.
bool IsLongNamePart(const DirectoryEntry& entry) {
    return (entry.attributes & kLongNameMask) == kLongName;
}

bool IsVolumeLabel(const DirectoryEntry& entry) { return (entry.attributes & kAttrVolume) != 0; }

std::string ListedName(const DirectoryEntry& entry) {
    std::string base(entry.name.data(), entry.name.size());
    // A name that really begins with the deleted mark's byte is stored with a substitute, which is
    // turned back here.
    if (static_cast<std::uint8_t>(base[0]) == kNameE5) base[0] = static_cast<char>(kNameDeleted);
    std::string name = Trimmed(std::move(base));
    const std::string ext = Trimmed(std::string(entry.extension.data(), entry.extension.size()));
    if (!ext.empty()) name.append(".").append(ext);
    return name;
}

// The two fields are joined before trimming, so a space at the seam survives: "MY DISK " and "1  "
// give "MY DISK 1".
std::string LabelText(const DirectoryEntry& entry) {
    return Trimmed(std::string(entry.name.data(), entry.name.size()) +
                   std::string(entry.extension.data(), entry.extension.size()));
}

std::string TrimmedField(std::span<const char> field) {
    return Trimmed(std::string(field.data(), field.size()));
}

// Does no range check: `fat` must reach the second byte of the entry's pair. With FAT12 bytes F0
// FF FF 03 40 00, unit 2 reads 0x4003 at byte 3 and keeps 0x003, and unit 3 reads 0x0040 at byte 4
// and gives 4.
std::uint32_t FatEntry(std::span<const std::uint8_t> fat, std::uint64_t unit, FatType type) {
    if (type == FatType::kFat12) {
        // Two entries share three bytes: an even unit's entry is the low 12 bits of the pair
        // at its place, an odd unit's the high 12.
        const auto at = static_cast<std::size_t>(unit * 3 / 2);
        const std::uint32_t pair = Le16(&fat[at]);
        return (unit & 1) != 0 ? pair >> 4 : pair & 0xFFF;
    }
    return Le16(&fat[static_cast<std::size_t>(unit * 2)]);
}

}  // namespace tvl::fat
