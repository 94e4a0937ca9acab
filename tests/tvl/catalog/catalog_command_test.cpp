// `tvl catalog` on a collection as it is kept (raw images in folders, an archive of one image
// and one of several, an ImageDisk file, text files, a symbolic link loop), `--update` after
// images came and went, and `tvl batch` on the folder itself; 7-Zip archives, whose last file
// is read no further than its directory, read to that last file whatever it is.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/csv_rows.hpp"
#include "support/disk_images.hpp"

namespace {

namespace fs = std::filesystem;
using namespace tavello::testing;

ShellResult In(const ScratchFolder& scratch, const std::string& command) {
    return RunShell("cd " + Quote(scratch.path()) + " && " + command);
}

std::string Tvl(const std::string& arguments) { return Quote(TVL_EXECUTABLE) + " " + arguments; }

using Rows = std::vector<std::vector<std::string>>;

// The collection: names from volume labels, from boot labels and from file names.
class CatalogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::create_directories(scratch_.File("disks/old"));
        tavello::testing::MakeDiskette(scratch_.File("disks/games.img"), 720, {{"PAC.EXE", 10}},
                                       "GAMES");
        tavello::testing::MakeDiskette(scratch_.File("disks/old/tools.ima"), 360, {});
        tavello::testing::MakeDiskette(scratch_.File("A.IMG"), 1440, {}, "ONE");
        tavello::testing::MakeDiskette(scratch_.File("B.IMG"), 1440, {}, "TWO");
        tavello::testing::MakeDiskette(scratch_.File("a disk with a long name.img"), 360, {});
        const ShellResult made =
            In(scratch_,
               "(zip -q disks/pair.zip A.IMG B.IMG && zip -q disks/one.zip A.IMG && "
               "dsktrans -otype imd disks/games.img disks/old/games.imd && echo notes > "
               "disks/readme.txt && ln -s .. disks/old/loop && mv 'a disk with a long name.img' "
               "disks/ && rm A.IMG B.IMG) >/dev/null 2>&1");
        ASSERT_EQ(made.status, 0) << made.err;
    }
    ScratchFolder scratch_;
};

TEST_F(CatalogTest, OneRowPerImageInTheByteOrderOfTheirPaths) {
    const ShellResult run = In(scratch_, Tvl("catalog disks -o catalog.csv -v"));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ParseCsv(scratch_.Read("catalog.csv")),
              (Rows{{"image", "name", "master", "comment 1", "comment 2", "comment 3", "comment 4",
                     "comment 5", "comment 6", "comment 7", "comment 8"},
                    {"disks/a disk with a long name.img", "A DISK WITH A LON", "n"},
                    {"disks/games.img", "GAMES", "n"},
                    {"disks/old/games.imd", "GAMES", "n"},
                    {"disks/old/tools.ima", "TOOLS", "n"},
                    {"disks/one.zip/A.IMG", "ONE", "n"},
                    {"disks/pair.zip/A.IMG", "ONE", "n"},
                    {"disks/pair.zip/B.IMG", "TWO", "n"}}));
    EXPECT_NE(run.err.find("tvl catalog: disks/a disk with a long name.img: the name \"A DISK "
                           "WITH A LONG NAME\" (more than 17 characters) became \"A DISK WITH "
                           "A LON\"\n"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("tvl catalog: disks/readme.txt: skipped: "), std::string::npos);
    EXPECT_NE(run.err.find("tvl catalog: 7 diskette images (2 archives among them), 1 file "
                           "skipped, written to catalog.csv\n"),
              std::string::npos)
        << run.err;
}

TEST_F(CatalogTest, UpdateKeepsEveryTypedRowAndAddsTheNewImages) {
    ASSERT_EQ(In(scratch_, Tvl("catalog disks -o catalog.csv")).status, 0);
    // The user types a name, a master flag and comments; then an image goes, one comes.
    std::string typed = scratch_.Read("catalog.csv");
    const std::string plain = "disks/games.img,GAMES,n\n";
    typed.replace(typed.find(plain), plain.size(),
                  "disks/games.img,Arcade games,y,\"Pac, and more\",Second line\n");
    scratch_.Put("catalog.csv", typed);
    fs::remove(scratch_.File("disks/old/tools.ima"));
    tavello::testing::MakeDiskette(scratch_.File("disks/new.img"), 720, {}, "NEWONE");

    const ShellResult refused = In(scratch_, Tvl("catalog disks -o catalog.csv"));
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(scratch_.Read("catalog.csv"), typed);

    const ShellResult run = In(scratch_, Tvl("catalog disks -o catalog.csv --update"));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(scratch_.Read("catalog.csv"), typed + "disks/new.img,NEWONE,n\n");
    EXPECT_NE(run.err.find("catalog.csv:5: disks/old/tools.ima: no such image in the "
                           "collection any more; its row is kept"),
              std::string::npos)
        << run.err;
}

