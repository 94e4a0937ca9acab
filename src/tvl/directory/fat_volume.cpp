/*
 * Reads a FAT12 or FAT16 volume out of a raw sector image: its geometry, labels, free units and
 * root directory entries. ReadFatVolume takes the geometry from the boot sector's parameter block
 * or, failing that, from the DOS 1.x media byte; it then works out where the regions lie, checks
 * them against the volume and the image size, and only after that reads the FAT and the root.
 * HasFatBootSector applies just the boot sector tests to bytes already in memory. The functions at
 * the end word a finished volume for people and reports.
 */
#include "directory/fat_volume.hpp"

#include <array>
#include <optional>
#include <string_view>

#include "directory/container_formats.hpp"

namespace tvl {

namespace {

constexpr std::size_t kEntrySize = 32;
// The unit count alone decides the FAT type: 4084 units still mean 12-bit entries, 4085 mean
// 16-bit ones.
constexpr std::uint32_t kMaxFat12Units = 4084;
constexpr std::uint32_t kMaxFat16Units = 65524;
// Root directory bytes fetched per read: enough for any diskette's root in one go.
constexpr std::size_t kRootChunk = 16384;

constexpr std::uint8_t kAttrHidden = 0x02;
constexpr std::uint8_t kAttrSystem = 0x04;
constexpr std::uint8_t kAttrVolume = 0x08;
constexpr std::uint8_t kAttrDirectory = 0x10;
constexpr std::uint8_t kLongNameMask = 0x3F;
constexpr std::uint8_t kLongName = 0x0F;

// Put together byte by byte, so that fields at odd offsets and hosts of either byte order give the
// same value.
std::uint32_t Le16(const std::uint8_t* p) { return static_cast<std::uint32_t>(p[0] | (p[1] << 8)); }
std::uint32_t Le32(const std::uint8_t* p) { return Le16(p) | (Le16(p + 2) << 16); }

Failure NotFat(const std::string& reason) {
    return {FailureKind::kNotFat, "not a FAT diskette image (" + reason + ")"};
}

Failure ReadFailed(const Failure& read) {
    return {FailureKind::kUnreadable, "cannot read the image: " + read.message};
}

// Shows the low eight bits only, so it suits single bytes: 0xF is shown as 0x0F.
std::string Hex(std::uint32_t v) {
    static const char* digits = "0123456789ABCDEF";
    return std::string("0x") + digits[(v >> 4) & 15] + digits[v & 15];
}

// Accepts 0xF0 and 0xF8 to 0xFF; 0xF1 to 0xF7 are not media bytes.
bool IsMediaDescriptor(std::uint8_t b) { return b == 0xF0 || b >= 0xF8; }

// DOS 1.x geometry, known from the media byte alone: single- and double-sided diskettes of
// 8 and 9 sectors per track.
std::optional<FatGeometry> Dos1Geometry(std::uint8_t media) {
    // These diskettes carry no parameter block, so every figure is fixed by the byte. For 0xFD,
    // 720 sectors of 512 bytes make 368640 bytes, or 360K. An unlisted byte gives no geometry.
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
bool LooksPartitioned(const std::uint8_t* sector, std::size_t size) {
    // The size is tested first, as the signature and the table are read from fixed places in the
    // first 512 bytes.
    if (size < 512 || sector[510] != 0x55 || sector[511] != 0xAA) return false;
    bool any = false;
    for (int i = 0; i < 4; ++i) {
        const std::uint8_t* e = sector + 446 + 16 * i;
        // The first byte of a partition entry is 0x80 for active or 0x00 for not. Any other value
        // means that these bytes are something else, such as boot code.
        if (e[0] != 0x00 && e[0] != 0x80) return false;
        // A partition counts only with a type and a start sector that are both not zero, so an
        // empty table does not make a disk partitioned.
        if (e[4] != 0 && Le32(e + 12) != 0) any = true;
    }
    return any;
}

// Reads exactly `count` bytes at `offset`, or says why not.
Status ReadExact(ImageReader& image, std::uint64_t offset, std::span<std::uint8_t> out) {
    // Two failures are kept apart: a read that goes wrong is unreadable, while one that comes up
    // short means the image is cut and so is not a usable diskette.
    const Result<std::size_t> got = image.ReadAt(offset, out);
    if (!got) return ReadFailed(got.failure());
    if (*got != out.size()) return NotFat("truncated: the image ended while its bytes were read");
    return Done();
}

// The parameter block of the boot sector, checked field by field; the reason when a field
// is impossible.
Status ParseParameterBlock(const std::uint8_t* b, FatGeometry& g) {
    // The fields are copied before any is checked, so after a failure g holds unchecked values and
    // must not be used.
    g.bytes_per_sector = Le16(b + 11);
    g.sectors_per_unit = b[13];
    g.reserved_sectors = Le16(b + 14);
    g.fat_count = b[16];
    g.root_entries = Le16(b + 17);
    g.total_sectors = Le16(b + 19);
    g.media = b[21];
    g.sectors_per_fat = Le16(b + 22);
    // The 16-bit count is zero when the volume has too many sectors for it; the 32-bit count then
    // applies.
    if (g.total_sectors == 0) g.total_sectors = Le32(b + 32);

    const std::uint32_t bps = g.bytes_per_sector;
    // A power of two has a single bit set, so n & (n - 1) is zero: 512 passes, 768 leaves 512 and
    // is refused. The lower bound also keeps zero out of the divisions by this value later on.
    if (bps < 128 || bps > 4096 || (bps & (bps - 1)) != 0)
        return NotFat("bytes per sector " + std::to_string(bps));
    const std::uint32_t spc = g.sectors_per_unit;
    // Zero needs its own test, since it would pass the power-of-two test and then be divided by.
    if (spc == 0 || (spc & (spc - 1)) != 0)
        return NotFat("sectors per allocation unit " + std::to_string(spc));
    if (g.reserved_sectors == 0) return NotFat("no reserved sector for the boot sector");
    if (g.fat_count == 0) return NotFat("number of FATs 0");
    // FAT32 sets both of these 16-bit fields to zero and keeps its figures elsewhere.
    if (g.sectors_per_fat == 0 || g.root_entries == 0)
        return NotFat("no FAT12 or FAT16 parameter block: a FAT32 volume, or none at all");
    if (g.total_sectors == 0) return NotFat("total sectors 0");
    return Done();
}

}  // namespace

Result<FatVolume> ReadFatVolume(ImageReader& image) {
    FatVolume v;
    const std::uint64_t size = image.Size();
    if (size == 0) return NotFat("the image is empty");

    // One 512-byte boot sector and the first three bytes of the FAT after it, where a DOS 1.x
    // diskette has its media byte and two bytes of 0xFF. What a short image does not fill stays
    // zero.
    std::array<std::uint8_t, 515> head{};
    {
        const Result<std::size_t> got = image.ReadAt(0, head);
        if (!got) return ReadFailed(got.failure());
        const std::size_t n = *got;
        // Asked before the length is checked, so that a small container file is named for what it
        // is and not called truncated.
        const std::string format = ContainerFormat(std::span(head.data(), n));
        if (!format.empty())
            return Failure{FailureKind::kOtherFormat,
                           format + ", not a raw sector image of a diskette"};
        if (n < 512) return NotFat("truncated in the boot sector: " + std::to_string(n) + " bytes");
    }

    FatGeometry& g = v.geometry;
    // With a media byte here the parameter block is binding: if one of its fields is impossible
    // the image is refused, with no second try as a DOS 1.x diskette.
    if (IsMediaDescriptor(head[21])) {
        if (const Status parsed = ParseParameterBlock(head.data(), g); !parsed)
            return parsed.failure();
        // The extended boot record (signature 0x29) holds a label of its own.
        if (head[38] == 0x29) {
            std::string label(reinterpret_cast<const char*>(head.data() + 43), 11);
            // For a label of blanks alone the search gives npos, and npos + 1 wraps to 0, so the
            // whole text is erased. The other trims below rely on the same.
            label.erase(label.find_last_not_of(' ') + 1);
            v.boot_label = label;
        }
    } else if (auto dos1 = Dos1Geometry(head[512]);
               dos1 && size >= 515 && head[513] == 0xFF && head[514] == 0xFF) {
        g = *dos1;
    } else if (LooksPartitioned(head.data(), head.size())) {
        return NotFat("a partitioned disk: the first sector holds a partition table");
    } else {
        return NotFat(
            "no parameter block in the boot sector, and no DOS 1.x media byte at the start of "
            "the FAT (" +
            Hex(head[512]) + ")");
    }

    // Where the regions lie, in 64 bits so that no absurd value can wrap.
    const std::uint64_t bps = g.bytes_per_sector;
    const std::uint64_t fat_start = g.reserved_sectors;
    const std::uint64_t root_start = fat_start + std::uint64_t{g.fat_count} * g.sectors_per_fat;
    const std::uint64_t root_bytes = std::uint64_t{g.root_entries} * kEntrySize;
    // Rounded up to whole sectors: 112 entries take 3584 bytes, which is 7 sectors of 512 bytes
    // but 4 of 1024.
    const std::uint64_t root_sectors = (root_bytes + bps - 1) / bps;
    const std::uint64_t data_start = root_start + root_sectors;
    // Must come before the subtraction below, which is unsigned and would wrap to a huge unit
    // count.
    if (data_start >= g.total_sectors)
        return NotFat("the root directory ends at sector " + std::to_string(data_start) +
                      ", past the volume's " + std::to_string(g.total_sectors) + " sectors");
    // For a 1.44M diskette: 2880 sectors less 1 reserved, 2 FATs of 9 and 14 of root directory
    // leave 2847 units of one sector. A remainder too small for a whole unit is dropped.
    const std::uint64_t units = (g.total_sectors - data_start) / g.sectors_per_unit;
    if (units == 0) return NotFat("no room for an allocation unit after the root directory");
    if (units > kMaxFat16Units)
        return NotFat(std::to_string(units) + " allocation units, past the " +
                      std::to_string(kMaxFat16Units) + " of FAT16");
    v.type = units <= kMaxFat12Units ? FatType::kFat12 : FatType::kFat16;
    v.total_units = static_cast<std::uint32_t>(units);
    const std::uint64_t bits = v.type == FatType::kFat12 ? 12 : 16;
    const std::uint64_t fat_entries = std::uint64_t{g.sectors_per_fat} * bps * 8 / bits;
    // Entries 0 and 1 stand for no unit, hence the 2. Nine sectors hold 9 * 512 * 8 / 12 = 3072
    // entries of 12 bits, enough for the 2849 needed by 2847 units.
    if (fat_entries < units + 2)
        return NotFat("a FAT of " + std::to_string(g.sectors_per_fat) + " sectors holds " +
                      std::to_string(fat_entries < 2 ? 0 : fat_entries - 2) + " of the " +
                      std::to_string(units) + " allocation units");

    // The image must hold the reserved sectors, the FAT entries counted and the root
    // directory; a shorter data area is taken as it is (images are often cut after the
    // last used sector).
    const std::uint64_t fat_bytes = ((units + 2) * bits + 7) / 8;
    // Listed in the order they lie in the image, so the message names the first region that is
    // cut. The FAT ends at its last needed byte, not its last sector: 2849 entries of 12 bits take
    // 4274 bytes of the 4608.
    const struct {
        std::uint64_t end;
        const char* region;
    } regions[] = {
        {fat_start * bps, "the boot sector"},
        {fat_start * bps + fat_bytes, "the FAT"},
        {root_start * bps + root_bytes, "the root directory"},
    };
    for (const auto& region : regions) {
        if (size < region.end)
            return NotFat("truncated in " + std::string(region.region) + ": " +
                          std::to_string(size) + " bytes, " + region.region + " ends at byte " +
                          std::to_string(region.end));
    }

    // Free units: entries 2 to units + 1 that are zero.
    std::vector<std::uint8_t> fat(static_cast<std::size_t>(fat_bytes) + 1, 0);
    // Only the first copy of the FAT is read. The unit limit checked above keeps this buffer
    // small: 131052 bytes of FAT at most.
    if (const Status bad = ReadExact(image, fat_start * bps,
                                     std::span(fat.data(), static_cast<std::size_t>(fat_bytes)));
        !bad)
        return bad.failure();
    std::uint32_t free_units = 0;
    for (std::uint64_t c = 2; c < units + 2; ++c) {
        std::uint32_t entry;
        if (bits == 12) {
            // Two 12-bit entries share three bytes. Entry 2 starts at byte 3 and is the low 12
            // bits of the pair there; entry 3 starts at byte 4 and is the high 12 bits. Bytes 03
            // 40 00 from byte 3 on give 0x003 and 0x004.
            const std::size_t at = static_cast<std::size_t>(c * 3 / 2);
            const std::uint32_t pair = Le16(&fat[at]);
            entry = (c & 1) != 0 ? pair >> 4 : pair & 0xFFF;
        } else {
            entry = Le16(&fat[static_cast<std::size_t>(c * 2)]);
        }
        // Only zero means free, so units marked bad or reserved count as used.
        if (entry == 0) ++free_units;
    }
    v.free_units = free_units;

    // The root directory up to its first never-used entry.
    std::vector<std::uint8_t> chunk(kRootChunk);
    for (std::uint64_t done = 0; done < root_bytes;) {
        const std::size_t n =
            static_cast<std::size_t>(std::min<std::uint64_t>(kRootChunk, root_bytes - done));
        if (const Status bad =
                ReadExact(image, root_start * bps + done, std::span(chunk.data(), n));
            !bad)
            return bad.failure();
        // Counted before the entries are looked at, because the end mark below overwrites done;
        // adding n after that would spoil it. The chunk size is a multiple of 32, so no entry is
        // split between two reads.
        done += n;
        for (std::size_t at = 0; at + kEntrySize <= n; at += kEntrySize) {
            const std::uint8_t* e = &chunk[at];
            if (e[0] == 0x00) {
                // The break leaves only the inner loop; this ends the outer one, so no further
                // chunk is read.
                done = root_bytes;
                break;
            }
            if (e[0] == 0xE5) continue;  // deleted
            const std::uint8_t attr = e[11];
            // Long-name entries have the read-only, hidden, system and volume bits all set. They
            // must be dropped before the volume test below, or a piece of a long name would be
            // taken for the label.
            if ((attr & kLongNameMask) == kLongName) continue;
            std::string base(reinterpret_cast<const char*>(e), 8);
            std::string ext(reinterpret_cast<const char*>(e + 8), 3);
            // A name beginning with 0xE5 is stored with 0x05 there.
            if (e[0] == 0x05) base[0] = static_cast<char>(0xE5);
            base.erase(base.find_last_not_of(' ') + 1);
            ext.erase(ext.find_last_not_of(' ') + 1);
            if ((attr & kAttrVolume) != 0) {
                // The first label that is not blank is kept. It runs across all 11 bytes without a
                // dot, and a volume entry is never listed as a file.
                if (v.volume_label.empty()) {
                    std::string label(reinterpret_cast<const char*>(e), 11);
                    label.erase(label.find_last_not_of(' ') + 1);
                    v.volume_label = label;
                }
                continue;
            }
            RootEntry entry;
            entry.name = base;
            // "A" with "TXT" gives "A.TXT"; a blank extension gives no dot.
            if (!ext.empty()) entry.name.append(".").append(ext);
            // Folders are listed along with the files and only flagged; nothing below the root is
            // read.
            entry.directory = (attr & kAttrDirectory) != 0;
            entry.hidden = (attr & kAttrHidden) != 0;
            entry.system = (attr & kAttrSystem) != 0;
            entry.attributes = attr;
            entry.size = Le32(e + 28);
            entry.time = static_cast<std::uint16_t>(Le16(e + 22));
            entry.date = static_cast<std::uint16_t>(Le16(e + 24));
            v.entries.push_back(std::move(entry));
        }
    }
    return v;
}

// True says only that the boot sector makes sense. ReadFatVolume may still refuse the image for
// its layout or its length. Fewer than 515 bytes give false, as the DOS 1.x test needs the start
// of the FAT.
bool HasFatBootSector(std::span<const std::uint8_t> head) {
    if (head.size() < 515) return false;
    if (IsMediaDescriptor(head[21])) {
        FatGeometry g;
        return ParseParameterBlock(head.data(), g).ok();
    }
    return Dos1Geometry(head[512]).has_value() && head[513] == 0xFF && head[514] == 0xFF &&
           !LooksPartitioned(head.data(), head.size());
}

namespace {

// "1.44M" for a diskette's size, "" for a volume of no diskette size.
const char* DisketteSize(const FatVolume& volume) {
    static const struct {
        std::uint64_t bytes;
        const char* name;
    } kDiskettes[] = {
        {163840, "160K"},   {184320, "180K"},   {327680, "320K"},   {368640, "360K"},
        {737280, "720K"},   {1228800, "1.2M"},  {1474560, "1.44M"}, {1720320, "1.68M"},
        {1763328, "1.72M"}, {2949120, "2.88M"},
    };
    // The size must match exactly, and it comes from the geometry, not from the image's length: a
    // 1.44M image cut after its last used sector is still a 1.44M diskette.
    for (const auto& d : kDiskettes)
        if (d.bytes == VolumeBytes(volume)) return d.name;
    return "";
}

std::string TypeName(const FatVolume& volume) {
    return volume.type == FatType::kFat12 ? "FAT12" : "FAT16";
}

}  // namespace

std::uint64_t VolumeBytes(const FatVolume& volume) {
    return volume.geometry.total_sectors * volume.geometry.bytes_per_sector;
}

std::string DescribeVolume(const FatVolume& volume) {
    const std::string size = DisketteSize(volume);
    // Any other size is given in units of 1024 bytes, rounded down: 40960 sectors of 512 bytes
    // give "volume of 20480K".
    if (size.empty())
        return TypeName(volume) + " volume of " + std::to_string(VolumeBytes(volume) / 1024) + "K";
    std::string text = TypeName(volume) + " " + size + " diskette";
    if (volume.geometry.from_media_byte) text += " without a parameter block (DOS 1.x)";
    return text;
}

// The same figures without the surrounding words, as in "FAT12 360K" or "FAT16 20480K"; a missing
// parameter block is not mentioned.
std::string ShortFormat(const FatVolume& volume) {
    const std::string size = DisketteSize(volume);
    return TypeName(volume) + " " +
           (size.empty() ? std::to_string(VolumeBytes(volume) / 1024) + "K" : size);
}

}  // namespace tvl
