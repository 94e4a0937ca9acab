// Diskette images as collections hold them, through the real tvl: inside archives made by the
// field's tools (zip, 7z, tar, gzip, xz, bzip2, zstd), as ImageDisk, TeleDisk and CopyQM files
// made by dsktrans, each listing checked against mdir on the raw original; and the hostile
// archives and containers a collection may hold.
#include "image/image_source.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/disk_images.hpp"
#include "support/sector_dumps.hpp"
#include "support/shell_in_folder.hpp"
#include "support/tar_bytes.hpp"
#include "support/text.hpp"

namespace {

namespace fs = std::filesystem;
using namespace tavello::testing;

// The names of TEMPLIB.ZQW, closing item dropped.
std::vector<std::string> ListedNames(const std::string& file) {
    std::vector<std::string> names;
    const std::string text = ReadBytes(file);
    for (std::size_t at = 0; at < text.size();) {
        const auto end = text.find("\r\n", at);
        if (end == std::string::npos) break;
        names.push_back(text.substr(at, end - at));
        at = end + 2;
    }
    if (!names.empty()) names.pop_back();
    return names;
}

// A diskette of `kilobytes` holding a file of random bytes (so that no archive can shrink it
// away and a cut archive is cut inside the image), a hidden file and a label.
void MakeFullDiskette(const ScratchFolder& scratch, const std::string& name, int kilobytes) {
    tavello::testing::MakeDiskette(scratch.File(name), kilobytes,
                                   {{"README.TXT", 300}, {"IO.SYS", 100, false, "+h +s"}},
                                   "COLLECT");
    Shell(scratch, "head -c " + std::to_string(kilobytes * 1024 / 3) +
                       " /dev/urandom > noise.bin && mcopy -i " + Quote(name) +
                       " noise.bin ::NOISE.BIN && rm noise.bin");
}

struct Made {
    const char* description;
    const char* command;  // makes `source` from DISK.IMA in the scratch folder
    const char* source;   // what tvl dir is given
    const char* origin;   // what its summary says between brackets
};

TEST(ImageSource, ArchivesAndContainersListAsMdirListsTheRawImage) {
    const Made cases[] = {
        {"zip", "zip -q disk.zip DISK.IMA", "disk.zip", "(DISK.IMA in zip)"},
        {"zip member", "zip -q set.zip DISK.IMA", "set.zip/DISK.IMA", "(DISK.IMA in zip)"},
        {"7z", "7z a -bd -bso0 disk.7z DISK.IMA", "disk.7z", "(DISK.IMA in 7z)"},
        {"tar", "tar cf disk.tar DISK.IMA", "disk.tar", "(DISK.IMA in tar)"},
        {"tar.gz", "tar czf disk.tgz DISK.IMA", "disk.tgz", "(DISK.IMA in tar.gz)"},
        {"tar.xz", "tar cJf disk.txz DISK.IMA", "disk.txz", "(DISK.IMA in tar.xz)"},
        {"tar.bz2", "tar cjf disk.tbz DISK.IMA", "disk.tbz", "(DISK.IMA in tar.bz2)"},
        {"tar.zst", "tar --zstd -cf disk.tzst DISK.IMA", "disk.tzst", "(DISK.IMA in tar.zst)"},
        {"gz", "gzip -c DISK.IMA > disk.img.gz", "disk.img.gz", "(gz)"},
        {"xz", "xz -c DISK.IMA > disk.img.xz", "disk.img.xz", "(xz)"},
        {"bz2", "bzip2 -c DISK.IMA > disk.img.bz2", "disk.img.bz2", "(bz2)"},
        {"zst", "zstd -q -c DISK.IMA > disk.img.zst", "disk.img.zst", "(zst)"},
        {"rar", "python3 " TAVELLO_SOURCE_DIR "/tests/support/rar_store.py disk.rar DISK.IMA",
         "disk.rar", "(DISK.IMA in rar)"},
        {"ImageDisk", "dsktrans -otype imd DISK.IMA disk.imd", "disk.imd", "(ImageDisk)"},
        {"TeleDisk", "dsktrans -otype tele DISK.IMA disk.td0", "disk.td0", "(TeleDisk)"},
        {"CopyQM", "dsktrans -otype copyqm DISK.IMA disk.cqm", "disk.cqm", "(CopyQM)"},
        {"ImageDisk in zip",
         "dsktrans -otype imd DISK.IMA disk.imd && zip -q imd.zip disk.imd && rm disk.imd",
         "imd.zip", "(disk.imd, ImageDisk in zip)"},
        // Content decides, not the name: an image named as a text file is still read.
        {"image named .txt", "cp DISK.IMA notes.txt && zip -q named.zip notes.txt", "named.zip",
         "(notes.txt in zip)"},
    };
    for (const int kilobytes : {160, 180, 320, 360, 720, 1200, 1440, 2880}) {
        const ScratchFolder scratch;
        MakeFullDiskette(scratch, "DISK.IMA", kilobytes);
        const tavello::testing::MtoolsView mtools =
            tavello::testing::Mtools(scratch.File("DISK.IMA"));
        for (const Made& c : cases) {
            SCOPED_TRACE(std::string(c.description) + ", " + std::to_string(kilobytes) + "K");
            Shell(scratch, "(" + std::string(c.command) + ") >/dev/null 2>&1");
            const ShellResult run = In(scratch, Tvl(std::string("dir --hidden ") + c.source));
            ASSERT_EQ(run.status, 0) << run.err;
            EXPECT_EQ(run.err, "");
            EXPECT_NE(run.out.find(std::string("\"COLLECT\" ") + c.origin + ", 3 names, " +
                                   std::to_string(mtools.bytes_free) + " of "),
                      std::string::npos)
                << run.out;
            EXPECT_EQ(ListedNames(scratch.File("TEMPLIB.ZQW")), mtools.names);
        }
    }
}

// A DOS 1.x diskette has no parameter block to take the geometry from: the media byte at the
// start of the FAT gives it, for the container as for the raw image.
TEST(ImageSource, DosOneDisketteInAnImageDiskFile) {
    for (const int kilobytes : {160, 320, 360}) {
        SCOPED_TRACE(kilobytes);
        const ScratchFolder scratch;
        tavello::testing::MakeDiskette(scratch.File("OLD.IMG"), kilobytes,
                                       {{"COMMAND.COM", 4959}, {"BASIC.COM", 11008}});
        const tavello::testing::MtoolsView mtools =
            tavello::testing::Mtools(scratch.File("OLD.IMG"));
        const std::string k = std::to_string(kilobytes);
        Shell(scratch,
              "printf '\\0%.0s' $(seq 1 51) | dd of=OLD.IMG bs=1 seek=11 conv=notrunc "
              "2>/dev/null && (dsktrans -itype raw -format ibm" +
                  k + " -otype imd OLD.IMG old.imd) >/dev/null 2>&1");
        const ShellResult run = In(scratch, Tvl("dir old.imd"));
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, "old.imd: FAT12 " + k +
                               "K diskette without a parameter block (DOS 1.x) (ImageDisk), 2 "
                               "names, " +
                               std::to_string(mtools.bytes_free) + " of " +
                               std::to_string(mtools.TotalUnits() * mtools.UnitBytes()) +
                               " bytes free\n");
        EXPECT_EQ(ListedNames(scratch.File("TEMPLIB.ZQW")), mtools.names);
    }
}

