// `tvl catalog` on a collection as it is kept (raw images in folders, an archive of one image
// and one of several, an ImageDisk file, text files, a symbolic link loop), `--update` after
// images came and went, and `tvl batch` on the folder itself; 7-Zip archives, whose last file
// is read no further than its directory, read to that last file whatever it is.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/csv_rows.hpp"
#include "support/disk_images.hpp"
#include "support/fat_edits.hpp"
#include "support/sector_dumps.hpp"
#include "support/shell_in_folder.hpp"

namespace {

namespace fs = std::filesystem;
using namespace tavello::testing;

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
    EXPECT_NE(run.err.find("tvl catalog: 7 diskette images (2 archives among them), 0 with "
                           "damage, 1 file skipped, written to catalog.csv\n"),
              std::string::npos)
        << run.err;
}

// The summary counts the images `tvl check` finds damage on: a FAT copy apart, a dump's sector
// read with an error, here inside a zip.
TEST_F(CatalogTest, SummaryCountsTheImagesWithDamage) {
    std::string apart = scratch_.Read("disks/games.img");
    PutFat12Entry(apart, 512 + 3 * 512, 300, 0xFFF);  // the second copy of a 720K FAT
    scratch_.Put("disks/apart.img", apart);
    scratch_.Put("DUMP.IMD", ImageDiskFile(scratch_.Read("disks/games.img"), 80, 2, 9,
                                           {{14, ImdRecord::kDataError}}));
    ASSERT_EQ(In(scratch_, "zip -q disks/dump.zip DUMP.IMD").status, 0);
    const ShellResult run = In(scratch_, Tvl("catalog disks -o catalog.csv"));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("tvl catalog: 9 diskette images (3 archives among them), 2 with "
                           "damage, 1 file skipped, written to catalog.csv\n"),
              std::string::npos)
        << run.err;
}

// A member named through its archive is the image tvl dir reads there, catalogued after the
// files given; one the archive does not hold is named and the status is 1.
TEST_F(CatalogTest, AnArchivesMemberGivenAsAPathIsCatalogued) {
    ShellResult run = In(scratch_, Tvl("catalog disks/pair.zip/B.IMG disks/games.img"));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ParseCsv(run.out),
              (Rows{{"image", "name", "master", "comment 1", "comment 2", "comment 3", "comment 4",
                     "comment 5", "comment 6", "comment 7", "comment 8"},
                    {"disks/games.img", "GAMES", "n"},
                    {"disks/pair.zip/B.IMG", "TWO", "n"}}));
    run = In(scratch_, Tvl("catalog disks/pair.zip/C.IMG disks/games.img"));
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("tvl catalog: disks/pair.zip/C.IMG: "), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("not a directory"), std::string::npos) << run.err;
    EXPECT_NE(run.out.find("disks/games.img,GAMES,n"), std::string::npos) << run.out;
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
    // The last line counts what was done to the file: the rows added and the rows kept, the
    // row of the image gone among them, not the images found.
    const auto rows = static_cast<std::size_t>(std::count(typed.begin(), typed.end(), '\n')) - 1;
    EXPECT_TRUE(run.err.ends_with(" skipped; 1 row added to catalog.csv, " + std::to_string(rows) +
                                  " kept\n"))
        << run.err;
    const ShellResult again = In(scratch_, Tvl("catalog disks -o catalog.csv --update"));
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(scratch_.Read("catalog.csv"), typed + "disks/new.img,NEWONE,n\n");
    EXPECT_TRUE(again.err.ends_with(" skipped; no row added to catalog.csv, " +
                                    std::to_string(rows + 1) + " kept\n"))
        << again.err;
}

