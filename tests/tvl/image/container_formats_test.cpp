// The signatures the directory stage tells files by: a small sample of each format's first
// bytes, padded to a sector with bytes no signature uses, gives its name and kind; near
// misses (a byte off, a signature at the wrong place, a head too short to hold it) give none.
#include "image/container_formats.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tvl::image {
namespace {

using namespace std::string_view_literals;

// `sample` at `offset` of a 512-byte head whose other bytes are 0xF6, the filler a freshly
// formatted diskette's sectors hold.
std::vector<std::uint8_t> Head(std::string_view sample, std::size_t offset = 0,
                               std::size_t size = 512) {
    // With zeros as filler, a sample that lost its trailing zero byte would still match, since the
    // padding would supply it. 0xF6 makes every byte of a signature come from the sample itself,
    // and it cannot complete a near miss such as "EXTENDED CPC DS" either.
    std::vector<std::uint8_t> head(size, 0xF6);
    // Sample bytes that would fall past `size` are dropped without complaint, which is how the cut
    // heads are made: "ustar" at 257 of a 260-byte head writes only "ust", at 257 to 259. An
    // offset at or past the end writes nothing.
    for (std::size_t i = 0; i < sample.size() && offset + i < size; ++i)
        head[offset + i] = static_cast<std::uint8_t>(sample[i]);
    return head;
}

// One row of the table of known signatures. The description serves only to name the row when an
// expectation fails.
struct SignatureCase {
    const char* description;
    // A view with its length, because many signatures hold zero bytes: as a plain C string
    // "TD\0\x15" would end after "TD", and the third byte of the head would then be the filler.
    // New rows need the `sv` suffix for the same reason.
    std::string_view sample;
    // Where the sample starts in the head: 0 for most rows, 0x40 for VDI and 257 for tar.
    std::size_t offset;
    const char* format;
    HeadKind kind;
};

TEST(ContainerFormats, EachSignatureGivesItsFormat) {
    // The xz and POSIX tar samples are written as two adjacent literals because a hex escape takes
    // every hex digit that follows it: in one literal, "\xfd" before "7zXZ" would be read as the
    // escape \xfd7. Formats with several signatures have a row for each, so both WOZ versions,
    // both RAR versions and both ZIP records must lead to the same name.
    const SignatureCase cases[] = {
        {"ImageDisk", "IMD 1.18: 10/03/1987 13:33:60\r\n"sv, 0, "an ImageDisk (IMD) image",
         HeadKind::kSectorContainer},
        {"TeleDisk", "TD\0\x15\x00\x02"sv, 0, "a Teledisk (TD0) image", HeadKind::kSectorContainer},
        {"TeleDisk, compressed", "td\0\x15\x00\x02"sv, 0, "a compressed Teledisk (TD0) image",
         HeadKind::kSectorContainer},
        {"CopyQM", "CQ\x14\x00\x02"sv, 0, "a CopyQM (CQM) image", HeadKind::kSectorContainer},
        {"HFE", "HXCPICFE\x00\x50"sv, 0, "an HxC floppy emulator (HFE) image",
         HeadKind::kOtherFormat},
        {"HFE v3", "HXCHFEV3\x00\x50"sv, 0, "an HxC floppy emulator (HFE v3) image",
         HeadKind::kOtherFormat},
        {"SuperCard Pro", "SCP\x19\x80"sv, 0, "a SuperCard Pro (SCP) flux image",
         HeadKind::kOtherFormat},
        {"IPF", "CAPS\x00\x00\x00\x0c"sv, 0, "an Interchangeable Preservation Format (IPF) image",
         HeadKind::kOtherFormat},
        {"86F", "86BF\x0c\x02"sv, 0, "an 86F image", HeadKind::kOtherFormat},
        {"extended CPC DSK", "EXTENDED CPC DSK File\r\nDisk-Info\r\n"sv, 0,
         "an extended CPC DSK image", HeadKind::kOtherFormat},
        {"CPC DSK", "MV - CPCEMU Disk-File\r\nDisk-Info\r\n"sv, 0, "a CPC DSK image",
         HeadKind::kOtherFormat},
        {"FDI", "Formatted Disk Image file\r\n"sv, 0, "a Formatted Disk Image (FDI) file",
         HeadKind::kOtherFormat},
        {"WOZ 1", "WOZ1\xff\n\r\n"sv, 0, "a WOZ image", HeadKind::kOtherFormat},
        {"WOZ 2", "WOZ2\xff\n\r\n"sv, 0, "a WOZ image", HeadKind::kOtherFormat},
        {"dynamic VHD", "conectix\x00\x00\x00\x02"sv, 0, "a dynamic Virtual PC (VHD) disk",
         HeadKind::kOtherFormat},
        {"QCOW", "QFI\xfb\x00\x00\x00\x03"sv, 0, "a QCOW disk image", HeadKind::kOtherFormat},
        {"VMDK", "KDMV\x01\x00\x00\x00"sv, 0, "a VMDK disk image", HeadKind::kOtherFormat},
        {"VDI: its signature at 0x40", "\x7f\x10\xda\xbe\x01\x00\x01\x00"sv, 0x40,
         "a VirtualBox (VDI) disk image", HeadKind::kOtherFormat},
        {"gzip", "\x1f\x8b\x08\x00"sv, 0, "a gzip-compressed file", HeadKind::kArchive},
        {"ZIP", "PK\x03\x04\x14\x00"sv, 0, "a ZIP archive", HeadKind::kArchive},
        {"an empty ZIP: its end record alone", "PK\x05\x06\x00\x00"sv, 0, "a ZIP archive",
         HeadKind::kArchive},
        {"xz",
         "\xfd"
         "7zXZ\0\0\x04"sv,
         0, "an xz-compressed file", HeadKind::kArchive},
        {"bzip2", "BZh91AY&SY"sv, 0, "a bzip2-compressed file", HeadKind::kArchive},
        {"7-Zip", "7z\xbc\xaf\x27\x1c\x00\x04"sv, 0, "a 7-Zip archive", HeadKind::kArchive},
        {"zstd", "\x28\xb5\x2f\xfd\x24\x00"sv, 0, "a zstd-compressed file", HeadKind::kArchive},
        {"RAR 4", "Rar!\x1a\x07\x00"sv, 0, "a RAR archive", HeadKind::kArchive},
        {"RAR 5", "Rar!\x1a\x07\x01\x00"sv, 0, "a RAR archive", HeadKind::kArchive},
        {"POSIX tar: ustar at 257",
         "ustar\x00"
         "00"sv,
         257, "a tar archive", HeadKind::kArchive},
        {"GNU tar", "ustar  \x00"sv, 257, "a tar archive", HeadKind::kArchive},
    };
    for (const SignatureCase& c : cases) {
        SCOPED_TRACE(c.description);
        const std::vector<std::uint8_t> head = Head(c.sample, c.offset);
        EXPECT_EQ(ContainerFormat(head), c.format);
        // Name and kind are asked for separately, so a format added to one answer and not to the
        // other fails here. kArchive covers bare compressed streams such as gzip and xz as well as
        // archives with members.
        EXPECT_EQ(ContainerKind(head), c.kind);
    }
}

TEST(ContainerFormats, NearMissesGiveNone) {
    // The rows differ from a real signature by as little as possible, so that a comparison that is
    // too short, ignores case or looks at the wrong offset is caught by at least one of them.
    const struct {
        const char* description;
        std::string_view sample;
        // The right bytes at the wrong place must not count: "ustar" at 256 puts its "s" at 257,
        // where the "u" belongs.
        std::size_t offset;
        // The length of the whole head, 512 except in the last rows. A head of 0x43 bytes holds
        // three of the four VDI bytes at 0x40, and one of 3 bytes holds "IMD" without its blank.
        // Size 0 gives an empty vector, which has no first byte to look at.
        std::size_t size;
    } cases[] = {
        {"a FAT boot sector", "\xeb\x3c\x90MSDOS5.0\x00\x02\x01"sv, 0, 512},
        {"a DOS 1.x diskette's first byte", "\xe9\x00\x00"sv, 0, 512},
        {"IMD without its blank", "IMD1.18"sv, 0, 512},
        {"TD followed by a byte other than 0", "TD\x01"sv, 0, 512},
        {"CQ followed by another byte", "CQ\x15"sv, 0, 512},
        {"HXCPICF and no E", "HXCPICF\x00"sv, 0, 512},
        {"a lower-case scp", "scp\x19"sv, 0, 512},
        {"WOZ3", "WOZ3\xff\n\r\n"sv, 0, 512},
        {"EXTENDED CPC, cut short", "EXTENDED CPC DS"sv, 0, 512},
        {"conectix one letter off", "conectiy"sv, 0, 512},
        {"QFI and another fourth byte", "QFI\xfa"sv, 0, 512},
        {"VDI's signature at 0 instead of 0x40", "\x7f\x10\xda\xbe"sv, 0, 512},
        {"VDI's signature a byte late", "\x7f\x10\xda\xbe"sv, 0x41, 512},
        {"gzip's first byte alone", "\x1f\x8a"sv, 0, 512},
        {"PK and a central directory record", "PK\x01\x02"sv, 0, 512},
        {"xz without its 0",
         "\xfd"
         "7zXZ\x01"sv,
         0, 512},
        {"BZ and no h", "BZ0"sv, 0, 512},
        {"7z and a byte off", "7z\xbc\xaf\x27\x1d"sv, 0, 512},
        {"zstd a byte off", "\x28\xb5\x2f\xfe"sv, 0, 512},
        {"Rar! and another sixth byte", "Rar!\x1a\x08"sv, 0, 512},
        {"ustar a byte early", "ustar"sv, 256, 512},
        {"ustar at 0", "ustar"sv, 0, 512},
        {"a head that ends inside ustar", "ustar"sv, 257, 260},
        {"a head that ends inside the VDI signature", "\x7f\x10\xda\xbe"sv, 0x40, 0x43},
        {"a head that ends inside IMD's", "IMD "sv, 0, 3},
        {"no bytes at all", ""sv, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.description);
        const std::vector<std::uint8_t> head = Head(c.sample, c.offset, c.size);
        EXPECT_EQ(ContainerFormat(head), "");
        // No match has to show in both answers, an empty name and kNone.
        EXPECT_EQ(ContainerKind(head), HeadKind::kNone);
    }
}

// Two narrower questions about the same heads: which sector container it is, if any, and whether
// the archive keeps its list of members apart from their data.
TEST(ContainerFormats, SectorContainersAndArchivesListedApart) {
    const struct {
        const char* description;
        std::string_view sample;
        // Both TeleDisk spellings give the same value here, although their format names differ;
        // "Td" in mixed case gives kNone.
        SectorContainer container;
        // True for the 7-Zip row alone. ZIP is an archive too and expects false, so being an
        // archive is not enough.
        bool apart;
    } cases[] = {
        {"ImageDisk", "IMD 1.18"sv, SectorContainer::kImageDisk, false},
        {"TeleDisk", "TD\0"sv, SectorContainer::kTeleDisk, false},
        {"TeleDisk, compressed", "td\0"sv, SectorContainer::kTeleDisk, false},
        {"CopyQM", "CQ\x14"sv, SectorContainer::kCopyQm, false},
        {"7-Zip keeps its headers apart", "7z\xbc\xaf\x27\x1c"sv, SectorContainer::kNone, true},
        {"ZIP does not", "PK\x03\x04"sv, SectorContainer::kNone, false},
        {"IMD without its blank", "IMDx"sv, SectorContainer::kNone, false},
        {"Td: mixed case", "Td\0"sv, SectorContainer::kNone, false},
        {"7z a byte off", "7z\xbc\xaf\x27\x1d"sv, SectorContainer::kNone, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.description);
        const std::vector<std::uint8_t> head = Head(c.sample);
        EXPECT_EQ(SectorContainerOf(head), c.container);
        EXPECT_EQ(ListsMembersApart(head), c.apart);
    }
    // Heads shorter than a signature, as a cut file gives them.
    EXPECT_EQ(SectorContainerOf(Head("IMD"sv, 0, 3)), SectorContainer::kNone);
    // Here the third byte of the signature, 0x14, is what the head lacks. The vector ends right
    // after "CQ", so the length has to be checked before that byte is compared.
    EXPECT_EQ(SectorContainerOf(Head("CQ"sv, 0, 2)), SectorContainer::kNone);
    // Five of the six signature bytes, all of them right: matching as far as the head goes must
    // not be taken for a match.
    EXPECT_FALSE(ListsMembersApart(Head("7z\xbc\xaf\x27"sv, 0, 5)));
}

}  // namespace
}  // namespace tvl::image