TEST(ImageSource, ArchivesOfSeveralImagesAndMembersThatAreNone) {
    const ScratchFolder scratch;
    MakeFullDiskette(scratch, "ONE.IMA", 360);
    MakeFullDiskette(scratch, "TWO.IMA", 720);
    Shell(scratch,
          "echo hello > readme.nfo && zip -q two.zip readme.nfo ONE.IMA TWO.IMA && zip -q "
          "inner.zip two.zip && zip -q text.zip readme.nfo && gzip -c readme.nfo > notes.gz && "
          "printf 'PK\\005\\006%018d' 0 | tr 0 '\\000' > empty.zip && 7z a -bd -bso0 two.7z "
          "ONE.IMA TWO.IMA && 7z a -bd -bso0 text.7z readme.nfo");
    const struct {
        const char* description;
        const char* source;
        int status;
        const char* said;  // on standard output (status 0) or error
    } cases[] = {
        {"several images", "two.zip", 1,
         "two.zip: a zip archive holding 2 diskette images (ONE.IMA, TWO.IMA); name one as "
         "two.zip/ONE.IMA"},
        {"one of them named", "two.zip/TWO.IMA", 0,
         "FAT12 720K diskette \"COLLECT\" (TWO.IMA in zip)"},
        {"a text member", "two.zip/readme.nfo", 1,
         "two.zip/readme.nfo: not a diskette image (no FAT boot sector)"},
        {"no such member", "two.zip/THREE.IMA", 1,
         "two.zip/THREE.IMA: the archive holds no member THREE.IMA"},
        {"several images in a 7z", "two.7z", 1,
         "two.7z: a 7z archive holding 2 diskette images (ONE.IMA, TWO.IMA); name one as "
         "two.7z/ONE.IMA"},
        {"only text", "text.zip", 1, "text.zip: a zip archive holding no diskette image"},
        {"only text in a 7z", "text.7z", 1, "text.7z: a 7z archive holding no diskette image"},
        {"an empty zip", "empty.zip", 1, "empty.zip: a zip archive holding no diskette image"},
        {"compressed text", "notes.gz", 1,
         "notes.gz: compressed with gz, and not a diskette image (no FAT boot sector)"},
        {"an archive inside an archive", "inner.zip/two.zip", 1,
         "inner.zip/two.zip: not a diskette image (a ZIP archive inside the archive (archives are "
         "read one level deep))"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.description);
        const ShellResult run = In(scratch, Tvl(std::string("dir ") + c.source));
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_NE((c.status == 0 ? run.out : run.err).find(c.said), std::string::npos)
            << run.out << run.err;
    }
}

