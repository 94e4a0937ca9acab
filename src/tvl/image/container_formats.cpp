/*
 * Tells from the leading bytes of a file, not its name, whether it is an archive, a sector
 * container or another known image format. ContainerFormat and ContainerKind share one signature
 * table through Find, so the wording and the kind come from the same row. SectorContainerOf then
 * picks the decoder for a sector container. SplitZipPart is the exception: it also goes by the
 * extension, the file's tail and a neighbouring file. Nothing here keeps state between calls.
 */
#include "image/container_formats.hpp"

#include <algorithm>
#include <array>
#include <filesystem>
#include <string_view>
#include <vector>

namespace tvl::image {

namespace {

struct Signature {
    std::size_t offset;
    // The sv literals in the table keep embedded zero bytes: "TD\0"sv is three bytes long, where a
    // plain literal would end at "TD" and match far more files.
    std::string_view bytes;
    // Carries its article because callers put it straight into messages, as in "a ZIP archive
    // inside the archive".
    const char* format;
    HeadKind kind = HeadKind::kOtherFormat;
};

using namespace std::string_view_literals;

// Only signatures that a FAT boot sector, which begins with a jump instruction, never has.
constexpr std::array kSignatures{
    Signature{0, "IMD "sv, "an ImageDisk (IMD) image", HeadKind::kSectorContainer},
    Signature{0, "TD\0"sv, "a Teledisk (TD0) image", HeadKind::kSectorContainer},
    Signature{0, "td\0"sv, "a compressed Teledisk (TD0) image", HeadKind::kSectorContainer},
    Signature{0, "CQ\x14"sv, "a CopyQM (CQM) image", HeadKind::kSectorContainer},
    Signature{0, "HXCPICFE"sv, "an HxC floppy emulator (HFE) image"},
    Signature{0, "HXCHFEV3"sv, "an HxC floppy emulator (HFE v3) image"},
    Signature{0, "SCP"sv, "a SuperCard Pro (SCP) flux image"},
    Signature{0, "CAPS"sv, "an Interchangeable Preservation Format (IPF) image"},
    Signature{0, "86BF"sv, "an 86F image"},
    Signature{0, "EXTENDED CPC DSK File"sv, "an extended CPC DSK image"},
    Signature{0, "MV - CPC"sv, "a CPC DSK image"},
    Signature{0, "Formatted Disk Image file"sv, "a Formatted Disk Image (FDI) file"},
    Signature{0, "WOZ1"sv, "a WOZ image"},
    Signature{0, "WOZ2"sv, "a WOZ image"},
    Signature{0, "conectix"sv, "a dynamic Virtual PC (VHD) disk"},
    Signature{0, "QFI\xfb"sv, "a QCOW disk image"},
    Signature{0, "KDMV"sv, "a VMDK disk image"},
    Signature{0x40, "\x7f\x10\xda\xbe"sv, "a VirtualBox (VDI) disk image"},
    Signature{0, "\x1f\x8b"sv, "a gzip-compressed file", HeadKind::kArchive},
    Signature{0, "PK\x03\x04"sv, "a ZIP archive", HeadKind::kArchive},
    // An empty ZIP archive is its end record alone.
    Signature{0, "PK\x05\x06"sv, "a ZIP archive", HeadKind::kArchive},
    Signature{0,
              "\xfd"
              "7zXZ\0"sv,
              "an xz-compressed file", HeadKind::kArchive},
    Signature{0, "BZh"sv, "a bzip2-compressed file", HeadKind::kArchive},
    Signature{0, "7z\xbc\xaf\x27\x1c"sv, "a 7-Zip archive", HeadKind::kArchive},
    Signature{0, "\x28\xb5\x2f\xfd"sv, "a zstd-compressed file", HeadKind::kArchive},
    Signature{0, "Rar!\x1a\x07"sv, "a RAR archive", HeadKind::kArchive},
    Signature{257, "ustar"sv, "a tar archive", HeadKind::kArchive},
};

// Returns the first matching row in table order, or null; the pointer stays valid because the
// table is static.
const Signature* Find(std::span<const std::uint8_t> head) {
    for (const Signature& sig : kSignatures) {
        // A head too short for one signature can still match another: tar needs 257 + 5 = 262
        // bytes, gzip two.
        if (head.size() < sig.offset + sig.bytes.size()) continue;
        bool same = true;
        for (std::size_t i = 0; i < sig.bytes.size() && same; ++i)
            same = head[sig.offset + i] == static_cast<std::uint8_t>(sig.bytes[i]);
        if (same) return &sig;
    }
    return nullptr;
}

constexpr std::string_view kSplitZipMarker = "PK\x07\x08PK\x03\x04"sv;
constexpr std::string_view kZipEnd = "PK\x05\x06"sv;  // the end of the central directory
// The record's fixed part; its comment length is a 16-bit field, so the record starts within the
// last 22 + 65535 = 65557 bytes of the file.
constexpr std::size_t kZipEndBytes = 22;
constexpr std::size_t kZipCommentMost = 65535;

bool BeginsWith(std::span<const std::uint8_t> bytes, std::size_t at, std::string_view text) {
    if (bytes.size() < at + text.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (bytes[at + i] != static_cast<std::uint8_t>(text[i])) return false;
    return true;
}

// The end record of a ZIP archive (its comment after it, to the end of the file) that says
// the archive's last part is not its first.
bool EndsOnLaterPart(std::span<const std::uint8_t> tail) {
    // Scans backwards from the last place a full record fits. The decrement comes after the test,
    // so a 22-byte tail starts at 1 and tries offset 0 alone, and a shorter tail tries nothing.
    for (std::size_t at = tail.size() < kZipEndBytes ? 0 : tail.size() - kZipEndBytes + 1;
         at-- > 0;) {
        if (!BeginsWith(tail, at, kZipEnd)) continue;
        // Little-endian; the loop's start keeps at + 21 inside the tail.
        const std::size_t comment = tail[at + 20] | (tail[at + 21] << 8);
        // The record must account for each byte up to the end, which rejects the same four bytes
        // occurring by chance in data or a comment. In a 30-byte tail, a record at 0 needs a
        // comment length of 8.
        if (at + kZipEndBytes + comment != tail.size()) continue;
        // Parts count from zero, so an archive in one file has 0 here.
        const unsigned this_part = tail[at + 4] | (tail[at + 5] << 8);
        return this_part > 0;
    }
    return false;
}

}  // namespace

// Returns the message to show, or an empty string when the file is not taken for a part.
std::string SplitZipPart(const std::string& path, platform::ImageFile& file,
                         std::span<const std::uint8_t> head) {
    namespace fs = std::filesystem;
    const fs::path name(path);
    std::string extension = name.extension().string();
    for (char& c : extension)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    bool part = false;
    if (extension == ".zip") {
        // Capping the tail at the file's size keeps the offset of the read below from wrapping
        // under zero.
        std::vector<std::uint8_t> tail(static_cast<std::size_t>(
            std::min<std::uint64_t>(file.size(), kZipEndBytes + kZipCommentMost)));
        std::string error;
        const long long got = file.ReadAt(file.size() - tail.size(), tail, error);
        part = got == static_cast<long long>(tail.size()) && EndsOnLaterPart(tail);
    } else if (extension.size() >= 4 && extension[1] == 'z' &&
               extension.find_first_not_of("0123456789", 2) == std::string::npos) {
        // The marker opens the first part only; a later one such as games.z02 is known by
        // games.zip beside it. The error code keeps a failed lookup from throwing, and it then
        // counts as no part.
        std::error_code ec;
        part = BeginsWith(head, 0, kSplitZipMarker) ||
               fs::is_regular_file(fs::path(name).replace_extension(".zip"), ec);
    }
    if (!part) return {};
    // Drops the folder: disks/games.z02 gives games.zip.
    const std::string whole = fs::path(name.filename()).replace_extension(".zip").string();
    return "one part of a ZIP archive split into several files, which is read only whole: "
           "join its parts into one archive first (zip -s 0 " +
           whole + " --out whole.zip)";
}

std::string ContainerFormat(std::span<const std::uint8_t> head) {
    const Signature* sig = Find(head);
    return sig != nullptr ? sig->format : std::string();
}

// An unknown head gives kNone, while a recognised format with no kind of its own gives
// kOtherFormat.
HeadKind ContainerKind(std::span<const std::uint8_t> head) {
    const Signature* sig = Find(head);
    return sig != nullptr ? sig->kind : HeadKind::kNone;
}

bool ListsMembersApart(std::span<const std::uint8_t> head) {
    constexpr std::string_view k7z = "7z\xbc\xaf\x27\x1c"sv;
    if (head.size() < k7z.size()) return false;
    for (std::size_t i = 0; i < k7z.size(); ++i)
        if (head[i] != static_cast<std::uint8_t>(k7z[i])) return false;
    return true;
}

// Must accept the same heads as the table's kSectorContainer rows, since ReadImageFile decodes
// with this result once ContainerKind has chosen that case.
SectorContainer SectorContainerOf(std::span<const std::uint8_t> head) {
    if (head.size() < 3) return SectorContainer::kNone;
    if (head[0] == 'I' && head.size() >= 4 && head[1] == 'M' && head[2] == 'D' && head[3] == ' ')
        return SectorContainer::kImageDisk;
    if ((head[0] == 'T' && head[1] == 'D' && head[2] == 0) ||
        (head[0] == 't' && head[1] == 'd' && head[2] == 0))
        return SectorContainer::kTeleDisk;
    if (head[0] == 'C' && head[1] == 'Q' && head[2] == 0x14) return SectorContainer::kCopyQm;
    return SectorContainer::kNone;
}

}  // namespace tvl::image
