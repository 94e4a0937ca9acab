// The directory stage on real sources: image files, the things that are not diskettes and
// must be refused before anything is read from them, mount points, and the work files left
// in a folder.
#include "directory/dir_stage.hpp"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/disk_images.hpp"

namespace tvl::directory {
namespace {

namespace fs = std::filesystem;
using tavello::testing::ScratchFolder;

// Each source is built in a scratch folder, or named outright for the device, and handed to
// ReadDiskette; both the kind of failure and the start of its message must match. The named pipe
// is there for more than its message: opening one for reading normally waits for a writer, so a
// stage that opened it before looking at its type could hang here and not merely fail.
TEST(DirStage, SourcesThatAreNoDisketteAreRefusedBeforeReading) {
    const ScratchFolder scratch;
    ASSERT_EQ(::mkfifo(scratch.File("pipe.img").c_str(), 0600), 0);
    // The two links name each other by relative targets, which are resolved from the links' own
    // folder. A link may be made before its target exists, so the order of these two calls is
    // free; following either one ends in the system's "too many levels" error.
    ASSERT_EQ(::symlink("loop2.img", scratch.File("loop1.img").c_str()), 0);
    ASSERT_EQ(::symlink("loop1.img", scratch.File("loop2.img").c_str()), 0);
    fs::create_directory(scratch.File("folder"));
    {
        // A 2 GB file with no data: only its first sectors are ever looked at.
        tavello::testing::WriteBytes(scratch.File("sparse.img"), "");
        // The LL keeps the shift out of int, whose largest value is one less than these 2147483648
        // bytes. Growing a file this way fills it with zeros, so the boot sector reads as zeros
        // and the expected answer is "not FAT", not a complaint about size.
        ASSERT_EQ(::truncate(scratch.File("sparse.img").c_str(), 2LL << 30), 0);
    }
    // Eight bytes of signature and 504 zeros make 512, one full sector, so the signature decides
    // the answer and not a file too short to hold a boot sector.
    tavello::testing::WriteBytes(scratch.File("disk.hfe"),
                                 std::string("HXCPICFE") + std::string(504, '\0'));
    const struct {
        const char* description;
        std::string source;
        FailureKind failure;
        // Only the start of the message, so a case may leave off details that follow, as the
        // sparse file's does after its open bracket.
        const char* error;
    } cases[] = {
        {"missing", scratch.File("none.img"), FailureKind::kMissing, "no such file or folder"},
        {"named pipe", scratch.File("pipe.img"), FailureKind::kNotADiskette,
         "a named pipe, not a diskette image or drive"},
        {"character device", "/dev/zero", FailureKind::kNotADiskette,
         "a character device, not a diskette image or a block device"},
        {"symlink loop", scratch.File("loop1.img"), FailureKind::kUnreadable,
         "cannot open: too many levels of symbolic links"},
        {"folder not mounted", scratch.File("folder"), FailureKind::kNotADiskette,
         "a folder that is not a mount point; its figures would be those of the disk it is on"},
        {"2 GB sparse file", scratch.File("sparse.img"), FailureKind::kNotFat,
         "not a FAT diskette image (no parameter block in the boot sector"},
        {"flux image", scratch.File("disk.hfe"), FailureKind::kOtherFormat,
         "an HxC floppy emulator (HFE) image, not a raw sector image of a diskette"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.description);
        const Result<image::DirListing> result = ReadDiskette({c.source, false});
        // A source that reads after all ends the whole test here, since the kind and message below
        // belong to a failure.
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.kind(), c.failure);
        // Position 0 means the message begins with the expected words; finding them further on
        // would not do.
        EXPECT_EQ(result.message().find(c.error), 0u) << result.message();
    }
}

TEST(DirStage, LargeFileWithADisketteAtItsStart) {
    const ScratchFolder scratch;
    const std::string image = scratch.File("big.img");
    tavello::testing::MakeDiskette(image, 1440, {{"ONE.TXT", 10}, {"TWO.TXT", 10}});
    // The image made above holds 1440 KB, 1474560 bytes. Extending it leaves those bytes as they
    // were, so the format and names must come from the boot sector and not from the file's length.
    ASSERT_EQ(::truncate(image.c_str(), 2LL << 30), 0);
    const Result<image::DirListing> result = ReadDiskette({image, false});
    ASSERT_TRUE(result.ok()) << result.message();
    EXPECT_EQ(result->names, (std::vector<std::string>{"ONE.TXT", "TWO.TXT"}));
    EXPECT_EQ(result->format, "FAT12 1.44M diskette");
}

// One image is read twice, with the flag off and on. Hidden or system, either alone, is enough to
// leave a name out; read-only and archive are not, which is why READ.ME stays in the short list.
TEST(DirStage, HiddenAndSystemFilesOnlyWhenAskedFor) {
    const ScratchFolder scratch;
    const std::string image = scratch.File("attr.img");
    tavello::testing::MakeDiskette(image, 720,
                                   {{"IO.SYS", 10, false, "+h +s"},
                                    {"COMMAND.COM", 10},
                                    {"MSDOS.SYS", 10, false, "+s"},
                                    {"HIDDEN.TXT", 10, false, "+h"},
                                    {"READ.ME", 10, false, "+r +a"}});
    const Result<image::DirListing> shown = ReadDiskette({image, false});
    ASSERT_TRUE(shown.ok()) << shown.message();
    EXPECT_EQ(shown->names, (std::vector<std::string>{"COMMAND.COM", "READ.ME"}));
    const Result<image::DirListing> all = ReadDiskette({image, true});
    ASSERT_TRUE(all.ok()) << all.message();
    // The full list is held against the one mtools gives for the same image, in the same order.
    EXPECT_EQ(all->names, tavello::testing::Mtools(image).names);
    // The count guards against both lists being short in the same way.
    EXPECT_EQ(all->names.size(), 5u);
}

TEST(DirStage, MorethanTavelloTakesIsWrittenWithAWarning) {
    const ScratchFolder scratch;
    const std::string image = scratch.File("many.img");
    // The usual 1.44M diskette has 224 root entries, too few for 320 files, so the image is made
    // with 512. The size 1440 is in blocks of 1024 bytes.
    ASSERT_EQ(tavello::testing::RunShell("mkfs.fat --invariant -C -r 512 " +
                                         tavello::testing::Quote(image) + " 1440 >/dev/null")
                  .status,
              0);
    std::vector<tavello::testing::DisketteFile> files;
    // One byte each keeps every file to a single allocation unit, so the root directory is what
    // has to be large and not the data area.
    for (int i = 0; i < 320; ++i) files.emplace_back("M" + std::to_string(i) + ".TXT", 1);
    tavello::testing::PutFiles(image, files);
    const Result<image::DirListing> result = ReadDiskette({image, false});
    ASSERT_TRUE(result.ok()) << result.message();
    // The limit of 300 brings a warning only: the list is not cut, and the read still succeeds.
    EXPECT_EQ(result->names.size(), 320u);
    ASSERT_EQ(result->warnings.size(), 1u);
    EXPECT_EQ(result->warnings[0],
              "320 names, more than the 300 tavello takes; all are written, and tavello will "
              "stop with error 9");
}

// A mount point's names come from the folder and its figures from the file system.
TEST(DirStage, MountPointFiguresFromTheFileSystem) {
    for (const std::string mount : {"/", "/dev/shm"}) {
        SCOPED_TRACE(mount);
        struct statvfs vfs {};
        // A path that is not there on this machine is passed over, and the loop goes on to the
        // next.
        if (::statvfs(mount.c_str(), &vfs) != 0) continue;
        const Result<image::DirListing> result = ReadDiskette({mount, false});
        ASSERT_TRUE(result.ok()) << result.message();
        const image::DiskStats& s = result->stats;
        // f_blocks is counted in units of f_frsize, not of f_bsize, which is the preferred
        // transfer size. Comparing with the wrong one would give a wrong disk size wherever the
        // two differ.
        EXPECT_EQ(s.UnitBytes(), vfs.f_frsize);
        EXPECT_EQ(s.total_units, vfs.f_blocks);
        // Free blocks move while the machine runs; they are near what statvfs said.
        EXPECT_NEAR(static_cast<double>(s.free_units), static_cast<double>(vfs.f_bfree),
                    static_cast<double>(vfs.f_blocks) / 100.0);
        // A unit must be a whole number of sectors, because the figures are given as sectors per
        // unit and bytes per sector.
        EXPECT_EQ(s.UnitBytes() % s.bytes_per_sector, 0u);
        EXPECT_NE(result->format.find("mounted file system"), std::string::npos);
    }
    const Result<image::DirListing> root = ReadDiskette({"/", false});
    ASSERT_TRUE(root.ok());
    // The order of a folder's names is not fixed, so the name is searched for and not expected at
    // a place.
    EXPECT_NE(std::find(root->names.begin(), root->names.end(), "usr"), root->names.end());
}

// A name of a mounted folder that the PC character set cannot spell is written with '_' and
// warned of (on a file system of its own, mounted where this user may).
TEST(DirStage, AMountedNameThePcSetCannotSpellIsWarnedOf) {
    const ScratchFolder scratch;
    const std::string mount = scratch.File("mnt");
    fs::create_directories(mount);
    // Mounting needs a privilege that most users lack, so a refusal skips the test. The skip
    // returns before the guard below exists, and nothing is unmounted that was never mounted.
    if (::mount("tmpfs", mount.c_str(), "tmpfs", 0, "size=1m") != 0)
        GTEST_SKIP() << "no file system can be mounted here";
    // Objects are destroyed in reverse order, so this guard, declared after the scratch folder,
    // unmounts before that folder is destroyed. It also runs when a failed ASSERT returns early.
    struct Unmount {
        std::string path;
        ~Unmount() { ::umount(path.c_str()); }
    } unmount{mount};
    // The three bytes E2 82 AC are one character, the euro sign, and become one '_' and not three:
    // the replacement goes by character, giving _uro.
    tavello::testing::WriteBytes(mount +
                                     "/\xE2\x82\xAC"
                                     "uro",
                                 "x");
    // The accented letter is two bytes in UTF-8 but has a place of its own in the PC set, 0x82. It
    // is converted without a warning, so the count below stays at one.
    tavello::testing::WriteBytes(mount + "/caf\xC3\xA9", "x");
    const Result<image::DirListing> read = ReadDiskette({mount, false});
    ASSERT_TRUE(read.ok()) << read.message();
    ASSERT_EQ(read->warnings.size(), 1u);
    EXPECT_EQ(read->warnings[0],
              "the name \"\xE2\x82\xAC"
              "uro\" holds characters the PC character set lacks; "
              "written as _uro");
    EXPECT_NE(std::find(read->names.begin(), read->names.end(), "caf\x82"), read->names.end());
}

TEST(DirStage, WorkFilesReplaceTheOldOnesWhole) {
    const ScratchFolder scratch;
    // One old file has a lower-case name. On a file system that tells case apart it would
    // otherwise remain beside the new TEMPLIB.ZQW, so the stage has to match old names without
    // regard to case.
    tavello::testing::WriteBytes(scratch.File("templib.zqw"), "OLD.TXT\r\nEND\r\n\x1A");
    tavello::testing::WriteBytes(scratch.File("TEMPSTAT.ZQW"), "9,9,9,9\r\n\x1A");
    image::DirListing listing;
    listing.names = {"NEW.TXT"};
    listing.stats = {1, 512, 2000, 2847};
    const Status written = WriteWorkFilesToFolder(scratch.path(), "B:", listing);
    ASSERT_TRUE(written.ok()) << written.message();
    EXPECT_EQ(scratch.Entries(),
              (std::vector<std::string>{"DISKLTR.ZQW", "TEMPLIB.ZQW", "TEMPSTAT.ZQW"}));
    // Seven characters, a line end, the five of <END>, a line end and the end-of-file byte make
    // 17; what may follow in the file is not compared.
    EXPECT_EQ(tavello::testing::ReadBytes(scratch.File("TEMPLIB.ZQW")).substr(0, 17),
              "NEW.TXT\r\n<END>\r\n\x1A");
    EXPECT_EQ(tavello::testing::ReadBytes(scratch.File("TEMPSTAT.ZQW")).substr(0, 15),
              "1,512,2000,2847");
    EXPECT_EQ(tavello::testing::ReadBytes(scratch.File("DISKLTR.ZQW")).substr(0, 5), "B:\r\n\x1A");
}

TEST(DirStage, AFailedWriteLeavesNoNameListOfAnotherDiskette) {
    const ScratchFolder scratch;
    tavello::testing::WriteBytes(scratch.File("TEMPLIB.ZQW"), "OLD.TXT\r\nEND\r\n\x1A");
    // A folder cannot be overwritten as a file can, so this makes the write fail whatever rights
    // the user has.
    fs::create_directory(scratch.File("TEMPSTAT.ZQW"));  // stands in the way
    image::DirListing listing;
    listing.names = {"NEW.TXT"};
    listing.stats = {1, 512, 2000, 2847};
    const Status written = WriteWorkFilesToFolder(scratch.path(), "A:", listing);
    EXPECT_EQ(
        written.message(),
        scratch.path() + "/TEMPSTAT.ZQW: cannot write it: a folder of that name is in the way");
    // The old names are gone, and nothing of the new set was written before the refusal.
    EXPECT_FALSE(fs::exists(scratch.File("TEMPLIB.ZQW")));
    // DISKLTR.ZQW is absent too, so the obstacle must be found before the first file is written.
    EXPECT_EQ(scratch.Entries(), (std::vector<std::string>{"TEMPSTAT.ZQW"}));

    const Status nowhere = WriteWorkFilesToFolder(scratch.File("none"), "A:", listing);
    EXPECT_EQ(nowhere.message(), scratch.File("none") + ": no such folder");
}

TEST(DirStage, SummaryAndDrive) {
    image::DirListing listing;
    listing.format = "FAT12 360K diskette";
    listing.volume_label = "GAMES";
    listing.names = {"A.COM"};
    // Sectors per unit, bytes per sector, free units and total units: 2 * 512 * 175 gives 179200
    // free bytes and 2 * 512 * 354 gives 362496 in all.
    listing.stats = {2, 512, 175, 354};
    EXPECT_EQ(SummaryLine("games.img", listing),
              "games.img: FAT12 360K diskette \"GAMES\", 1 name, 179200 of 362496 bytes free");
    // Without a label the quotes and the blank before them go as well, and a second name turns
    // "name" into "names".
    listing.volume_label.clear();
    listing.names.push_back("B.COM");
    EXPECT_EQ(SummaryLine("x", listing),
              "x: FAT12 360K diskette, 2 names, 179200 of 362496 bytes free");

    const struct {
        const char* text;
        const char* drive;
    } drives[] = {{"A:", "A:"}, {"b", "B:"}, {"c:", "C:"}, {"", ""},
                  {"AB", ""},   {"1:", ""},  {"A:\\", ""}};
    // A single letter, with or without its colon, comes back in upper case with one. Anything else
    // gives an empty text, including a digit, two letters or a drive followed by a backslash.
    for (const auto& d : drives) EXPECT_EQ(NormalizeDrive(d.text), d.drive) << d.text;
}

}  // namespace
}  // namespace tvl::directory
