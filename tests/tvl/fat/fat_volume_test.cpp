// The FAT reader on images made by mtools and dosfstools, held in memory: names and figures
// against what mtools itself reads from the same image, DOS 1.x diskettes without a
// parameter block, and hostile images that must be refused with their reason.
#include "fat/fat_volume.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "support/disk_images.hpp"

namespace tvl::fat {
namespace {

using tavello::testing::DisketteFile;
using tavello::testing::ScratchFolder;

// The span borrows the string's storage, so the bytes have to stay alive until the read returns.
// The length comes from the string's own size, so zero bytes inside the image count as data and an
// empty string becomes an image of no bytes.
Result<FatVolume> ReadBytesAsImage(const std::string& bytes) {
    MemoryImage image(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    return ReadFatVolume(image);
}

// Keeps the order of volume.entries, so a comparison against a list checks the order of the
// directory as well as the names in it.
std::vector<std::string> Names(const FatVolume& volume) {
    std::vector<std::string> names;
    for (const RootEntry& e : volume.entries) names.push_back(e.name);
    return names;
}

// Reads the image both ways and compares names, free bytes and allocation units (minfo
// shows the units only for images with a parameter block).
FatVolume ReadAndCompareWithMtools(const std::string& path, bool parameter_block = true) {
    const Result<FatVolume> read = ReadBytesAsImage(tavello::testing::ReadBytes(path));
    // Comparing the message with an empty one, instead of asking only for success, puts the reason
    // of a refusal into the test output.
    EXPECT_EQ(read.message(), "");
    const tavello::testing::MtoolsView mtools = tavello::testing::Mtools(path);
    const FatVolume& v = *read;
    EXPECT_EQ(Names(v), mtools.names);
    // The count is widened to 64 bits before the first multiplication, so the product is not
    // formed in a narrower type. An empty 1.44M diskette gives 2847 units * 1 sector * 512 bytes =
    // 1457664 bytes free.
    EXPECT_EQ(
        std::uint64_t{v.free_units} * v.geometry.sectors_per_unit * v.geometry.bytes_per_sector,
        mtools.bytes_free);
    // Names and free bytes are compared for either kind of image; only the two figures that minfo
    // takes from the parameter block depend on the flag.
    if (parameter_block) {
        EXPECT_EQ(v.total_units, mtools.TotalUnits());
        EXPECT_EQ(std::uint64_t{v.geometry.sectors_per_unit} * v.geometry.bytes_per_sector,
                  mtools.UnitBytes());
    }
    return v;
}

// One diskette size. The description also ends up in the name of the generated test, where
// GoogleTest takes only letters, digits and underscores, so "1.44M" could not be used there. The
// format is the whole text that DescribeVolume has to return, not a part of it.
struct SizeCase {
    const char* description;
    int kilobytes;
    const char* format;
};

// GoogleTest finds this overload through the namespace of SizeCase and prints the description for
// a failing case; without it the parameter would be shown as raw bytes.
void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.description; }

class StandardSizes : public ::testing::TestWithParam<SizeCase> {};

// Checks each size twice: against what mtools reads from the same image, and against literal
// values, so that the reader and mtools agreeing on a wrong list would still fail.
TEST_P(StandardSizes, NamesAndFiguresAgreeWithMtools) {
    const SizeCase& c = GetParam();
    const ScratchFolder scratch;
    const std::string image = scratch.File("disk.img");
    // The files cover a name without an extension, a folder and sizes from 1 byte to many units.
    // The order matters, because the expected names and the index used for GAMES below follow it.
    tavello::testing::MakeDiskette(image, c.kilobytes,
                                   {{"COMMAND.COM", 25307},
                                    {"README.TXT", 3000},
                                    {"GAMES", 0, true},
                                    {"AUTOEXEC.BAT", 40},
                                    {"NOEXT", 1}},
                                   "GAMES DISK");
    const FatVolume v = ReadAndCompareWithMtools(image);
    EXPECT_EQ(Names(v), (std::vector<std::string>{"COMMAND.COM", "README.TXT", "GAMES",
                                                  "AUTOEXEC.BAT", "NOEXT"}));
    EXPECT_TRUE(v.entries[2].directory);
    // The label is kept in the root directory as an entry of its own, yet it must come out here
    // and not among the five names compared above.
    EXPECT_EQ(v.volume_label, "GAMES DISK");
    EXPECT_EQ(v.type, FatType::kFat12);
    EXPECT_EQ(DescribeVolume(v), c.format);
    // The files and the folder take units, so a count equal to the total would mean that the FAT
    // entries were not looked at.
    EXPECT_LT(v.free_units, v.total_units);
}

INSTANTIATE_TEST_SUITE_P(Diskettes, StandardSizes,
                         ::testing::Values(SizeCase{"160K", 160, "FAT12 160K diskette"},
                                           SizeCase{"180K", 180, "FAT12 180K diskette"},
                                           SizeCase{"320K", 320, "FAT12 320K diskette"},
                                           SizeCase{"360K", 360, "FAT12 360K diskette"},
                                           SizeCase{"720K", 720, "FAT12 720K diskette"},
                                           SizeCase{"1200K", 1200, "FAT12 1.2M diskette"},
                                           SizeCase{"1440K", 1440, "FAT12 1.44M diskette"},
                                           SizeCase{"2880K", 2880, "FAT12 2.88M diskette"}),
                         [](const auto& row) {
                             return std::string("size_") + row.param.description;
                         });

// The volume comes from mkfs.fat instead of mformat, so the reader also meets a boot sector
// written by another tool. The size argument counts blocks of 1024 bytes, hence the 16384K in the
// description, and --invariant keeps the volume ID and times the same on every run.
TEST(FatVolume, Fat16VolumeMadeByMkfsFat) {
    const ScratchFolder scratch;
    const std::string image = scratch.File("big.img");
    ASSERT_EQ(tavello::testing::RunShell("mkfs.fat --invariant -C -F 16 -n BIGDISK " +
                                         tavello::testing::Quote(image) + " 16384 >/dev/null")
                  .status,
              0);
    tavello::testing::PutFiles(image, {{"DATA.BIN", 300000}, {"TOOLS", 0, true}, {"X.TXT", 1}});
    const FatVolume v = ReadAndCompareWithMtools(image);
    EXPECT_EQ(v.type, FatType::kFat16);
    // The label given with -n is not expected among the names, although mkfs.fat stores it as an
    // entry in the root directory too.
    EXPECT_EQ(Names(v), (std::vector<std::string>{"DATA.BIN", "TOOLS", "X.TXT"}));
    EXPECT_EQ(DescribeVolume(v), "FAT16 volume of 16384K");
}

TEST(FatVolume, InvariantMkfsFatDisketteAndEmptyOne) {
    const ScratchFolder scratch;
    const std::string image = scratch.File("empty.img");
    ASSERT_EQ(tavello::testing::RunShell("mkfs.fat --invariant -C " +
                                         tavello::testing::Quote(image) + " 1440 >/dev/null")
                  .status,
              0);
    const FatVolume v = ReadAndCompareWithMtools(image);
    EXPECT_TRUE(v.entries.empty());
    EXPECT_EQ(v.free_units, v.total_units);
    // 2880 sectors less 1 boot sector, 2 FATs of 9 and 14 sectors of root directory leave 2847, at
    // one sector per unit. Nothing is stored yet, so the free count has to reach the same figure;
    // counting the two reserved FAT entries as units would break one of these checks.
    EXPECT_EQ(v.total_units, 2847u);
}

// DOS 1.x diskettes carry no parameter block: the boot sector's bytes 11 to 61 are code.
// mtools reads such images by the media byte of the FAT too.
TEST(FatVolume, Dos1DiskettesTakeTheirGeometryFromTheMediaByte) {
    // The totals follow from the fixed layouts of these formats. 160K has 320 sectors, less 1 boot
    // sector, 2 FATs of 1 and 4 of root directory, which leaves 313. 360K has 720, less 1, 2 FATs
    // of 2 and 7 of root directory, which leaves 708 sectors or 354 units of two.
    const struct {
        int kilobytes;
        std::uint8_t media;
        std::uint32_t sectors_per_unit;
        std::uint32_t total_units;
    } cases[] = {
        {160, 0xFE, 1, 313}, {180, 0xFC, 1, 351}, {320, 0xFF, 2, 315}, {360, 0xFD, 2, 354}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kilobytes);
        const ScratchFolder scratch;
        const std::string image = scratch.File("dos1.img");
        // The image is first made as an ordinary diskette with a parameter block, so that mformat
        // lays out the FATs and the root directory; only then is the block overwritten.
        tavello::testing::MakeDiskette(image, c.kilobytes,
                                       {{"IBMBIO.COM", 1920}, {"BASIC.COM", 16256}});
        std::string bytes = tavello::testing::ReadBytes(image);
        // Code where the parameter block would be, none of it a media descriptor.
        for (std::size_t i = 3; i < 62; ++i) bytes[i] = static_cast<char>(0x90);
        // Bytes 3 to 61 now hold 0x90, so the word at offset 11 reads 37008 bytes per sector,
        // which no FAT volume has. The FAT from byte 512 on is untouched, and its first byte still
        // carries the media value that the geometry must come from. The file is written back
        // because mtools reads it from disk.
        tavello::testing::WriteBytes(image, bytes);
        const FatVolume v = ReadAndCompareWithMtools(image, false);
        EXPECT_TRUE(v.geometry.from_media_byte);
        // Unit size and total are checked along with the media byte, since 160K and 180K, or 320K
        // and 360K, share a unit size and differ in their totals.
        EXPECT_EQ(v.geometry.media, c.media);
        EXPECT_EQ(v.geometry.sectors_per_unit, c.sectors_per_unit);
        EXPECT_EQ(v.total_units, c.total_units);
        EXPECT_EQ(Names(v), (std::vector<std::string>{"IBMBIO.COM", "BASIC.COM"}));
        EXPECT_NE(DescribeVolume(v).find("without a parameter block (DOS 1.x)"), std::string::npos);
    }
}

// A scan that waits for a zero byte to end the directory would run on into the data area here.
// With each of the 224 slots taken, the scan has to stop at the entry count: 224 * 32 = 7168
// bytes.
TEST(FatVolume, FullRootDirectoryHasNoEndMarker) {
    const ScratchFolder scratch;
    const std::string image = scratch.File("full.img");
    std::vector<DisketteFile> files;
    // The names are upper case and fit 8.3, so each file takes one slot; long-name entries would
    // use up slots and the 224 files would not fit. No label is asked for either, as it would need
    // a slot too.
    for (int i = 0; i < 224; ++i) files.push_back({"F" + std::to_string(i) + ".DAT", 1});
    tavello::testing::MakeDiskette(image, 1440, files);
    const FatVolume v = ReadAndCompareWithMtools(image);
    // Fatal on a wrong size, because front and back below need entries to be there.
    ASSERT_EQ(v.entries.size(), 224u);
    EXPECT_EQ(v.entries.front().name, "F0.DAT");
    EXPECT_EQ(v.entries.back().name, "F223.DAT");
    // Each file holds one byte and so takes one whole unit, which makes the units in use equal the
    // number of files.
    EXPECT_EQ(v.total_units - v.free_units, 224u);
}

TEST(FatVolume, NamesKeepTheirPcCharacterBytes) {
    const ScratchFolder scratch;
    const std::string image = scratch.File("pc.img");
    tavello::testing::MakeDiskette(image, 720, {{"CAFÉ.TXT", 5}, {"ÅÄÖ", 5}, {"ÇA.BAS", 5}});
    const FatVolume v = ReadAndCompareWithMtools(image);
    // The reader must hand on the bytes of the PC character set as stored, not UTF-8: É is 0x90, Å
    // 0x8F, Ä 0x8E, Ö 0x99 and Ç 0x80. The last name is split into two literals because a hex
    // escape takes in every hex digit after it, so the A of A.BAS would become part of the escape.
    EXPECT_EQ(Names(v), (std::vector<std::string>{"CAF\x90.TXT", "\x8F\x8E\x99",
                                                  "\x80"
                                                  "A.BAS"}));
}

// Hidden and system files are listed and flagged, while deleted entries and the pieces of a long
// name are left out. Those pieces carry the attribute value 0x0F, which includes the hidden and
// system bits, so a reader that failed to skip them would also upset the list of hidden names
// below.
TEST(FatVolume, HiddenSystemDeletedAndLongNameEntries) {
    const ScratchFolder scratch;
    const std::string image = scratch.File("attr.img");
    tavello::testing::MakeDiskette(image, 1440,
                                   {{"IO.SYS", 100, false, "+h +s"},
                                    {"MSDOS.SYS", 100, false, "+s"},
                                    {"SECRET.TXT", 100, false, "+h"},
                                    {"GONE.TXT", 100},
                                    {"A long name.text", 100},
                                    {"HIDDIR", 0, true, "+h"},
                                    {"PLAIN.TXT", 100}});
    // The file is deleted after the others are in place, so its slot stays empty between two live
    // entries. A reader that took the deleted mark for the end of the directory would lose the
    // names behind it.
    ASSERT_EQ(
        tavello::testing::RunShell("mdel -i " + tavello::testing::Quote(image) + " ::GONE.TXT")
            .status,
        0);
    const FatVolume v = ReadAndCompareWithMtools(image);
    // The long name appears under its short alias: spaces dropped, upper case, six letters and ~1,
    // and the extension cut to three letters.
    EXPECT_EQ(Names(v), (std::vector<std::string>{"IO.SYS", "MSDOS.SYS", "SECRET.TXT",
                                                  "ALONGN~1.TEX", "HIDDIR", "PLAIN.TXT"}));
    std::vector<std::string> hidden_or_system;
    for (const RootEntry& e : v.entries)
        if (e.hidden || e.system) hidden_or_system.push_back(e.name);
    EXPECT_EQ(hidden_or_system, tavello::testing::HiddenOrSystemNames(image));
    // The literal list backs up the comparison with mtools and shows that a hidden folder counts
    // as well as hidden files.
    EXPECT_EQ(hidden_or_system,
              (std::vector<std::string>{"IO.SYS", "MSDOS.SYS", "SECRET.TXT", "HIDDIR"}));
}

// 0xE5 as the first byte of a name marks a deleted entry, so a name that really starts with that
// character is stored with 0x05 in its place. The reader has to turn it back and must not drop the
// entry.
TEST(FatVolume, FirstByteFiveStandsForE5) {
    const ScratchFolder scratch;
    const std::string image = scratch.File("e5.img");
    tavello::testing::MakeDiskette(image, 360, {{"XBC.TXT", 5}});
    std::string bytes = tavello::testing::ReadBytes(image);
    // On a 360K diskette the root directory follows 1 boot sector and 2 FATs of 2 sectors, so it
    // starts at sector 5, byte 2560. The check below proves the offset before a byte is changed
    // there.
    const std::size_t root = 512 * 5;
    ASSERT_EQ(bytes.substr(root, 3), "XBC");
    bytes[root] = 0x05;
    const Result<FatVolume> read = ReadBytesAsImage(bytes);
    ASSERT_EQ(read.message(), "");
    // The literal is split because B and C are hex digits and would be read as part of the escape.
    EXPECT_EQ(Names(*read), (std::vector<std::string>{"\xE5"
                                                      "BC.TXT"}));
}

// A 1.44M image with one file on which each case makes one change.
class HostileImages : public ::testing::Test {
  protected:
    // Runs once for the whole suite, so the disk tools are started once and not for every case.
    // The bytes are held in memory and outlive the scratch folder, which goes away when this
    // function returns.
    static void SetUpTestSuite() {
        const ScratchFolder scratch;
        const std::string image = scratch.File("base.img");
        tavello::testing::MakeDiskette(image, 1440, {{"FILE.TXT", 2000}});
        base_ = new std::string(tavello::testing::ReadBytes(image));
    }
    static void TearDownTestSuite() { delete base_; }
    // Hands out the shared image read-only; a test copies it before making a change, so no damage
    // carries over to the next case.
    static const std::string& base() { return *base_; }

