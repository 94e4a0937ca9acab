#include "fat/fat_volume.hpp"

#include <array>
#include <optional>
#include <string_view>
#include <vector>

namespace tvl::fat {

namespace {

constexpr std::uint32_t kMaxFat12Units = 4084;
constexpr std::uint32_t kMaxFat16Units = 65524;
// Root directory bytes fetched per read: enough for any diskette's root in one go.
constexpr std::size_t kRootChunk = 16384;
// What is read first: the boot sector, and the first three bytes of the FAT after it, where a
// DOS 1.x diskette keeps its media byte.
constexpr std::size_t kHeadSize = kBootSectorSize + 3;

Failure NotFat(const std::string& reason) {
    return {FailureKind::kNotFat, "not a FAT diskette image (" + reason + ")"};
}

Failure ReadFailed(const Failure& read) {
    return {FailureKind::kUnreadable, "cannot read the image: " + read.message};
}

std::string Hex(std::uint32_t v) {
    static const char* digits = "0123456789ABCDEF";
    return std::string("0x") + digits[(v >> 4) & 15] + digits[v & 15];
}

bool IsMediaDescriptor(std::uint8_t b) { return b == 0xF0 || b >= 0xF8; }

using Head = std::array<std::uint8_t, kHeadSize>;

std::span<const std::uint8_t, kBootSectorSize> BootBytes(std::span<const std::uint8_t> head) {
    return head.first<kBootSectorSize>();
}

// The start of a DOS 1.x diskette's FAT: its media byte, then two bytes of 0xFF.
struct Dos1FatStart {
    std::uint8_t media;
    bool marked;
};

Dos1FatStart FatStartAfterBoot(std::span<const std::uint8_t> head) {
    return {head[kBootSectorSize],
            head[kBootSectorSize + 1] == 0xFF && head[kBootSectorSize + 2] == 0xFF};
}

// DOS 1.x geometry, known from the media byte alone: single- and double-sided diskettes of
// 8 and 9 sectors per track.
std::optional<FatGeometry> Dos1Geometry(std::uint8_t media) {
    FatGeometry g;
    g.bytes_per_sector = 512;
    g.reserved_sectors = 1;
    g.fat_count = 2;
    g.media = media;
    g.from_media_byte = true;
    switch (media) {
        case 0xFE:
            g.sectors_per_unit = 1, g.root_entries = 64, g.total_sectors = 320,
            g.sectors_per_fat = 1;
            break;
        case 0xFC:
            g.sectors_per_unit = 1, g.root_entries = 64, g.total_sectors = 360,
            g.sectors_per_fat = 2;
            break;
        case 0xFF:
            g.sectors_per_unit = 2, g.root_entries = 112, g.total_sectors = 640,
            g.sectors_per_fat = 1;
            break;
        case 0xFD:
            g.sectors_per_unit = 2, g.root_entries = 112, g.total_sectors = 720,
            g.sectors_per_fat = 2;
            break;
        default: return std::nullopt;
    }
    return g;
}

// A master boot record: the boot signature and a partition table whose entries are all
// well formed, with at least one partition.
bool LooksPartitioned(const BootSector& sector,
                      std::span<const std::uint8_t, kBootSectorSize> bytes) {
    if (sector.boot_signature != kBootSignature) return false;
    bool any = false;
    for (std::size_t i = 0; i < kPartitionEntries; ++i) {
        const PartitionEntry e = DecodePartitionEntry(bytes, i);
        if (e.status != 0x00 && e.status != 0x80) return false;
        if (e.type != 0 && e.sector_count != 0) any = true;
    }
    return any;
}

// Reads exactly `count` bytes at `offset`, or says why not.
Status ReadExact(ImageReader& image, std::uint64_t offset, std::span<std::uint8_t> out) {
    const Result<std::size_t> got = image.ReadAt(offset, out);
    if (!got) return ReadFailed(got.failure());
    if (*got != out.size()) return NotFat("truncated: the image ended while its bytes were read");
    return Done();
}

// The geometry of the boot sector's parameter block, checked field by field; the reason when a
// field is impossible.
Status CheckParameterBlock(const BootSector& b, FatGeometry& g) {
    g.bytes_per_sector = b.bytes_per_sector;
    g.sectors_per_unit = b.sectors_per_unit;
    g.reserved_sectors = b.reserved_sectors;
    g.fat_count = b.fat_count;
    g.root_entries = b.root_entries;
    g.total_sectors = b.total_sectors_16 != 0 ? b.total_sectors_16 : b.total_sectors_32;
    g.media = b.media;
    g.sectors_per_fat = b.sectors_per_fat;

    const std::uint32_t bps = g.bytes_per_sector;
    if (bps < 128 || bps > 4096 || (bps & (bps - 1)) != 0)
        return NotFat("bytes per sector " + std::to_string(bps));
    const std::uint32_t spc = g.sectors_per_unit;
    if (spc == 0 || (spc & (spc - 1)) != 0)
        return NotFat("sectors per allocation unit " + std::to_string(spc));
    if (g.reserved_sectors == 0) return NotFat("no reserved sector for the boot sector");
    if (g.fat_count == 0) return NotFat("number of FATs 0");
    if (g.sectors_per_fat == 0 || g.root_entries == 0)
        return NotFat("no FAT12 or FAT16 parameter block: a FAT32 volume, or none at all");
    if (g.total_sectors == 0) return NotFat("total sectors 0");
    return Done();
}

// The geometry and the boot sector's own label, from the first bytes of the image.
Status ReadGeometry(ImageReader& image, FatVolume& v) {
    const std::uint64_t size = image.Size();
    if (size == 0) return NotFat("the image is empty");

    Head head{};
    const Result<std::size_t> got = image.ReadAt(0, head);
    if (!got) return ReadFailed(got.failure());
    const std::size_t n = *got;
    if (n < kBootSectorSize)
        return NotFat("truncated in the boot sector: " + std::to_string(n) + " bytes");

    const BootSector boot = DecodeBootSector(BootBytes(head));
    const Dos1FatStart fat_start = FatStartAfterBoot(head);
    FatGeometry& g = v.geometry;
    if (IsMediaDescriptor(boot.media)) {
        if (Status parsed = CheckParameterBlock(boot, g); !parsed) return parsed;
        if (boot.extended_signature == kExtendedBootSignature)
            v.boot_label = TrimmedField(boot.volume_label);
    } else if (auto dos1 = Dos1Geometry(fat_start.media);
               dos1 && size >= kHeadSize && fat_start.marked) {
        g = *dos1;
    } else if (LooksPartitioned(boot, BootBytes(head))) {
        return NotFat("a partitioned disk: the first sector holds a partition table");
    } else {
        return NotFat(
            "no parameter block in the boot sector, and no DOS 1.x media byte at the start of "
            "the FAT (" +
            Hex(fat_start.media) + ")");
    }
    return Done();
}

// The layout, checked against the FAT type and the image's size.
// Sizes are taken in 64 bits so that no absurd value can wrap.
Result<FatLayout> LayOut(const FatGeometry& g, std::uint64_t size) {
    FatLayout l;
    const std::uint64_t bps = l.bytes_per_sector = g.bytes_per_sector;
    l.unit_bytes = bps * g.sectors_per_unit;
    l.fat_count = g.fat_count;
    l.fat_offset = std::uint64_t{g.reserved_sectors} * bps;
    l.fat_copy_bytes = std::uint64_t{g.sectors_per_fat} * bps;
    const std::uint64_t root_start =
        g.reserved_sectors + std::uint64_t{g.fat_count} * g.sectors_per_fat;
    l.root_offset = root_start * bps;
    l.root_bytes = std::uint64_t{g.root_entries} * kDirectoryEntrySize;
    const std::uint64_t root_sectors = (l.root_bytes + bps - 1) / bps;
    const std::uint64_t data_start = root_start + root_sectors;
    l.data_offset = data_start * bps;
    if (data_start >= g.total_sectors)
        return NotFat("the root directory ends at sector " + std::to_string(data_start) +
                      ", past the volume's " + std::to_string(g.total_sectors) + " sectors");
    const std::uint64_t units = (g.total_sectors - data_start) / g.sectors_per_unit;
    if (units == 0) return NotFat("no room for an allocation unit after the root directory");
    if (units > kMaxFat16Units)
        return NotFat(std::to_string(units) + " allocation units, past the " +
                      std::to_string(kMaxFat16Units) + " of FAT16");
    l.units = static_cast<std::uint32_t>(units);
    l.type = units <= kMaxFat12Units ? FatType::kFat12 : FatType::kFat16;
    const std::uint64_t bits = l.type == FatType::kFat12 ? 12 : 16;
    const std::uint64_t fat_entries = std::uint64_t{g.sectors_per_fat} * bps * 8 / bits;
    if (fat_entries < units + 2)
        return NotFat("a FAT of " + std::to_string(g.sectors_per_fat) + " sectors holds " +
                      std::to_string(fat_entries < 2 ? 0 : fat_entries - 2) + " of the " +
                      std::to_string(units) + " allocation units");

    // The image must hold the reserved sectors, the FAT entries counted and the root
    // directory; a shorter data area is taken as it is (images are often cut after the
    // last used sector).
    l.fat_entry_bytes = ((units + 2) * bits + 7) / 8;
    const struct {
        std::uint64_t end;
        const char* region;
    } regions[] = {
        {l.fat_offset, "the boot sector"},
        {l.fat_offset + l.fat_entry_bytes, "the FAT"},
        {l.root_offset + l.root_bytes, "the root directory"},
    };
    for (const auto& region : regions) {
        if (size < region.end)
            return NotFat("truncated in " + std::string(region.region) + ": " +
                          std::to_string(size) + " bytes, " + region.region + " ends at byte " +
                          std::to_string(region.end));
    }
    return l;
}

// The units whose FAT entry is zero, of entries 2 to units + 1.
Result<std::uint32_t> CountFreeUnits(ImageReader& image, const FatLayout& l) {
    // One byte more than the entries: the last FAT12 entry is read as a pair of bytes.
    std::vector<std::uint8_t> fat(static_cast<std::size_t>(l.fat_entry_bytes) + 1, 0);
    if (const Status bad =
            ReadExact(image, l.fat_offset,
                      std::span(fat.data(), static_cast<std::size_t>(l.fat_entry_bytes)));
        !bad)
        return bad.failure();
    std::uint32_t free_units = 0;
    for (std::uint64_t unit = 2; unit < l.units + 2; ++unit)
        if (FatEntry(fat, unit, l.type) == 0) ++free_units;
    return free_units;
}

RootEntry Listed(const DirectoryEntry& e) {
    RootEntry entry;
    entry.name = ListedName(e);
    entry.directory = (e.attributes & kAttrDirectory) != 0;
    entry.hidden = (e.attributes & kAttrHidden) != 0;
    entry.system = (e.attributes & kAttrSystem) != 0;
    entry.attributes = e.attributes;
    entry.size = e.size;
    entry.time = e.time;
    entry.date = e.date;
    return entry;
}

// The root directory up to its first never-used entry: its files and folders, and the first
// volume label among them.
Status ReadRootEntries(ImageReader& image, const FatLayout& l, FatVolume& v) {
    // Sized to the root as a diskette's is, and its entries given room at once: every page a
    // short command touches costs it (a diskette's root holds 64 to 240 entries).
    std::vector<std::uint8_t> chunk(
        static_cast<std::size_t>(std::min<std::uint64_t>(kRootChunk, l.root_bytes)));
    v.entries.reserve(chunk.size() / kDirectoryEntrySize);
    for (std::uint64_t done = 0; done < l.root_bytes;) {
        const std::size_t n =
            static_cast<std::size_t>(std::min<std::uint64_t>(kRootChunk, l.root_bytes - done));
        if (Status bad = ReadExact(image, l.root_offset + done, std::span(chunk.data(), n)); !bad)
            return bad;
        done += n;
        for (std::size_t at = 0; at + kDirectoryEntrySize <= n; at += kDirectoryEntrySize) {
            const DirectoryEntry e =
                DecodeDirectoryEntry(std::span<const std::uint8_t, kDirectoryEntrySize>(
                    chunk.data() + at, kDirectoryEntrySize));
            if (EndsDirectory(e)) return Done();
            if (IsDeleted(e) || IsLongNamePart(e)) continue;
            if (IsVolumeLabel(e)) {
                if (v.volume_label.empty()) v.volume_label = LabelText(e);
                continue;
            }
            v.entries.push_back(Listed(e));
        }
    }
    return Done();
}

}  // namespace

Result<FatVolume> ReadFatVolume(ImageReader& image) {
    FatVolume v;
    if (const Status read = ReadGeometry(image, v); !read) return read.failure();
    const Result<FatLayout> layout = LayOut(v.geometry, image.Size());
    if (!layout) return layout.failure();
    v.layout = *layout;
    v.type = layout->type;
    v.total_units = layout->units;
    const Result<std::uint32_t> free_units = CountFreeUnits(image, *layout);
    if (!free_units) return free_units.failure();
    v.free_units = *free_units;
    if (const Status read = ReadRootEntries(image, *layout, v); !read) return read.failure();
    return v;
}

bool HasFatBootSector(std::span<const std::uint8_t> head) {
    if (head.size() < kHeadSize) return false;
    const BootSector boot = DecodeBootSector(BootBytes(head));
    if (IsMediaDescriptor(boot.media)) {
        FatGeometry g;
        return CheckParameterBlock(boot, g).ok();
    }
    const Dos1FatStart fat_start = FatStartAfterBoot(head);
    return Dos1Geometry(fat_start.media).has_value() && fat_start.marked &&
           !LooksPartitioned(boot, BootBytes(head));
}

namespace {

const char* DisketteSize(const FatVolume& volume) { return DisketteSizeName(VolumeBytes(volume)); }

std::string TypeName(const FatVolume& volume) {
    return volume.type == FatType::kFat12 ? "FAT12" : "FAT16";
}

}  // namespace

const char* DisketteSizeName(std::uint64_t bytes) {
    static const struct {
        std::uint64_t bytes;
        const char* name;
    } kDiskettes[] = {
        {163840, "160K"},   {184320, "180K"},   {327680, "320K"},   {368640, "360K"},
        {737280, "720K"},   {1228800, "1.2M"},  {1474560, "1.44M"}, {1720320, "1.68M"},
        {1763328, "1.72M"}, {2949120, "2.88M"},
    };
    for (const auto& d : kDiskettes)
        if (d.bytes == bytes) return d.name;
    return "";
}

std::uint64_t VolumeBytes(const FatVolume& volume) {
    return volume.geometry.total_sectors * volume.geometry.bytes_per_sector;
}

std::string DescribeVolume(const FatVolume& volume) {
    const std::string size = DisketteSize(volume);
    if (size.empty())
        return TypeName(volume) + " volume of " + std::to_string(VolumeBytes(volume) / 1024) + "K";
    std::string text = TypeName(volume) + " " + size + " diskette";
    if (volume.geometry.from_media_byte) text += " without a parameter block (DOS 1.x)";
    return text;
}

std::string ShortFormat(const FatVolume& volume) {
    const std::string size = DisketteSize(volume);
    return TypeName(volume) + " " +
           (size.empty() ? std::to_string(VolumeBytes(volume) / 1024) + "K" : size);
}

}  // namespace tvl::fat