TEST(ImageSource, HostileArchivesAndContainersAreRefusedWithTheirReason) {
    const ScratchFolder scratch;
    MakeFullDiskette(scratch, "DISK.IMA", 1440);
    MakeFullDiskette(scratch, "SMALL.IMA", 360);
    Shell(scratch,
          "zip -q disk.zip DISK.IMA && 7z a -bd -bso0 disk.7z DISK.IMA && gzip -c DISK.IMA > "
          "disk.gz && xz -c DISK.IMA > disk.xz && dsktrans -otype imd SMALL.IMA small.imd && "
          "dsktrans -otype tele SMALL.IMA small.td0 && dsktrans -otype copyqm SMALL.IMA small.cqm "
          ">/dev/null 2>&1");
    Shell(scratch,
          "for f in disk.zip disk.7z disk.gz disk.xz; do head -c 400000 $f > cut-$f; done && "
          "head -c 3000 small.imd > cut.imd && head -c 3000 small.td0 > cut.td0 && "
          "head -c 300 small.cqm > cut.cqm && python3 " TAVELLO_SOURCE_DIR
          "/tests/support/rar_store.py disk.rar DISK.IMA && head -c 400000 disk.rar > cut-disk.rar "
          "&& (printf 'td\\0\\0\\0'; head -c 2000 /dev/urandom) > packed.td0");
    // Bombs: a diskette, then 64 MiB of zeros that compress to 64 KiB; in a zip, whose
    // header declares the size, and as a bare gzip stream, which declares none.
    Shell(scratch,
          "(cat DISK.IMA; head -c 67108864 /dev/zero) > big && zip -q bomb.zip big && "
          "gzip -1 -c big > bomb.gz && rm big");
    Shell(scratch,
          "zip -q -P secret locked.zip DISK.IMA && 7z a -bd -bso0 -tzip -mm=Deflate64 d64.zip "
          "DISK.IMA");
    const struct {
        const char* description;
        const char* source;
        const char* error;
    } cases[] = {
        {"cut zip", "cut-disk.zip",
         "cut-disk.zip: the archive cannot be read to its end after DISK.IMA: "},
        {"cut 7z", "cut-disk.7z", "cut-disk.7z: the archive cannot be read to its end"},
        {"cut gz", "cut-disk.gz", "cut-disk.gz: cannot be read: truncated gzip input"},
        {"cut xz", "cut-disk.xz", "cut-disk.xz: cannot be read: "},
        {"cut rar", "cut-disk.rar",
         "cut-disk.rar: the archive cannot be read to its end after DISK.IMA: "},
        {"cut ImageDisk", "cut.imd", "cut.imd: not a readable ImageDisk image"},
        {"damaged compressed TeleDisk", "packed.td0", "packed.td0: not a readable TeleDisk image"},
        {"cut TeleDisk", "cut.td0", "cut.td0: not a readable TeleDisk image"},
        // The decoding library crashes on this one; the child's crash is this image's failure.
        {"cut CopyQM", "cut.cqm", "cut.cqm: not a readable CopyQM image"},
        {"zip bomb", "bomb.zip",
         "bomb.zip: big: it declares 68583424 bytes, far more than its volume of 1474560"},
        {"gzip bomb", "bomb.gz", "bomb.gz: it inflates past 8 MiB, more than any diskette"},
        {"encrypted", "locked.zip",
         "locked.zip: DISK.IMA: encrypted; tvl reads no encrypted member"},
        {"Deflate64", "d64.zip",
         "d64.zip: DISK.IMA: cannot be read: Unsupported ZIP compression method"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.description);
        const ShellResult run = In(scratch, "timeout 60 " + Tvl(std::string("dir ") + c.source));
        EXPECT_EQ(run.status, 1) << run.out;
        EXPECT_EQ(run.err.find(std::string("tvl dir: ") + c.error), 0u) << run.err;
        EXPECT_EQ(run.err.find("core dumped"), std::string::npos);
    }
    EXPECT_FALSE(fs::exists(scratch.File("core")));
}