  private:
    // Static because the set-up and tear-down of a suite are static functions with no fixture
    // object to keep state in.
    static std::string* base_;
};
std::string* HostileImages::base_ = nullptr;

// Writes the low byte first, as FAT fields are stored: 8192, or 0x2000, becomes 00 20. The value
// has to fit 16 bits, since higher bits are cut off by the casts, and both bytes must lie inside
// the image.
void Put16(std::string& b, std::size_t at, unsigned v) {
    b[at] = static_cast<char>(v & 0xFF);
    b[at + 1] = static_cast<char>(v >> 8);
}
// The low half goes first: 4000000, or 0x003D0900, becomes 00 09 3D 00.
void Put32(std::string& b, std::size_t at, unsigned v) {
    Put16(b, at, v & 0xFFFF);
    Put16(b, at + 2, v >> 16);
}

// The FAT only has to be present as far as its units reach: 2849 entries of 12 bits take 4274
// bytes, so it ends at byte 512 + 4274 = 4786, not at the end of its nine sectors. A root
// directory of 65535 entries takes 4096 sectors and, starting at sector 19, ends at 4115.
TEST_F(HostileImages, EachIsRefusedWithItsReason) {
    // 1.44M layout: boot sector 0-511, two FATs of 9 sectors from 512, root at 9728 for
    // 224 entries (7168 bytes), data from 16896.
    const struct {
        const char* description;
        // Changes to the total clear the 16-bit field at 19 and set the one at 32, because the
        // wide field counts only when the narrow one is zero. 4000000 sectors less 33 leave
        // 3999967 units. With 8000 sectors there are 7967 units, too many for FAT12, so the FAT's
        // 4608 bytes are counted in 16-bit entries: 2304, less 2 reserved, is 2302.
        std::function<void(std::string&)> change;
        // Looked for as a part of the message, so a case may give just the telling piece. For the
        // one-sector FAT, 512 bytes hold 341 entries of 12 bits, or 339 units after the 2 reserved
        // ones, and the shorter FATs leave 2880 - 17 = 2863 units to describe.
        const char* error;
    } cases[] = {
        {"empty", [](std::string& b) { b.clear(); },
         "not a FAT diskette image (the image is empty)"},
        {"cut in the boot sector", [](std::string& b) { b.resize(300); },
         "not a FAT diskette image (truncated in the boot sector: 300 bytes)"},
        {"cut after the boot sector", [](std::string& b) { b.resize(512); },
         "not a FAT diskette image (truncated in the FAT: 512 bytes, the FAT ends at byte 4786)"},
        {"cut in the FAT", [](std::string& b) { b.resize(2000); },
         "not a FAT diskette image (truncated in the FAT: 2000 bytes, the FAT ends at byte 4786)"},
        {"cut in the root directory", [](std::string& b) { b.resize(12000); },
         "not a FAT diskette image (truncated in the root directory: 12000 bytes, the root "
         "directory ends at byte 16896)"},
        {"cut one byte before the data", [](std::string& b) { b.resize(16895); },
         "truncated in the root directory: 16895 bytes"},
        {"bytes per sector 0", [](std::string& b) { Put16(b, 11, 0); },
         "not a FAT diskette image (bytes per sector 0)"},
        {"bytes per sector 3", [](std::string& b) { Put16(b, 11, 3); },
         "not a FAT diskette image (bytes per sector 3)"},
        {"bytes per sector 8192", [](std::string& b) { Put16(b, 11, 8192); },
         "not a FAT diskette image (bytes per sector 8192)"},
        {"sectors per unit 0", [](std::string& b) { b[13] = 0; },
         "not a FAT diskette image (sectors per allocation unit 0)"},
        {"sectors per unit 3", [](std::string& b) { b[13] = 3; },
         "not a FAT diskette image (sectors per allocation unit 3)"},
        {"no reserved sector", [](std::string& b) { Put16(b, 14, 0); },
         "not a FAT diskette image (no reserved sector for the boot sector)"},
        {"no FAT", [](std::string& b) { b[16] = 0; },
         "not a FAT diskette image (number of FATs 0)"},
        {"FAT32 parameter block", [](std::string& b) { Put16(b, 17, 0), Put16(b, 22, 0); },
         "not a FAT diskette image (no FAT12 or FAT16 parameter block"},
        {"total sectors 0", [](std::string& b) { Put16(b, 19, 0), Put32(b, 32, 0); },
         "not a FAT diskette image (total sectors 0)"},
        {"root directory past the end", [](std::string& b) { Put16(b, 17, 65535); },
         "not a FAT diskette image (the root directory ends at sector 4115, past the volume's "
         "2880 sectors)"},
        {"FATs past the end",
         [](std::string& b) { Put16(b, 22, 65535), b[16] = static_cast<char>(255); },
         "past the volume's 2880 sectors"},
        {"units past FAT16", [](std::string& b) { Put16(b, 19, 0), Put32(b, 32, 4000000); },
         "not a FAT diskette image (3999967 allocation units, past the 65524 of FAT16)"},
        {"FAT too small for its units", [](std::string& b) { Put16(b, 22, 1); },
         "not a FAT diskette image (a FAT of 1 sectors holds 339 of the 2863 allocation units)"},
        {"FAT16 count in a FAT12-sized FAT",
         [](std::string& b) { Put16(b, 19, 0), Put32(b, 32, 8000); },
         "(a FAT of 9 sectors holds 2302 of the 7967 allocation units)"},
        {"blank boot sector", [](std::string& b) { std::fill(b.begin(), b.begin() + 512, '\0'); },
         "not a FAT diskette image (no parameter block in the boot sector, and no DOS 1.x media "
         "byte at the start of the FAT (0xF0))"},
        {"all zero", [](std::string& b) { std::fill(b.begin(), b.end(), '\0'); },
         "(no parameter block in the boot sector, and no DOS 1.x media byte at the start of the "
         "FAT (0x00))"},
        {"partition table",
         [](std::string& b) {
             std::fill(b.begin(), b.begin() + 512, '\0');
             // The first slot of the table, at 446, gets its active flag, a type at 450, the start
             // at sector 1 and a length of 2879 sectors, which together cover the disk's 2880. The
             // rest of the sector is zero, so no parameter block can be found first.
             b[446] = static_cast<char>(0x80), b[450] = 0x01, Put32(b, 454, 1), Put32(b, 458, 2879);
             b[510] = 0x55, b[511] = static_cast<char>(0xAA);
         },
         "not a FAT diskette image (a partitioned disk: the first sector holds a partition table)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.description);
        // A fresh copy per case, so each message has exactly one cause.
        std::string bytes = base();
        c.change(bytes);
        const Result<FatVolume> read = ReadBytesAsImage(bytes);
        EXPECT_NE(read.message().find(c.error), std::string::npos) << read.message();
        EXPECT_FALSE(read.ok());
    }
}

TEST_F(HostileImages, CutDataAreaAndOddFatBytesAreRead) {
    // Images cut after their last used sector are common; the FAT and the root are whole.
    std::string cut = base();
    // 16896 is where the data area starts and FILE.TXT's 2000 bytes take four units of 512, so the
    // image ends right behind the file.
    cut.resize(16896 + 512 * 4);
    Result<FatVolume> read = ReadBytesAsImage(cut);
    ASSERT_EQ(read.message(), "");
    EXPECT_EQ(read->entries.size(), 1u);
    // Free units are counted from the FAT, so the sectors cut off the image still count as free.
    EXPECT_EQ(read->free_units, 2847u - 4u);

    // Bad-unit marks are not free; a unit that points to itself is never followed.
    std::string marked = base();
    const auto put12 = [&marked](std::size_t unit, unsigned value) {
        // Two 12-bit entries share three bytes, and an entry starts at one and a half times its
        // number: 2000 at byte 3000 of the FAT, 2001 at 3001.
        const std::size_t at = 512 + unit * 3 / 2;
        unsigned pair = static_cast<unsigned char>(marked[at]) |
                        static_cast<unsigned char>(marked[at + 1]) << 8;
        // An odd entry takes the upper 12 bits of the pair and an even one the lower 12; the four
        // bits left belong to the neighbour and are kept. Marking 2000 and 2001 with 0xFF7 gives
        // the bytes F7 7F FF.
        pair = unit % 2 != 0 ? (pair & 0x000F) | value << 4 : (pair & 0xF000) | value;
        marked[at] = static_cast<char>(pair & 0xFF);
        marked[at + 1] = static_cast<char>(pair >> 8);
    };
    put12(2000, 0xFF7);
    put12(2001, 0xFF7);
    put12(2002, 2002);
    read = ReadBytesAsImage(marked);
    ASSERT_EQ(read.message(), "");
    // Four units belong to the file and three were marked above, which leaves 2840. Unit 2002
    // belongs to no file, so its loop matters only as a value other than zero.
    EXPECT_EQ(read->free_units, 2847u - 4u - 3u);
}

TEST_F(HostileImages, GarbageAfterTheEndMarkerIsNotListed) {
    std::string bytes = base();
    const std::size_t root = 9728;
    // Entry 2 is the end; entry 3 holds a name that must not appear.
    bytes.replace(root + 64, 32, std::string(32, '\0'));
    // Names are stored as eight and three characters padded with blanks and without the dot. The
    // replacement has the length of what it replaces, so nothing behind it moves.
    bytes.replace(root + 96, 11, "LATER   TXT");
    const Result<FatVolume> read = ReadBytesAsImage(bytes);
    ASSERT_EQ(read.message(), "");
    ASSERT_EQ(read->entries.size(), 1u);
    EXPECT_EQ(read->entries[0].name, "FILE.TXT");
}

}  // namespace
}  // namespace tvl::fat