// --update adds to a catalogue only: an image, an archive or a text file named as the output
// is refused and stays as it was, whether or not the walk finds it.
TEST_F(CatalogTest, UpdateNeverWritesOverAFileThatIsNoCatalogue) {
    const struct {
        const char* output;
        const char* said;  // what the output is said to be
    } cases[] = {
        {"disks/games.img", " is a diskette image, not a catalogue, so --update leaves it"},
        {"disks/pair.zip", " is an archive, not a catalogue, so --update leaves it"},
        {"disks/readme.txt", " is not a catalogue (line 1: "},
    };
    for (const auto& [output, said] : cases) {
        SCOPED_TRACE(output);
        const std::string before = scratch_.Read(output);
        const ShellResult run =
            In(scratch_, Tvl("catalog disks -o " + Quote(output) + " --update"));
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find(std::string(output) + said), std::string::npos) << run.err;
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

// A typed row names its image however its path was written (dots, a doubled slash, absolute,
// through a link): --update neither calls it gone nor adds the image again, and the rows it
// adds end as the catalogue's lines do. One kept in the PC character set is written in UTF-8.
TEST_F(CatalogTest, UpdateKnowsTypedPathsInAnyFormAndEndsRowsAsTheCatalogueDoes) {
    ASSERT_EQ(In(scratch_, "ln -s 'disks/a disk with a long name.img' alias.img").status, 0);
    const std::string absolute = fs::absolute(scratch_.File("disks/one.zip")).string() + "/A.IMG";
    const std::string typed_rows[] = {"./disks/games.img,Arcade,y", "disks//old/tools.ima,Tools,n",
                                      absolute + ",One,n", "disks/old/../old/games.imd,Games,n",
                                      "alias.img,Long,n,\"Comment, typed\""};
    const std::string added_rows[] = {"disks/pair.zip/A.IMG,ONE,n", "disks/pair.zip/B.IMG,TWO,n"};
    const struct {
        const char* description;
        std::string line_end;
        std::string name_bytes;  // the first row's name as the file holds it
        std::string name_after;  // and as the catalogue holds it after --update
        bool recoded;
    } cases[] = {
        {"LF, UTF-8", "\n", "Spi\xC3\xA9l", "Spi\xC3\xA9l", false},
        {"CR LF, UTF-8", "\r\n", "Spi\xC3\xA9l", "Spi\xC3\xA9l", false},
        {"CR LF, the PC character set", "\r\n", "Spi\x82l", "Spi\xC3\xA9l", true},
        {"a lone CR", "\r", "Spiel", "Spiel", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.description);
        const auto catalogue = [&](const std::string& name) {
            std::string text = "image,name,master,comment 1" + c.line_end + typed_rows[0] + "," +
                               name + c.line_end;
            for (std::size_t i = 1; i < std::size(typed_rows); ++i)
                text += typed_rows[i] + c.line_end;
            return text;
        };
        scratch_.Put("catalog.csv", catalogue(c.name_bytes));
        const ShellResult run = In(scratch_, Tvl("catalog disks -o catalog.csv --update"));
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err.find("no such image"), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("was in the PC character set") != std::string::npos, c.recoded)
            << run.err;
        std::string expected = catalogue(c.name_after);
        for (const std::string& row : added_rows) expected += row + c.line_end;
        EXPECT_EQ(scratch_.Read("catalog.csv"), expected);
        // The batch takes every row: none is the same image twice.
        const ShellResult batch = In(scratch_, Tvl("batch catalog.csv -o - --format text"));
        EXPECT_EQ(batch.status, 0) << batch.err;
    }
}

// Root passes by a folder's mode: a command the test means to be refused what a mode of 000
// refuses runs without the powers that override it.
std::string WithoutOverride(const std::string& command) {
    return (::geteuid() == 0 ? "setpriv --bounding-set -dac_override,-dac_read_search " : "") +
           command;
}