TEST(ImageSource, MemberNamesNeverReachTheFileSystem) {
    const ScratchFolder scratch;
    MakeFullDiskette(scratch, "DISK.IMA", 720);
    fs::create_directory(scratch.File("inside"));
    // Names a careless reader would write outside its folder, and a link out of it.
    Shell(scratch,
          "python3 -c \"import zipfile; z = zipfile.ZipFile('names.zip', 'w'); d = "
          "open('DISK.IMA', 'rb').read(); z.writestr('../escape.img', d); "
          "z.writestr('/abs/root.img', b'text'); z.close()\" && ln -s /etc/passwd link && "
          "tar cf link.tar link DISK.IMA");
    fs::create_directory(scratch.File("work"));
    const ShellResult up =
        In(scratch, "cd inside && " + Tvl("dir ../names.zip/../escape.img -C ../work"));
    EXPECT_EQ(up.status, 0) << up.err;
    EXPECT_NE(up.out.find("(../escape.img in zip)"), std::string::npos) << up.out;
    const ShellResult root = In(scratch, Tvl("dir names.zip//abs/root.img -C work"));
    EXPECT_EQ(root.status, 1);
    EXPECT_NE(root.err.find("not a diskette image"), std::string::npos) << root.err;
    // The link is no file member: the archive alone means the one image beside it.
    const ShellResult linked = In(scratch, Tvl("dir link.tar -C work"));
    EXPECT_EQ(linked.status, 0) << linked.err;
    EXPECT_NE(linked.out.find("(DISK.IMA in tar)"), std::string::npos) << linked.out;
    EXPECT_FALSE(fs::exists(scratch.File("escape.img")));
    EXPECT_FALSE(fs::exists("/abs"));
    for (const auto& entry : fs::directory_iterator(scratch.File("inside")))
        ADD_FAILURE() << "written: " << entry.path();
}

TEST(ImageSource, AnArchiveOfTenThousandSmallMembersHoldingOneImage) {
    const ScratchFolder scratch;
    MakeFullDiskette(scratch, "DISK.IMA", 360);
    Shell(scratch,
          "python3 -c \"import zipfile; z = zipfile.ZipFile('many.zip', 'w'); "
          "[z.writestr('notes/%05d.txt' % i, 'note %d' % i) for i in range(10000)]; "
          "z.write('DISK.IMA', 'disks/DISK.IMA'); z.close()\"");
    const ShellResult run = In(scratch, Tvl("dir many.zip"));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("(disks/DISK.IMA in zip)"), std::string::npos) << run.out;
}

