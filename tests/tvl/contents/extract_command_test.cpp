// `tvl extract` through the real tvl: against `mcopy -s -m` (the same files, bytes and times)
// on images made by mcopy; the paths and wildcards it takes; what it refuses before writing
// anything; names no Unix file may have; and damaged files, written as the image holds them.
#include "contents/extract_command.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/disk_images.hpp"
#include "support/fat_edits.hpp"
#include "support/shell_in_folder.hpp"

namespace {

namespace fs = std::filesystem;
using namespace tavello::testing;

// In a time zone with summer time, so that local time is not UTC by chance, with the field's
// decoder tools on the path.
ShellResult InWithTools(const ScratchFolder& scratch, const std::string& command) {
    // FAT times carry no zone, so mcopy and tvl must turn them into file times in the same one for
    // the trees to compare equal. The export stands before the &&, so that every tool in `command`
    // inherits it.
    return In(scratch,
              "export TZ=Europe/Berlin PATH=" + Quote(TVL_DSK_FOLDER) + ":$PATH && " + command);
}

// Two trees compare equal only if paths, contents and times all agree. `seconds` counts from the
// file clock's own epoch, which need not be 1970, so it serves for comparing and not for showing a
// date.
struct Found {
    std::string bytes;  // "<folder>" for a folder
    long long seconds = 0;
    bool operator==(const Found&) const = default;
};

// gtest calls this when a comparison fails. It gives the size in place of the bytes, so that a
// failure does not spill whole binary files into the log.
void PrintTo(const Found& f, std::ostream* os) {
    *os << f.bytes.size() << " bytes at " << f.seconds;
}

// Every file and folder under `root`, by its path there.
std::map<std::string, Found> Tree(const std::string& root) {
    // The map sorts by byte value, capitals before small letters, so "FULL/S511.BIN" comes before
    // "docs and notes/lower.txt". Lists compared with its keys must be in that order.
    std::map<std::string, Found> found;
    // The iterator does not go into a linked folder, so what lies behind a link needs a check of
    // its own. It throws if `root` is not there.
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        Found f;
        f.bytes = e.is_directory() ? "<folder>" : ReadBytes(e.path().string());
        f.seconds = std::chrono::duration_cast<std::chrono::seconds>(
                        fs::last_write_time(e.path()).time_since_epoch())
                        .count();
        // fs::relative resolves links: a link out/GAMES to ../elsewhere is kept under the key
        // "../elsewhere", with its target's time.
        found[fs::relative(e.path(), root).string()] = f;
    }
    return found;
}

TEST(ExtractCommand, WritesWhatMcopyWritesBytesAndTimes) {
    for (const int kilobytes : {720, 1440, 2880}) {
        SCOPED_TRACE(std::to_string(kilobytes) + "K");
        const ScratchFolder scratch;
        MakeTreeDiskette(scratch.File("tree.img"), kilobytes);
        // The quotes keep the shell from expanding '::*', which mcopy itself matches on the
        // diskette. -m carries the diskette's times over; without it the files would have the time
        // of the copy.
        ASSERT_EQ(
            InWithTools(scratch, "mkdir by-tvl by-mcopy && mcopy -s -m -i tree.img '::*' by-mcopy/")
                .status,
            0);
        const ShellResult run = InWithTools(scratch, Tvl("extract tree.img -C by-tvl"));
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.out, "tree.img: 157 files and 13 folders written into by-tvl\n");
        const auto ours = Tree(scratch.File("by-tvl"));
        EXPECT_EQ(ours, Tree(scratch.File("by-mcopy")));
        // Equal trees would not show a file that both tools left out, so this hidden one is asked
        // for by name; at() throws if it is missing.
        EXPECT_EQ(ours.at("GAMES/SECRET.DAT").bytes.size(), 700u);
        // The image as TEMPSTAT.ZQW and the listing read it is untouched.
        EXPECT_EQ(InWithTools(scratch, "ls -A by-tvl | wc -l").out, "6\n");
    }
}