// --update adds to a catalogue only: an image, an archive or a text file named as the output
// is refused and stays as it was, whether or not the walk finds it.
TEST_F(CatalogTest, UpdateNeverWritesOverAFileThatIsNoCatalogue) {
    for (const char* output : {"disks/games.img", "disks/pair.zip", "disks/readme.txt"}) {
        SCOPED_TRACE(output);
        const std::string before = scratch_.Read(output);
        const ShellResult run =
            In(scratch_, Tvl("catalog disks -o " + Quote(output) + " --update"));
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find(std::string(output) + " is not a catalogue"), std::string::npos)
            << run.err;
        EXPECT_EQ(scratch_.Read(output), before);
    }
}

TEST_F(CatalogTest, BatchOnTheFolderRunsTheRowsTheCatalogueWouldHold) {
    const ShellResult run = In(scratch_, Tvl("batch disks -o labels.txt --report report.csv"));
    EXPECT_EQ(run.status, 0) << run.err;
    const Rows report = ParseCsv(scratch_.Read("report.csv"));
    ASSERT_EQ(report.size(), 8u);
    EXPECT_EQ(report[2][0], "disks/games.img");
    EXPECT_EQ(report[2][1], "GAMES");
    EXPECT_EQ(report[7][0], "disks/pair.zip/B.IMG");
    EXPECT_EQ(report[7][17], "FAT12 1.44M in zip");
    for (std::size_t i = 1; i < report.size(); ++i) EXPECT_EQ(report[i][16], "ok") << report[i][0];

    // A catalogue row without a name takes the catalogue's.
    scratch_.Put("mine.csv", "image,name,master\ndisks/old/games.imd,,y\n");
    const ShellResult unnamed =
        In(scratch_, Tvl("batch mine.csv -o mine.txt --report mine-report.csv"));
    EXPECT_EQ(unnamed.status, 0) << unnamed.err;
    const Rows mine = ParseCsv(scratch_.Read("mine-report.csv"));
    ASSERT_EQ(mine.size(), 2u);
    EXPECT_EQ(mine[1][1], "GAMES");
    EXPECT_EQ(mine[1][2], "y");
}

// However a 7-Zip archive's files come (images or not, behind a folder), each is catalogued
// or named as skipped, the last as the first.
TEST(Catalog, EveryFileOfASevenZipArchiveToTheLast) {
    const ScratchFolder scratch;
    tavello::testing::MakeDiskette(scratch.File("A.IMG"), 720, {{"X.TXT", 5000}}, "ONE");
    tavello::testing::MakeDiskette(scratch.File("B.IMG"), 360, {}, "TWO");
    const ShellResult made =
        In(scratch,
           "(mkdir -p sets/inner && cp B.IMG sets/inner/ && echo notes > notes.txt && "
           "7z a -bd -bso0 sets/ab.7z A.IMG B.IMG && 7z a -bd -bso0 sets/an.7z A.IMG notes.txt && "
           "7z a -bd -bso0 sets/nb.7z notes.txt B.IMG && 7z a -bd -bso0 sets/one.7z B.IMG && "
           "(cd sets && 7z a -bd -bso0 folder.7z inner && rm -r inner)) >/dev/null 2>&1");
    ASSERT_EQ(made.status, 0) << made.err;
    const ShellResult run = In(scratch, Tvl("catalog sets -o - -v"));
    EXPECT_EQ(run.status, 0) << run.err;
    Rows rows = ParseCsv(run.out);
    ASSERT_FALSE(rows.empty());
    rows.erase(rows.begin());
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(rows, (Rows{{"sets/ab.7z/A.IMG", "ONE", "n"},
                          {"sets/ab.7z/B.IMG", "TWO", "n"},
                          {"sets/an.7z/A.IMG", "ONE", "n"},
                          {"sets/folder.7z/inner/B.IMG", "TWO", "n"},
                          {"sets/nb.7z/B.IMG", "TWO", "n"},
                          {"sets/one.7z/B.IMG", "TWO", "n"}}));
    for (const char* skipped :
         {"sets/an.7z/notes.txt: skipped: ", "sets/nb.7z/notes.txt: skipped: "})
        EXPECT_NE(run.err.find(skipped), std::string::npos) << skipped << "\n" << run.err;
    EXPECT_NE(run.err.find("6 diskette images (5 archives among them), 2 files skipped"),
              std::string::npos)
        << run.err;
}

}  // namespace