// An archive of more members than any collection holds is read up to the bound and no
// further, saying so with status 1; one member fewer is read whole.
TEST(ImageSource, MembersPastTheHundredThousandthAreNotRead) {
    const ScratchFolder scratch;
    MakeFullDiskette(scratch, "DISK.IMA", 360);
    const std::string image = TarMember("DISK.IMA", 360 * 1024, scratch.Read("DISK.IMA"));
    std::string notes;
    notes.reserve(100'000 * 512);
    for (int i = 1; i < 100'000; ++i) notes += TarMember("n" + std::to_string(i), 0);
    // Piped to gzip piece by piece: the tar itself is never held or written whole.
    const auto gzipped = [&](const std::string& archive,
                             const std::vector<std::string_view>& pieces) {
        FILE* gzip = ::popen(("gzip -1 > " + Quote(scratch.File(archive))).c_str(), "w");
        ASSERT_NE(gzip, nullptr);
        for (const std::string_view piece : pieces)
            std::fwrite(piece.data(), 1, piece.size(), gzip);
        ASSERT_EQ(::pclose(gzip), 0);
    };
    const std::string last = TarMember("last", 0);
    const std::string end = TarEnd();
    gzipped("edge.tar.gz", {image, notes, end});
    gzipped("over.tar.gz", {image, notes, last, end});
    fs::create_directory(scratch.File("work"));
    const std::string bound = "it holds more than 100000 members";
    const struct {
        const char* command;
        int status;
        const char* said;  // on standard error
    } cases[] = {
        {"dir edge.tar.gz -C work", 0, ""},
        {"dir over.tar.gz -C work", 1, "over.tar.gz: the archive cannot be read to its end"},
        {"catalog edge.tar.gz -o edge.csv", 0, "1 diskette image (1 archive among them)"},
        {"catalog over.tar.gz -o over.csv", 1, "over.tar.gz: the archive cannot be read"},
        {"batch over.tar.gz -o work/labels.pdf", 1, "over.tar.gz: the archive cannot be read"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        const ShellResult run = In(scratch, Tvl(c.command));
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find(bound) != std::string::npos, c.status != 0) << run.err;
    }
    // The image before the bound is catalogued all the same.
    EXPECT_NE(scratch.Read("over.csv").find("over.tar.gz/DISK.IMA,COLLECT,n"), std::string::npos)
        << scratch.Read("over.csv");
    EXPECT_TRUE(scratch.Has("work/labels.pdf"));
}

// A member that declares more than any collection holds refuses the rest of an archive that
// would be decompressed to pass over it, before a byte of it is decompressed.
TEST(ImageSource, AMemberDeclaringMoreThanAnyCollectionRefusesTheRest) {
    const ScratchFolder scratch;
    MakeFullDiskette(scratch, "DISK.IMA", 360);
    const std::uint64_t declared = std::uint64_t{9} << 30;
    scratch.Put("bomb.tar", TarMember("big.bin", declared, std::string(64 * 1024, '\0')) +
                                TarMember("DISK.IMA", 360 * 1024, scratch.Read("DISK.IMA")) +
                                TarEnd());
    Shell(scratch, "bzip2 bomb.tar && mkdir work");
    const std::string refused = "big.bin declares " + std::to_string(declared) +
                                " bytes, more than any diskette collection holds; the archive "
                                "is not read past it";
    for (const char* command : {"dir bomb.tar.bz2 -C work", "dir bomb.tar.bz2/DISK.IMA -C work",
                                "catalog bomb.tar.bz2 -o bomb.csv"}) {
        SCOPED_TRACE(command);
        const ShellResult run = In(scratch, Tvl(command));
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find(refused), std::string::npos) << run.err;
    }
}

// One byte changed anywhere in a compressed image or archive: tvl takes the image as whole
// exactly when gzip -t or bzip2 -t does, and never reports a damaged one "ok".
TEST(ImageSource, ADamagedCompressedImageIsNeverTakenForWhole) {
    const ScratchFolder scratch;
    MakeFullDiskette(scratch, "DISK.IMA", 360);
    Shell(scratch,
          "gzip -k DISK.IMA && tar czf disk.tar.gz DISK.IMA && tar cjf disk.tar.bz2 DISK.IMA && "
          "head -c 200000 DISK.IMA | gzip > two.img.gz && tail -c +200001 DISK.IMA | gzip >> "
          "two.img.gz && mkdir work");
    const struct {
        const char* file;
        const char* test;  // the compressor's own check
    } files[] = {{"DISK.IMA.gz", "gzip -t"},
                 {"disk.tar.gz", "gzip -t"},
                 {"disk.tar.bz2", "bzip2 -t"},
                 {"two.img.gz", "gzip -t"}};
    // Where the byte is changed, counted from the start (>= 0) or from the end (< 0).
    const struct {
        const char* description;
        long long at;
    } places[] = {
        {"unchanged", 0},           {"the header's time", 5},
        {"early in the data", 200}, {"a third in", -70'000},
        {"half way", -50'000},      {"near the end", -3000},
        {"the last block", -300},   {"the last bytes", -40},
        {"the trailer's CRC", -7},  {"the trailer's length", -2},
    };
    const std::string sha1 = FirstWord(In(scratch, "sha1sum DISK.IMA").out);
    for (const auto& f : files) {
        const std::string original = scratch.Read(f.file);
        for (const auto& p : places) {
            SCOPED_TRACE(std::string(f.file) + ", " + p.description);
            std::string bytes = original;
            if (p.at != 0) {
                const auto at = static_cast<std::size_t>(
                    p.at > 0 ? p.at : static_cast<long long>(bytes.size()) + p.at);
                bytes[at] = static_cast<char>(bytes[at] ^ 0x10);
            }
            scratch.Put("bad", bytes);
            const bool whole = In(scratch, std::string(f.test) + " < bad").status == 0;
            scratch.Put(std::string("bad-") + f.file, bytes);
            const ShellResult run = In(scratch, Tvl(std::string("dir bad-") + f.file + " -C work"));
            EXPECT_EQ(run.status == 0, whole) << run.err;
            scratch.Put("c.csv", std::string("image,name\nbad-") + f.file + ",X\n");
            In(scratch, Tvl("batch c.csv -o work/l.pdf --report r.csv"));
            const std::string report = scratch.Read("r.csv");
            EXPECT_EQ(report.find(",ok,") != std::string::npos, whole) << report;
            EXPECT_EQ(report.find(sha1) != std::string::npos, whole) << report;
        }
    }
}

// Members of a 7z whose size is a multiple of 64 KiB, as every diskette's is, are passed over
// to read a later one by its name.
TEST(ImageSource, ALaterMemberOfASolid7zIsReadByName) {
    const ScratchFolder scratch;
    MakeFullDiskette(scratch, "A320.IMG", 320);
    MakeFullDiskette(scratch, "B2880.IMG", 2880);
    MakeFullDiskette(scratch, "C360.IMG", 360);
    Shell(scratch,
          "7z a -bd -bso0 pair.7z A320.IMG C360.IMG && 7z a -bd -bso0 three.7z A320.IMG "
          "B2880.IMG C360.IMG && mkdir work");
    for (const char* source : {"pair.7z/C360.IMG", "three.7z/B2880.IMG", "three.7z/C360.IMG"}) {
        SCOPED_TRACE(source);
        const ShellResult run = In(scratch, Tvl(std::string("dir ") + source + " -C work"));
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.out.find("\"COLLECT\""), std::string::npos) << run.out;
    }
}

// A member whose name is not ASCII keeps it in every archive, whether the archive stores the
// bytes (tar) or Unicode (7z, a zip with its UTF-8 flag): shown, and found when named.
TEST(ImageSource, AMemberNamedInUnicodeKeepsItsName) {
    const ScratchFolder scratch;
    MakeFullDiskette(scratch, "\xC3\x89t\xC3\xA9 disk.img", 720);
    Shell(scratch,
          "7z a -bd -bso0 names.7z '\xC3\x89t\xC3\xA9 disk.img' && tar --format=pax -cf "
          "names.tar '\xC3\x89t\xC3\xA9 disk.img' && python3 -c \"import zipfile; z = "
          "zipfile.ZipFile('names.zip', 'w'); z.write('\xC3\x89t\xC3\xA9 disk.img'); "
          "z.close()\" && mkdir work");
    for (const char* archive : {"names.7z", "names.zip", "names.tar"}) {
        SCOPED_TRACE(archive);
        const std::string kind = fs::path(archive).extension().string().substr(1);
        const ShellResult alone = In(scratch, Tvl(std::string("dir ") + archive + " -C work"));
        EXPECT_EQ(alone.status, 0) << alone.err;
        EXPECT_NE(alone.out.find("(\xC3\x89t\xC3\xA9 disk.img in " + kind + ")"), std::string::npos)
            << alone.out;
        const ShellResult named = In(
            scratch, Tvl(std::string("dir '") + archive + "/\xC3\x89t\xC3\xA9 disk.img' -C work"));
        EXPECT_EQ(named.status, 0) << named.err;
    }
}

// A raw image is read without the libraries that only other sources or other commands use:
// the archive library, the sector decoder's, the checksums' and the modules holding them. An
// archive loads the first and the checksums (its members are summed as they pass), which shows
// that the check sees a loaded library.
TEST(ImageSource, ARawImageLoadsOnlyTheLibrariesItUses) {
    const ScratchFolder scratch;
    MakeFullDiskette(scratch, "DISK.IMA", 720);
    Shell(scratch, "zip -q disk.zip DISK.IMA");
    // LD_DEBUG=libs has the dynamic loader name every library it looks for or starts.
    const std::vector<std::string> lazy = {"libarchive", "tvl-archive.so", "libdsk",   "libnettle",
                                           "libz.so",    "tvl-sums.so",    "libexpat", "libcsv"};
    const struct {
        const char* what;
        const char* command;
        std::vector<std::string> loaded;
    } cases[] = {
        {"a raw image", "dir DISK.IMA -C work", {}},
        {"a zip archive",
         "dir disk.zip",
         {"libarchive", "tvl-archive.so", "libnettle", "libz.so", "tvl-sums.so"}},
    };
    fs::create_directory(scratch.File("work"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ShellResult run = In(scratch, "LD_DEBUG=libs " + Tvl(c.command));
        ASSERT_EQ(run.status, 0) << run.err;
        ASSERT_NE(run.err.find("libc.so"), std::string::npos) << run.err;
        for (const std::string& library : lazy) {
            const bool wanted =
                std::find(c.loaded.begin(), c.loaded.end(), library) != c.loaded.end();
            EXPECT_EQ(run.err.find(library) != std::string::npos, wanted) << library;
        }
    }
}

// Summed for a DAT, a container gives two sets of sums: the file as stored, and the raw
// diskette its sectors decode to, which are those of the raw image it was made from.
TEST(ImageSource, AContainerIsSummedAsStoredAndAsItsSectorImage) {
    const char* path = std::getenv("PATH");  // NOLINT(concurrency-mt-unsafe)
    const std::string with = std::string(TVL_DSK_FOLDER) + ":" + (path ? path : "");
    ::setenv("PATH", with.c_str(), 1);  // NOLINT(concurrency-mt-unsafe)
    const ScratchFolder scratch;
    MakeFullDiskette(scratch, "DISK.IMA", 360);
    Shell(scratch,
          "(dsktrans -otype imd DISK.IMA disk.imd && dsktrans -otype tele DISK.IMA disk.td0 && "
          "dsktrans -otype copyqm DISK.IMA disk.cqm) >/dev/null 2>&1");
    const auto sums_of = [&](const char* file) {
        const std::string bytes = scratch.Read(file);
        return tvl::image::SumsOf(
            {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
    };
    const tvl::image::ImageSums raw = sums_of("DISK.IMA");
    for (const char* file : {"disk.imd", "disk.td0", "disk.cqm"}) {
        SCOPED_TRACE(file);
        tvl::image::DirOptions options;
        options.source = scratch.File(file);
        options.checksums = true;
        const tvl::Result<tvl::image::DirListing> read =
            tvl::image::ReadImageFile(options.source, options);
        ASSERT_TRUE(read.ok()) << read.message();
        EXPECT_EQ(read->sums.sha1, sums_of(file).sha1);
        EXPECT_NE(read->sums.sha1, raw.sha1);
        EXPECT_EQ(read->sector_sums.bytes, raw.bytes);
        EXPECT_EQ(read->sector_sums.crc32, raw.crc32);
        EXPECT_EQ(read->sector_sums.md5, raw.md5);
        EXPECT_EQ(read->sector_sums.sha1, raw.sha1);
    }
    // A raw image is its own sector image: it has one set of sums.
    tvl::image::DirOptions options;
    options.source = scratch.File("DISK.IMA");
    options.checksums = true;
    const tvl::Result<tvl::image::DirListing> read =
        tvl::image::ReadImageFile(options.source, options);
    ASSERT_TRUE(read.ok()) << read.message();
    EXPECT_EQ(read->sums.sha1, raw.sha1);
    EXPECT_TRUE(read->sector_sums.empty());
}

// A diskette that holds no FAT volume (a booter) is read by its bytes alone when asked for
// any diskette: a raw image of a diskette's length, an ImageDisk file of it (an archive's
// member through the real tvl, in tvl match's tests). Otherwise it is refused as before, and
// so is a file of no diskette's length. A booter's second sector may begin with a byte that
// a DOS 1 diskette's FAT begins with (one in 64 do): its ImageDisk file is still read whole.
TEST(ImageSource, ABooterIsTakenByItsBytesOnlyWhenAnyDisketteIsAsked) {
    const char* path = std::getenv("PATH");  // NOLINT(concurrency-mt-unsafe)
    const std::string with = std::string(TVL_DSK_FOLDER) + ":" + (path ? path : "");
    ::setenv("PATH", with.c_str(), 1);  // NOLINT(concurrency-mt-unsafe)
    const ScratchFolder scratch;
    Shell(scratch,
          "head -c 368640 /dev/urandom > boot.img && head -c 737280 /dev/urandom > wide.img && "
          "head -c 300000 /dev/urandom > odd.img");
    // Bytes of a 180K and of a 360K DOS 1 diskette's FAT, on diskettes larger than that.
    std::string raw = scratch.Read("boot.img");
    raw[512] = '\xFC';
    scratch.Put("boot.img", raw);
    scratch.Put("boot.imd", ImageDiskFile(raw, 40, 2, 9));
    std::string wide = scratch.Read("wide.img");
    wide[512] = '\xFD';
    scratch.Put("wide.imd", ImageDiskFile(wide, 80, 2, 9));
    const auto sums_of = [](const std::string& bytes) {
        return tvl::image::SumsOf(
            {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
    };
    const struct {
        const char* description;
        const char* source;
        bool taken;
        bool sectors;  // summed as its sector image too
        tvl::image::ImageSums sums;
    } cases[] = {
        {"a raw image of 360K", "boot.img", true, false, sums_of(raw)},
        {"an ImageDisk file of it", "boot.imd", true, true, sums_of(raw)},
        {"an ImageDisk file of 720K", "wide.imd", true, true, sums_of(wide)},
        {"a file of no diskette's length", "odd.img", false, false, {}},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.description);
        tvl::image::DirOptions options;
        options.source = scratch.File(each.source);
        options.checksums = true;
        const tvl::Result<tvl::image::DirListing> refused =
            tvl::image::ReadImageFile(options.source, options);
        ASSERT_FALSE(refused.ok());
        EXPECT_EQ(refused.kind(), tvl::FailureKind::kNotFat) << refused.message();
        options.any_diskette = true;
        const tvl::Result<tvl::image::DirListing> read =
            tvl::image::ReadImageFile(options.source, options);
        ASSERT_EQ(read.ok(), each.taken) << (read ? read->format : read.message());
        if (!read) {
            EXPECT_EQ(read.message(), refused.message());
            continue;
        }
        EXPECT_TRUE(read->names.empty());
        EXPECT_EQ((each.sectors ? read->sector_sums : read->sums).sha1, each.sums.sha1);
        EXPECT_EQ((each.sectors ? read->sector_sums : read->sums).bytes, each.sums.bytes);
        EXPECT_EQ(read->sector_sums.empty(), !each.sectors);
    }
}

// What a path names is one rule, asked by tvl dir and the runner ("the diskette") and by tvl
// match and tvl dat ("the image") alike: the file of that path where there is one, else the
// archive that its first part naming a file is, the rest a member.
TEST(ImageSource, APathNamesItsOwnFileElseTheArchiveHoldingItsMember) {
    const ScratchFolder scratch;
    scratch.Put("plain.img", "raw sectors");
    Shell(scratch,
          "mkdir folder.zip sub && echo x > folder.zip/inside.img && echo y > sub/b.img && "
          "cp plain.img a.img && zip -q set.zip a.img sub/b.img");
    const struct {
        const char* description;
        const char* path;
        const char* file;  // the file it is read from, "" for none
        bool member;
    } cases[] = {
        {"a plain image", "plain.img", "plain.img", false},
        {"a file in a folder named like an archive", "folder.zip/inside.img",
         "folder.zip/inside.img", false},
        {"a member of an archive", "set.zip/a.img", "set.zip", true},
        {"a member in a folder of an archive", "set.zip/sub/b.img", "set.zip", true},
        {"a member the archive lacks is still its member", "set.zip/none.img", "set.zip", true},
        {"a path through no file at all", "nowhere/x.img", "", false},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.description);
        const std::string path = scratch.File(each.path);
        const tvl::image::SourceFile source = tvl::image::IdentifySource(path);
        EXPECT_EQ(source.member, each.member);
        EXPECT_EQ(source.file.exists, *each.file != '\0');
        if (*each.file != '\0') {
            EXPECT_TRUE(
                platform::SameFile(source.file, platform::IdentifyFile(scratch.File(each.file))));
        }
        for (const std::string what : {"the diskette", "the image"}) {
            const tvl::RolePath input = tvl::image::SourceInput(path, what);
            EXPECT_EQ(input.role, each.member ? "the archive holding " + what : what);
            EXPECT_EQ(input.path, path);
            ASSERT_TRUE(input.read_from.has_value());
            EXPECT_EQ(input.read_from->exists, source.file.exists);
            if (source.file.exists) {
                EXPECT_TRUE(platform::SameFile(*input.read_from, source.file));
            }
        }
    }
}

}  // namespace

// Asked for the whole diskette, each source hands over the bytes of the raw image it holds,
// read by offset in any order: the raw file where it lies, a container's decoded sectors.
TEST(ImageSource, TheWholeDisketteIsTheRawImageWhateverItsSource) {
    const char* path = std::getenv("PATH");  // NOLINT(concurrency-mt-unsafe)
    const std::string with = std::string(TVL_DSK_FOLDER) + ":" + (path ? path : "");
    ::setenv("PATH", with.c_str(), 1);  // NOLINT(concurrency-mt-unsafe)
    const ScratchFolder scratch;
    MakeFullDiskette(scratch, "DISK.IMA", 720);
    Shell(scratch,
          "(dsktrans -otype imd DISK.IMA disk.imd && dsktrans -otype tele DISK.IMA "
          "disk.td0) >/dev/null 2>&1");
    const std::string raw = scratch.Read("DISK.IMA");
    for (const char* file : {"DISK.IMA", "disk.imd", "disk.td0"}) {
        SCOPED_TRACE(file);
        tvl::image::DirOptions options;
        options.source = scratch.File(file);
        const tvl::Result<tvl::image::DirListing> listed =
            tvl::image::ReadImageFile(options.source, options);
        ASSERT_TRUE(listed.ok()) << listed.message();
        EXPECT_EQ(listed->whole, nullptr);
        options.whole = true;
        const tvl::Result<tvl::image::DirListing> read =
            tvl::image::ReadImageFile(options.source, options);
        ASSERT_TRUE(read.ok()) << read.message();
        ASSERT_NE(read->whole, nullptr);
        tvl::fat::ImageReader& image = *read->whole->image;
        ASSERT_EQ(image.Size(), raw.size());
        EXPECT_TRUE(read->whole->marks.empty());
        // From the end backwards, a sector at a time.
        std::string back(raw.size(), '\0');
        for (std::size_t end = raw.size(); end > 0; end -= std::min<std::size_t>(end, 512)) {
            const std::size_t at = end - std::min<std::size_t>(end, 512);
            const auto got =
                image.ReadAt(at, {reinterpret_cast<std::uint8_t*>(back.data()) + at, end - at});
            ASSERT_TRUE(got.ok()) << got.message();
            ASSERT_EQ(*got, end - at);
        }
        EXPECT_TRUE(back == raw);
    }
}