TEST(ExtractCommand, TakesPathsAsLsShowsThemWithWildcardsInTheLastPart) {
    const ScratchFolder scratch;
    MakeTreeDiskette(scratch.File("tree.img"), 1440);
    // The single quotes belong to the strings: the shell takes them off and hands the wildcards on
    // unexpanded. One string may hold several arguments, and '' becomes an empty one.
    const struct {
        const char* paths;
        // In the order of Tree's keys, not that of the arguments. An empty list marks a case that
        // must be refused, with `err` as the whole of stderr.
        std::vector<std::string> files;  // the files written, the folders above them made
        const char* err = "";            // when none is written: why
    } cases[] = {
        {"'GAMES/ARCADE/CLASSIC/*.exe'", {"GAMES/ARCADE/CLASSIC/Pac Man.exe"}},
        {"'games/arcade/classic/pac man.EXE'", {"GAMES/ARCADE/CLASSIC/Pac Man.exe"}},
        {"SYS/", {"SYS/EMPTY.TXT", "SYS/IO.SYS"}},
        // As DOS takes it, "X.*" names X with no extension too: here a folder, with its tree.
        {"'games/arcade/classic/old.*'",
         {"GAMES/ARCADE/CLASSIC/OLD/OLDER/OLDEST/LAST/END/DEEP.BIN"}},
        {"'full/s5??.bin' 'docs and notes/*.*'",
         {"FULL/S511.BIN", "FULL/S512.BIN", "FULL/S513.BIN", "docs and notes/lower.txt",
          "docs and notes/read.me.first.txt"}},
        // Wildcards only in the last part.
        {"'GAMES/*/CLASSIC/OLD'",
         {},
         "tvl extract: tree.img: no file or folder GAMES/*/CLASSIC/OLD on the diskette\n"},
        {"SYS ''",
         {},
         "tvl extract: tree.img: an empty PATH names no file or folder: give each as tvl ls "
         "shows it\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.paths);
        // Each case needs an empty folder. The first two write the same Pac Man.exe, and the
        // second would be refused if the first's copy were still there.
        ASSERT_EQ(InWithTools(scratch, "rm -rf out && mkdir out").status, 0);
        const ShellResult run =
            InWithTools(scratch, Tvl(std::string("extract tree.img ") + c.paths + " -C out"));
        if (c.files.empty()) {
            // Nothing named, nothing written.
            EXPECT_EQ(run.status, 1);
            EXPECT_EQ(run.err, c.err);
            EXPECT_TRUE(Tree(scratch.File("out")).empty());
            continue;
        }
        ASSERT_EQ(run.status, 0) << run.err;
        std::vector<std::string> files;
        // Folders made on the way are left out: for Pac Man.exe the tree also holds GAMES,
        // GAMES/ARCADE and GAMES/ARCADE/CLASSIC, and only the file is compared.
        for (const auto& [path, found] : Tree(scratch.File("out")))
            if (found.bytes != "<folder>") files.push_back(path);
        EXPECT_EQ(files, c.files);
    }
}

TEST(ExtractCommand, RefusesBeforeWritingAnythingWhenAFileOrALinkIsInTheWay) {
    const ScratchFolder scratch;
    MakeTreeDiskette(scratch.File("tree.img"), 1440);
    const struct {
        const char* description;
        const char* setup;  // in the scratch folder, making out/
        // The whole of stderr. With two files in the way one is named and the rest are counted:
        // IO.SYS is the one named, though EMPTY.TXT sorts before it.
        const char* said;
    } cases[] = {
        {"a file to be written is there", "mkdir -p out/SYS && echo mine > out/SYS/IO.SYS",
         "tvl extract: tree.img: out/SYS/IO.SYS exists; nothing was written (tvl extract "
         "replaces no file)\n"},
        {"two files are there",
         "mkdir -p out/SYS && echo mine > out/SYS/IO.SYS && echo mine > out/SYS/EMPTY.TXT",
         "tvl extract: tree.img: out/SYS/IO.SYS exists, as does 1 other file to be written; "
         "nothing was written (tvl extract replaces no file)\n"},
        {"a link stands where a folder goes",
         "mkdir -p out elsewhere && ln -s ../elsewhere out/GAMES",
         "tvl extract: tree.img: out/GAMES is a symbolic link where the folder GAMES/ goes; "
         "nothing was written\n"},
        {"a file stands where a folder goes", "mkdir -p out && echo mine > out/FULL",
         "tvl extract: tree.img: out/FULL is a file where the folder FULL/ goes; nothing was "
         "written\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.description);
        ASSERT_EQ(InWithTools(scratch, std::string("rm -rf out elsewhere && ") + c.setup).status,
                  0);
        // Taken after the setup, so that the comparison below covers the bytes and times of what
        // was in the way as well as any new path.
        const auto before = Tree(scratch.File("out"));
        const ShellResult run = InWithTools(scratch, Tvl("extract tree.img -C out"));
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, c.said);
        EXPECT_EQ(Tree(scratch.File("out")), before);
        // Tree does not look behind the link, so a file written through out/GAMES would show only
        // here. The cases without a folder elsewhere also give 0: the error of ls is dropped and
        // wc counts no lines.
        EXPECT_EQ(InWithTools(scratch, "ls -A elsewhere 2>/dev/null | wc -l").out, "0\n");
    }
}

// Writes the short name `name11` over the root entry `old11` of a raw image.
void Rename(std::string& image, std::size_t root, const std::string& old11,
            const std::string& name11) {
    // Directory entries are 32 bytes long and start with the name, eight characters and three of
    // extension padded with spaces. A first byte of 0 ends the directory, and so the search; the
    // assertion then leaves this function only, and the calling test goes on.
    for (std::size_t at = root;; at += 32) {
        ASSERT_NE(image[at], 0) << old11;
        if (image.compare(at, 11, old11) == 0) {
            // `name11` must be 11 bytes long as well: any other length would shift all the rest of
            // the image.
            image.replace(at, 11, name11);
            return;
        }
    }
}

TEST(ExtractCommand, NamesNoUnixFileMayHaveAreWrittenWithUnderscoresAndSaid) {
    const ScratchFolder scratch;
    MakeDiskette(scratch.File("d.img"), 360, {{"AB.TXT", 3}, {"CD.TXT", 4}, {"EF.TXT", 5}});
    std::string image = ReadBytes(scratch.File("d.img"));
    // The root of a 360K diskette follows the boot sector and two FATs of two sectors each: 1 + 2
    // * 2 = 5.
    const std::size_t root = 512 * 5;
    Rename(image, root, "AB      TXT", "A/B     TXT");
    // The literal is split because D is a hexadecimal digit: in "C\x01D" the escape would take it
    // in.
    Rename(image, root, "CD      TXT", std::string("C\x01") + "D     TXT");
    Rename(image, root, "EF      TXT", "..         ");
    WriteBytes(scratch.File("d.img"), image);
    ASSERT_EQ(InWithTools(scratch, "mkdir out").status, 0);
    const ShellResult run = InWithTools(scratch, Tvl("extract d.img -C out"));
    EXPECT_EQ(run.status, 0) << run.err;
    // Byte 1 is shown as ☺, its sign in code page 437. The entry renamed to ".." gets no line here
    // and no file below, and the status is still 0.
    EXPECT_EQ(run.err,
              "tvl extract: d.img: A/B.TXT is written as A_B.TXT, its name not being one a Unix "
              "file may have\n"
              "tvl extract: d.img: C☺D.TXT is written as C_D.TXT, its name not being one a Unix "
              "file may have\n");
    const auto written = Tree(scratch.File("out"));
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(written.at("A_B.TXT").bytes.size(), 3u);
    EXPECT_EQ(written.at("C_D.TXT").bytes.size(), 4u);
    // Just d.img and out: nothing was written beside out by way of the name "..".
    EXPECT_EQ(InWithTools(scratch, "ls -A . | wc -l").out, "2\n");
}

TEST(ExtractCommand, ADamagedFileIsStillWrittenAndNamedWithStatusOne) {
    const ScratchFolder scratch;
    // Random bytes make the clusters differ, so that data from a wrong place would not pass for
    // the right data. 3000 bytes take three clusters of 1024.
    const ShellResult made =
        InWithTools(scratch,
                    "head -c 3000 /dev/urandom > BAD.BIN && head -c 3000 /dev/urandom > "
                    "CUT.BIN && head -c 100 /dev/urandom > GOOD.BIN && mformat -C -f 360 "
                    "-i d.img :: && mcopy -i d.img BAD.BIN CUT.BIN GOOD.BIN ::");
    ASSERT_EQ(made.status, 0) << made.err;
    std::string image = ReadBytes(scratch.File("d.img"));
    // 360K: FAT at sector 1, data from sector 12, two sectors a cluster. BAD.BIN takes
    // clusters 2 to 4, CUT.BIN 5 to 7.
    FillSector(image, 12 + 2, "-=[BAD SECTOR]=-");
    // Ends CUT.BIN's chain at its first cluster, which leaves 1024 of its 3000 bytes. Only the FAT
    // at byte 512, the first copy, is changed, so the test also needs extract to follow that one.
    PutFat12Entry(image, 512, 5, 0xFFF);
    WriteBytes(scratch.File("d.img"), image);
    ASSERT_EQ(InWithTools(scratch, "mkdir out").status, 0);
    const ShellResult run = InWithTools(scratch, Tvl("extract d.img -C out"));
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("BAD.BIN"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("CUT.BIN"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("GOOD.BIN"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("; written as the image holds it\n"), std::string::npos) << run.err;
    // The damaged files count among the 3 written: status 1 does not mean that anything was held
    // back.
    EXPECT_EQ(run.out, "d.img: 3 files and 0 folders written into out, 2 of them damaged\n");
    const std::string bad = ReadBytes(scratch.File("out/BAD.BIN"));
    // The filled sector stays in its place, so the file keeps its full length and what follows is
    // not shifted.
    EXPECT_EQ(bad.size(), 3000u);
    EXPECT_EQ(bad.substr(1024, 16), "-=[BAD SECTOR]=-");
    EXPECT_EQ(ReadBytes(scratch.File("out/CUT.BIN")),
              ReadBytes(scratch.File("CUT.BIN")).substr(0, 1024));
    EXPECT_EQ(ReadBytes(scratch.File("out/GOOD.BIN")), ReadBytes(scratch.File("GOOD.BIN")));
}

}  // namespace