// What cannot be read leaves the catalogue short: it is said, whether or not -v is given, and
// the status is 1; everything else is still catalogued.
TEST_F(CatalogTest, AFolderOrFileThatCannotBeReadIsSaidAndTheStatusIsOne) {
    const struct {
        const char* description;
        const char* locked;
        const char* said;
        std::size_t rows;  // catalogued, header included
    } cases[] = {
        {"a folder", "disks/old", "tvl catalog: disks/old: the folder cannot be read: ", 6},
        {"an image", "disks/games.img", "tvl catalog: disks/games.img: cannot open: ", 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.description);
        fs::permissions(scratch_.File(c.locked), fs::perms::none);
        const ShellResult run =
            In(scratch_, WithoutOverride(Quote(TVL_EXECUTABLE) + " catalog disks -o -"));
        fs::permissions(scratch_.File(c.locked), fs::perms::owner_all);
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
        EXPECT_EQ(ParseCsv(run.out).size(), c.rows) << run.out;
    }
}

// Every catalogue tvl catalog writes runs through tvl batch with no row refused: an image whose
// path no catalogue holds is left out and said, and a file met under several paths (a link, a
// folder given twice, a member twice in its archive) is listed once.
TEST(CatalogRoundTrip, EveryRowWrittenRunsThroughTheBatch) {
    const ScratchFolder scratch;
    fs::create_directories(scratch.File("disks"));
    tavello::testing::MakeDiskette(scratch.File("X.IMG"), 360, {{"A.TXT", 10}}, "ONE");
    const std::string member = std::string(300, 'm') + ".img";  // past a folder name's 255 bytes
    const struct {
        const char* description;
        std::string copy;    // X.IMG copied to disks/ under this name; "" for none
        std::string shell;   // or made by this command
        std::string listed;  // the row's image, "" for none
        std::string said;    // on standard error, with -v
    } cases[] = {
        {"a plain name", "plain.img", "", "disks/plain.img", ""},
        {"a UTF-8 name", "caf\xC3\xA9.img", "", "disks/caf\xC3\xA9.img", ""},
        {"a Latin-1 name", "lat\xE9.img", "", "",
         "tvl catalog: disks/lat\xCE\x98.img: a diskette image left out of the catalogue: the "
         "image path is not UTF-8, which a catalogue is written in; rename it to catalogue it\n"},
        {"an escape", "esc\x1B[2J.img", "", "",
         "tvl catalog: disks/esc\xE2\x86\x90[2J.img: a diskette image left out of the catalogue: "
         "the image path holds a control character (U+001B); rename it to catalogue it\n"},
        {"a line break", "line\nbreak.img", "", "",
         "tvl catalog: disks/line\xE2\x97\x99"
         "break.img: a diskette image left out of the catalogue: the image path holds a line "
         "break; rename it to catalogue it\n"},
        {"a blank inside the path", " lead.img", "", "disks/ lead.img", ""},
        {"a blank at its end", "trail.img ", "", "",
         "tvl catalog: disks/trail.img : a diskette image left out of the catalogue: the image "
         "path begins or ends with a blank, which a catalogue's cell drops; rename it to "
         "catalogue it\n"},
        {"a link after its target", "", "ln -s plain.img disks/zlink.img", "",
         "tvl catalog: disks/zlink.img: skipped: the same file as ./disks/plain.img\n"},
        {"a member name longer than a file name may be", "",
         "python3 -c \"import zipfile; zipfile.ZipFile('disks/long.zip', 'w').writestr('" + member +
             "', open('X.IMG', 'rb').read())\"",
         "disks/long.zip/" + member, ""},
        {"a member twice in its archive", "",
         "python3 -W ignore -c \"import zipfile; z = zipfile.ZipFile('disks/twice.zip', 'w'); "
         "[z.writestr('A.IMG', open('X.IMG', 'rb').read()) for i in (1, 2)]\"",
         "disks/twice.zip/A.IMG",
         "tvl catalog: disks/twice.zip/A.IMG: skipped: listed already as disks/twice.zip/A.IMG\n"},
    };
    std::vector<std::string> listed;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.description);
        if (!c.copy.empty()) fs::copy_file(scratch.File("X.IMG"), scratch.File("disks/" + c.copy));
        if (!c.shell.empty()) {
            ASSERT_EQ(In(scratch, c.shell).status, 0) << c.shell;
        }
        if (!c.listed.empty()) listed.push_back(c.listed);
    }
    std::sort(listed.begin(), listed.end());

    // The folder given twice, under two paths: each file is still one row.
    const ShellResult catalog = In(scratch, Tvl("catalog disks ./disks -o catalog.csv -v"));
    EXPECT_EQ(catalog.status, 1) << catalog.err;  // images were left out
    for (const auto& c : cases) {
        SCOPED_TRACE(c.description);
        if (!c.said.empty()) {
            EXPECT_NE(catalog.err.find(c.said), std::string::npos) << catalog.err;
        }
    }
    Rows rows = ParseCsv(scratch.Read("catalog.csv"));
    ASSERT_FALSE(rows.empty());
    std::vector<std::string> images;
    for (std::size_t i = 1; i < rows.size(); ++i) images.push_back(rows[i][0]);
    EXPECT_EQ(images, listed);

    const ShellResult batch =
        In(scratch, Tvl("batch catalog.csv -o labels.txt --report report.csv"));
    EXPECT_EQ(batch.status, 0) << batch.err;
    const Rows report = ParseCsv(scratch.Read("report.csv"));
    ASSERT_EQ(report.size(), listed.size() + 1);
    for (std::size_t i = 1; i < report.size(); ++i) {
        SCOPED_TRACE(report[i][0]);
        EXPECT_EQ(report[i][0], listed[i - 1]);
        EXPECT_EQ(report[i][16], "ok");
    }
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
    EXPECT_NE(run.err.find("6 diskette images (5 archives among them), 0 with damage, 2 files "
                           "skipped"),
              std::string::npos)
        << run.err;
}

// With a DAT, an image it knows is named from its game (mended where tavello would refuse
// the name, and said so), its comment 1 the game's full name cut at a comment's width; an
// image it does not know keeps the name it has today.
TEST(CatalogWithDats, AMatchedImageIsNamedFromItsGame) {
    const ScratchFolder scratch;
    fs::create_directories(scratch.File("disks"));
    tavello::testing::MakeDiskette(scratch.File("raw.img"), 720, {{"QUEST.EXE", 10}}, "QUEST");
    tavello::testing::MakeDiskette(scratch.File("disks/other.img"), 360, {}, "OTHER");
    const ShellResult made =
        In(scratch,
           "(dsktrans -otype imd raw.img disks/quest.imd && "
           "echo \"<datafile><game name=\\\"Quest of the Ages (1987)\\\"><description>"
           "Quest of the &quot;Ages&quot;: " +
               std::string(60, 'x') +
               "</description>"
               "<rom name=\\\"q.img\\\" size=\\\"$(stat -c %s raw.img)\\\" "
               "sha1=\\\"$(sha1sum raw.img | cut -c1-40)\\\"/></game></datafile>\" > pc.dat) "
               ">/dev/null 2>&1");
    ASSERT_EQ(made.status, 0) << made.err;
    const ShellResult run = In(scratch, Tvl("catalog disks --dat pc.dat"));
    ASSERT_EQ(run.status, 0) << run.err;
    const Rows rows = ParseCsv(run.out);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1][0], "disks/other.img");
    EXPECT_EQ(rows[1][1], "OTHER");
    EXPECT_EQ(rows[1].size(), 3u);
    EXPECT_EQ(rows[2][0], "disks/quest.imd");
    EXPECT_EQ(rows[2][1], "Quest of the Ages");
    ASSERT_EQ(rows[2].size(), 4u);
    EXPECT_EQ(rows[2][3], ("Quest of the _Ages_: " + std::string(60, 'x')).substr(0, 64));
    EXPECT_NE(run.err.find("disks/quest.imd: the name \"Quest of the Ages (1987)\" (more than 17 "
                           "characters) became \"Quest of the Ages\""),
              std::string::npos)
        << run.err;
}

}  // namespace
