// `tvl match` and `tvl dat` through the real tvl on a small collection made by the field's
// tools: a game of two diskettes with one present (in a zip), a game whose one diskette is kept
// as an ImageDisk file, a game missing, an image no DAT knows and a copy of another, held
// against the same DAT in each of its forms, zipped and in a folder.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "dat/dat_reader.hpp"
#include "image/checksums.hpp"
#include "support/disk_images.hpp"
#include "support/sector_dumps.hpp"
#include "support/shell_in_folder.hpp"

namespace {

using namespace tavello::testing;

// The expected digests come from tvl's own SumsOf, so these tests check how images and roms are
// paired by their sums, not whether the digests themselves are computed rightly.
tvl::image::ImageSums SumsOfFile(const std::string& path) {
    const std::string bytes = ReadBytes(path);
    // SumsOf is handed a pointer and a length into bytes, so the string has to stay alive until
    // the call returns; the length counts any zero bytes within the image too.
    return tvl::image::SumsOf({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
}

// GoogleTest builds a fresh fixture for each test, so a test may add files to coll or overwrite a
// DAT without the next one seeing it. DATs and spare images lie beside coll, not in it, so that
// matching coll does not meet them.
class MatchCommand : public ::testing::Test {
  protected:
    void SetUp() override {
        // The five images must differ in their bytes: images with equal sums would be told as
        // duplicates, and the counts in kLines would no longer hold. q2.img and gone.img are made
        // only for their sums and are never copied into coll, which is what leaves Quest partial
        // and Gone missing.
        MakeDiskette(scratch_.File("q1.img"), 360, {{"QUEST.EXE", 3000}}, "QUEST1");
        MakeDiskette(scratch_.File("q2.img"), 360, {{"QUEST.DAT", 5000}}, "QUEST2");
        MakeDiskette(scratch_.File("solo.img"), 720, {{"SOLO.COM", 2000}}, "SOLO");
        MakeDiskette(scratch_.File("gone.img"), 360, {{"GONE.TXT", 10}}, "GONE");
        MakeDiskette(scratch_.File("other.img"), 360, {{"OTHER.TXT", 10}}, "OTHER");
        // The sums are taken from the raw images. For Solo this matters: coll holds it only as
        // solo.imd, whose own bytes differ, so it can match solo_ only if tvl works out the sector
        // image first.
        quest1_ = SumsOfFile(scratch_.File("q1.img"));
        quest2_ = SumsOfFile(scratch_.File("q2.img"));
        solo_ = SumsOfFile(scratch_.File("solo.img"));
        gone_ = SumsOfFile(scratch_.File("gone.img"));
        // q1.img is copied under its full name before zipping because zip stores the member under
        // the name it is given, and kLines expects that name. zcopy.img is named to come after
        // quest.zip in the report, which makes the zip's member the match and zcopy.img the
        // duplicate. The && chain stops at the first step that fails, so dsktrans and zip must
        // both be installed.
        Shell(
            "mkdir coll && cp q1.img 'Quest (Disk 1).img' && zip -q coll/quest.zip "
            "'Quest (Disk 1).img' && dsktrans -otype imd solo.img coll/solo.imd >/dev/null 2>&1 "
            "&& cp other.img coll/unknown.img && cp q1.img coll/zcopy.img");
    }

    // Shell and In have the same names as the helpers they call and hide them inside the class, so
    // the calls must be qualified; unqualified, they would find the members, which take one
    // argument, and not compile.
    void Shell(const std::string& command) const { tavello::testing::Shell(scratch_, command); }
    ShellResult In(const std::string& command) const {
        return tavello::testing::In(scratch_, command);
    }

    // The order Quest, Solo, Gone is the order in which the reports list games, and the tests
    // index by it. Only this form gives Quest a description, which the fixdat test looks for again
    // in the file written.
    std::string Logiqx() const {
        return "<?xml version=\"1.0\"?>\n<datafile>\n<header><name>PC Set</name></header>\n"
               "<game name=\"Quest\"><description>Quest of the Ages (1987)</description>\n" +
               Rom("Quest (Disk 1).img", quest1_) + Rom("Quest (Disk 2).img", quest2_) +
               "</game>\n<game name=\"Solo\">" + Rom("solo.img", solo_) +
               "</game>\n<game name=\"Gone\">" + Rom("gone.img", gone_) + "</game>\n</datafile>\n";
    }
    // The name goes into the XML as it stands, so it must hold no quote, ampersand or angle
    // bracket. For a booter of 368640 bytes the element reads size="368640", followed by its crc,
    // md5 and sha1.
    static std::string Rom(const std::string& name, const tvl::image::ImageSums& sums) {
        return "<rom name=\"" + name + "\" size=\"" + std::to_string(sums.bytes) + "\" crc=\"" +
               sums.crc32 + "\" md5=\"" + sums.md5 + "\" sha1=\"" + sums.sha1 + "\"/>\n";
    }
    // The same three games as Logiqx, but without md5, so here a rom can be matched only by its
    // crc or sha1. The rom names are quoted because they hold spaces and parentheses, and
    // parentheses also open and close the blocks of this format.
    std::string Clrmamepro() const {
        const auto rom = [](const std::string& name, const tvl::image::ImageSums& sums) {
            return "\trom ( name \"" + name + "\" size " + std::to_string(sums.bytes) + " crc " +
                   sums.crc32 + " sha1 " + sums.sha1 + " )\n";
        };
        return "clrmamepro (\n\tname \"PC Set\"\n)\n\ngame (\n\tname Quest\n" +
               rom("Quest (Disk 1).img", quest1_) + rom("Quest (Disk 2).img", quest2_) +
               ")\ngame (\n\tname Solo\n" + rom("solo.img", solo_) + ")\ngame (\n\tname Gone\n" +
               rom("gone.img", gone_) + ")\n";
    }
    // Each diskette is a part of its own with one rom at offset 0 that fills the whole data area,
    // so the rom's sums are those of the whole image. Quest is one software entry with two such
    // parts, and must still be counted as one game with two roms.
    std::string SoftwareList() const {
        const auto part = [](const std::string& name, const tvl::image::ImageSums& sums) {
            return "<part name=\"flop\" interface=\"floppy_5_25\"><dataarea name=\"flop\" size=\"" +
                   std::to_string(sums.bytes) + "\"><rom name=\"" + name + "\" size=\"" +
                   std::to_string(sums.bytes) + "\" crc=\"" + sums.crc32 + "\" sha1=\"" +
                   sums.sha1 + "\" offset=\"0\"/></dataarea></part>\n";
        };
        return "<?xml version=\"1.0\"?>\n<softwarelist name=\"PC Set\">\n<software "
               "name=\"Quest\">" +
               part("Quest (Disk 1).img", quest1_) + part("Quest (Disk 2).img", quest2_) +
               "</software>\n<software name=\"Solo\">" + part("solo.img", solo_) +
               "</software>\n<software name=\"Gone\">" + part("gone.img", gone_) +
               "</software>\n</softwarelist>\n";
    }

    ScratchFolder scratch_;
    // Filled by SetUp and only read afterwards. They describe the raw images, so solo_ holds the
    // sums of solo.img and not of coll/solo.imd.
    tvl::image::ImageSums quest1_, quest2_, solo_, gone_;
};

// The full report on coll against the three games. Images come first: the zip's member and
// solo.imd are the 2 matched, then 1 unknown and 1 duplicate. Games follow only where something is
// missing, so Solo, the 1 complete game, has no line of its own and shows in the totals alone.
const char* const kLines =
    "coll/quest.zip/Quest (Disk 1).img: Quest (Quest (Disk 1).img) by sector image\n"
    "coll/solo.imd: Solo (solo.img) by sector image\n"
    "coll/unknown.img: unknown\n"
    "coll/zcopy.img: duplicate of coll/quest.zip/Quest (Disk 1).img\n"
    "Quest: partial, missing Quest (Disk 2).img\n"
    "Gone: missing\n"
    "1 game complete, 1 partial, 1 missing; 2 images matched, 1 unknown, 1 duplicate\n";

TEST_F(MatchCommand, EveryFormOfTheDatNamesTheCollectionAlike) {
    scratch_.Put("pc.xml", Logiqx());
    scratch_.Put("pc.cmp", Clrmamepro());
    scratch_.Put("pc.softlist", SoftwareList());
    // The folder holds a README that is no DAT beside pc.cmp. As the run must leave standard error
    // empty, such a file in a folder is passed over in silence, while one named directly with
    // --dat is refused.
    Shell(
        "zip -q dats.zip pc.xml && mkdir folder && cp pc.cmp folder/ && echo notes > "
        "folder/README");
    const struct {
        const char* description;
        const char* dat;
    } cases[] = {
        {"Logiqx XML", "pc.xml"},         {"clrmamepro text", "pc.cmp"},
        {"software list", "pc.softlist"}, {"a zip of DATs", "dats.zip"},
        {"a folder of DATs", "folder"},
    };
    for (const auto& form : cases) {
        SCOPED_TRACE(form.description);
        const ShellResult run = In(Tvl(std::string("match --dat ") + form.dat + " coll"));
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        // The whole output is compared, so the order of images and games must be the same for each
        // form too, not just the matches.
        EXPECT_EQ(run.out, kLines);
    }
}

// Each image is summed only for the digests the DAT's roms are matched by: a rom that gives a
// crc alone, or an md5 alone, is matched all the same, beside roms that give a sha1 alone.
TEST_F(MatchCommand, RomsGivingFewerSumsAreMatchedAlike) {
    // Each argument lists the fields given to one game's roms; quest serves both diskettes of
    // Quest. The lambda captures by reference to reach the sums held by the fixture.
    const auto dat = [&](const char* quest, const char* solo, const char* gone) {
        // A field is written when its word occurs in fields. Plain searching is enough because
        // none of size, crc, md5 and sha1 is part of another: "size crc" gives a rom with those
        // two attributes and no md5 or sha1.
        const auto rom = [](const std::string& name, const tvl::image::ImageSums& sums,
                            std::string_view fields) {
            std::string text = "<rom name=\"" + name + "\"";
            if (fields.find("size") != std::string_view::npos)
                text += " size=\"" + std::to_string(sums.bytes) + "\"";
            if (fields.find("crc") != std::string_view::npos) text += " crc=\"" + sums.crc32 + "\"";
            if (fields.find("md5") != std::string_view::npos) text += " md5=\"" + sums.md5 + "\"";
            if (fields.find("sha1") != std::string_view::npos)
                text += " sha1=\"" + sums.sha1 + "\"";
            return text + "/>\n";
        };
        return "<?xml version=\"1.0\"?>\n<datafile>\n<header><name>PC Set</name></header>\n"
               "<game name=\"Quest\">" +
               rom("Quest (Disk 1).img", quest1_, quest) +
               rom("Quest (Disk 2).img", quest2_, quest) + "</game>\n<game name=\"Solo\">" +
               rom("solo.img", solo_, solo) + "</game>\n<game name=\"Gone\">" +
               rom("gone.img", gone_, gone) + "</game>\n</datafile>\n";
    };
    // dat is a std::string here, unlike the pointers in the other tables, because the text is
    // built at run time and a pointer into the temporary would dangle once the table was made.
    const struct {
        const char* description;
        std::string dat;
    } cases[] = {
        {"crc and size alone", dat("size crc", "size crc", "size crc")},
        {"sha1 alone beside crc alone", dat("sha1", "size crc", "sha1")},
        {"crc alone beside sha1 alone", dat("size crc", "sha1", "size crc")},
        {"md5 alone beside crc alone", dat("md5", "size crc", "size md5")},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.description);
        // pc.dat is replaced on each pass, so a run reads only its own case.
        scratch_.Put("pc.dat", each.dat);
        const ShellResult run = In(Tvl("match --dat pc.dat coll"));
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        // kLines holds for each case because a line says that the sector image matched, not which
        // digest did it.
        EXPECT_EQ(run.out, kLines);
    }
}

// A booter holds no FAT volume, but a DAT knows it by its bytes: tvl match and tvl dat take
// every image of a diskette's length or in a container, as a raw image, as an ImageDisk file
// (by its sector image) and as a zip's member, while tvl catalog still lists FAT images alone.
TEST_F(MatchCommand, ABooterWithoutAFatVolumeIsMatchedByItsBytes) {
    // The contents are random and differ from run to run, so their sums can only be taken after
    // this step. b720.img and zipped.img stay outside boot, which leaves the collection with just
    // the ImageDisk file and the zip's member made from them.
    Shell(
        "mkdir boot && head -c 368640 /dev/urandom > boot/booter.img && head -c 737280 "
        "/dev/urandom > b720.img && head -c 368640 /dev/urandom > zipped.img && zip -q "
        "boot/set.zip zipped.img && cp q1.img boot/quest.img");
    // The geometry has to fit the raw length: 80 cylinders, 2 sides and 9 sectors of 512 bytes
    // make 737280 bytes, the size of b720.img. The boot folder must exist by now, as the file is
    // put into it.
    scratch_.Put("boot/b720.imd", ImageDiskFile(scratch_.Read("b720.img"), 80, 2, 9));
    const tvl::image::ImageSums booter = SumsOfFile(scratch_.File("boot/booter.img"));
    const tvl::image::ImageSums b720 = SumsOfFile(scratch_.File("b720.img"));
    const tvl::image::ImageSums zipped = SumsOfFile(scratch_.File("zipped.img"));
    // The DAT lists its games in another order than the report below lists the images: b720.imd
    // comes first there though its game, Wide, is second here.
    scratch_.Put("boot.dat",
                 "<?xml version=\"1.0\"?>\n<datafile>\n<header><name>Booters</name></header>\n"
                 "<game name=\"Booter\">" +
                     Rom("booter.img", booter) + "</game>\n<game name=\"Wide\">" +
                     Rom("b720.img", b720) + "</game>\n<game name=\"Zipped\">" +
                     Rom("zipped.img", zipped) + "</game>\n<game name=\"Quest\">" +
                     Rom("Quest (Disk 1).img", quest1_) + "</game>\n</datafile>\n");
    ShellResult run = In(Tvl("match --dat boot.dat boot"));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    // Each game has a single rom and each is found, so no game has a line and only the totals
    // follow the images.
    EXPECT_EQ(run.out,
              "boot/b720.imd: Wide (b720.img) by sector image\n"
              "boot/booter.img: Booter (booter.img) by sector image\n"
              "boot/quest.img: Quest (Quest (Disk 1).img) by sector image\n"
              "boot/set.zip/zipped.img: Zipped (zipped.img) by sector image\n"
              "4 games complete, 0 partial, 0 missing; 4 images matched, 0 unknown, 0 duplicate\n");

    // Named alone, a booter is no catalogue and is matched too.
    run = In(Tvl("match --dat boot.dat boot/booter.img"));
    EXPECT_EQ(run.status, 0) << run.err;
    // Only the image's line is looked for, because with one image named the other three games of
    // boot.dat are missing and the rest of the report differs.
    EXPECT_NE(run.out.find("boot/booter.img: Booter (booter.img) by sector image\n"),
              std::string::npos)
        << run.out;

    // The collection's own DAT holds them, the ImageDisk file as its sector image.
    run = In(Tvl("dat boot -o own.dat"));
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string written = scratch_.Read("own.dat");
    tvl::dat::TextDatStream stream(written);
    const tvl::Result<tvl::dat::Dat> own = tvl::dat::ReadDat(stream, "own.dat");
    ASSERT_TRUE(own.ok()) << own.message();
    // One game is written for each image, in the order of their paths, so b720 comes before
    // booter. The count is asserted because the lines below index into games.
    ASSERT_EQ(own->games.size(), 4u);
    // The rom is named .img though the file is b720.imd, since its sums are those of the sector
    // image. at(0) throws if a game has no roms, which fails the test instead of reading past the
    // end.
    EXPECT_EQ(own->games[0].roms.at(0).name, "b720.img");
    EXPECT_EQ(own->games[0].roms.at(0).sha1, b720.sha1);
    EXPECT_EQ(own->games[1].roms.at(0).sha1, booter.sha1);

    // The catalogue lists the diskette tavello can label, and skips the others as before.
    run = In(Tvl("catalog boot"));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("boot/quest.img"), std::string::npos) << run.out;
    // The search is for "booter" and not "boot", because the folder's name is part of the path
    // boot/quest.img that must be listed.
    EXPECT_EQ(run.out.find("booter"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("b720"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("zipped"), std::string::npos) << run.out;
}

// A member named through its archive is the image `tvl dir` reads there, whether or not it
// holds a FAT volume, for tvl match and tvl dat alike.
TEST_F(MatchCommand, AnArchivesMemberGivenAsAPathIsMatched) {
    Shell("head -c 368640 /dev/urandom > booter.img && zip -q coll/boot.zip booter.img");
    const tvl::image::ImageSums booter = SumsOfFile(scratch_.File("booter.img"));
    scratch_.Put("pc.dat", Logiqx());
    scratch_.Put("boot.dat",
                 "<?xml version=\"1.0\"?>\n<datafile>\n<header><name>Booters</name></header>\n"
                 "<game name=\"Booter\">" +
                     Rom("booter.img", booter) + "</game>\n</datafile>\n");
    // The path is quoted for the shell, which would otherwise split it at its spaces and stumble
    // over the parentheses.
    ShellResult run = In(Tvl("match --dat pc.dat 'coll/quest.zip/Quest (Disk 1).img'"));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    // Only the start is compared: with this one image given, Solo and Gone are both missing, so
    // the lines on games are not those of kLines.
    EXPECT_TRUE(run.out.starts_with(
        "coll/quest.zip/Quest (Disk 1).img: Quest (Quest (Disk 1).img) by sector image\n"))
        << run.out;
    run = In(Tvl("match --dat boot.dat coll/boot.zip/booter.img"));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(
        run.out.starts_with("coll/boot.zip/booter.img: Booter (booter.img) by sector "
                            "image\n"))
        << run.out;
    run = In(Tvl("dat coll/boot.zip/booter.img -o own.dat"));
    ASSERT_EQ(run.status, 0) << run.err;
    // Finding the member's sha1 shows that the DAT describes the image inside the archive and not
    // boot.zip itself.
    EXPECT_NE(scratch_.Read("own.dat").find(booter.sha1), std::string::npos);
    // A member the archive does not hold is named as the one path that could not be read.
    run = In(Tvl("match --dat boot.dat coll/boot.zip/nosuch.img"));
    // An image that cannot be read ends with status 1; status 2 is kept for a wrong command line,
    // a DAT that cannot be used or an output that is refused.
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.err.starts_with("tvl match: coll/boot.zip/nosuch.img: ")) << run.err;
    // "Not a directory" is what a file system answers to a path that leads through a plain file,
    // and it would mislead here, where the archive is there and only its member is not.
    EXPECT_EQ(run.err.find("not a directory"), std::string::npos) << run.err;
}

TEST_F(MatchCommand, NarrowsToTheMissingOrTheUnknown) {
    scratch_.Put("pc.dat", Logiqx());
    ShellResult run = In(Tvl("match --dat pc.dat --only-missing coll"));
    EXPECT_EQ(run.out,
              "Quest: partial, missing Quest (Disk 2).img\nGone: missing\n"
              "1 game complete, 1 partial, 1 missing; 2 images matched, 1 unknown, 1 duplicate\n");
    run = In(Tvl("match --dat pc.dat --only-unknown coll"));
    EXPECT_EQ(run.out,
              "coll/unknown.img: unknown\n"
              "1 game complete, 1 partial, 1 missing; 2 images matched, 1 unknown, 1 duplicate\n");
}

TEST_F(MatchCommand, JsonGivesEveryImageAndGame) {
    scratch_.Put("pc.dat", Logiqx());
    const ShellResult run = In(Tvl("match --dat pc.dat --json coll"));
    ASSERT_EQ(run.status, 0) << run.err;
    const nlohmann::json report = nlohmann::json::parse(run.out);
    // The sizes are asserted before indexing, as reading past the end of a constant JSON array is
    // undefined. The images stand in the order of kLines: 0 is the zip's member, 1 solo.imd, 2
    // unknown.img and 3 zcopy.img.
    ASSERT_EQ(report["images"].size(), 4u);
    const nlohmann::json& zipped = report["images"][0];
    EXPECT_EQ(zipped["image"], "coll/quest.zip/Quest (Disk 1).img");
    EXPECT_EQ(zipped["status"], "matched");
    EXPECT_EQ(zipped["game"], "Quest");
    EXPECT_EQ(zipped["rom"], "Quest (Disk 1).img");
    EXPECT_EQ(zipped["by"], "sector image");
    EXPECT_EQ(zipped["dat"], "pc.dat");
    EXPECT_EQ(report["images"][2]["status"], "unknown");
    EXPECT_TRUE(report["images"][2]["game"].is_null());
    EXPECT_EQ(report["images"][3]["status"], "duplicate");
    EXPECT_EQ(report["images"][3]["duplicate_of"], "coll/quest.zip/Quest (Disk 1).img");
    ASSERT_EQ(report["games"].size(), 3u);
    EXPECT_EQ(report["games"][0]["name"], "Quest");
    EXPECT_EQ(report["games"][0]["status"], "partial");
    // missing is a list even when it names a single rom, hence the explicit one-element array to
    // compare with.
    EXPECT_EQ(report["games"][0]["missing"], nlohmann::json::array({"Quest (Disk 2).img"}));
    EXPECT_EQ(report["games"][1]["status"], "complete");
    EXPECT_EQ(report["games"][2]["status"], "missing");
    // The totals must add up to the lists above: 1 + 1 + 1 for the 3 games and 2 + 1 + 1 for the 4
    // images.
    const nlohmann::json& totals = report["totals"];
    EXPECT_EQ(totals["games_complete"], 1);
    EXPECT_EQ(totals["games_partial"], 1);
    EXPECT_EQ(totals["games_missing"], 1);
    EXPECT_EQ(totals["images_matched"], 2);
    EXPECT_EQ(totals["images_unknown"], 1);
    EXPECT_EQ(totals["images_duplicate"], 1);
}

TEST_F(MatchCommand, TheFixdatHoldsWhatIsMissingAndNeverReplacesAnInput) {
    scratch_.Put("pc.dat", Logiqx());
    const ShellResult run = In(Tvl("match --dat pc.dat --fixdat fix.dat coll"));
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string written = scratch_.Read("fix.dat");
    tvl::dat::TextDatStream stream(written);
    // The fixdat is read back with tvl's own reader, so it must be a DAT that can be given to
    // --dat in turn, not merely hold the right words.
    const tvl::Result<tvl::dat::Dat> fixdat = tvl::dat::ReadDat(stream, "fix.dat");
    ASSERT_TRUE(fixdat.ok()) << fixdat.message();
    EXPECT_EQ(fixdat->name, "PC Set (fixdat)");
    // Solo is complete and left out. Quest stays with only the rom it lacks, keeping its
    // description, and Gone stays as a game with nothing found.
    ASSERT_EQ(fixdat->games.size(), 2u);
    EXPECT_EQ(fixdat->games[0].name, "Quest");
    EXPECT_EQ(fixdat->games[0].description, "Quest of the Ages (1987)");
    ASSERT_EQ(fixdat->games[0].roms.size(), 1u);
    EXPECT_EQ(fixdat->games[0].roms[0].name, "Quest (Disk 2).img");
    EXPECT_EQ(fixdat->games[0].roms[0].sha1, quest2_.sha1);
    EXPECT_EQ(fixdat->games[1].name, "Gone");

    // The fixdat may be neither the DAT it is made from, nor an image matched, nor any file of
    // the user's that is no DAT.
    scratch_.Put("notes.txt", "Kept.\n");
    for (const char* output : {"pc.dat", "coll/unknown.img", "coll/quest.zip", "notes.txt"}) {
        SCOPED_TRACE(output);
        const std::string before = scratch_.Read(output);
        const ShellResult refused =
            In(Tvl(std::string("match --dat pc.dat --fixdat ") + output + " coll"));
        EXPECT_EQ(refused.status, 2);
        EXPECT_NE(refused.err.find(output), std::string::npos) << refused.err;
        // Compared inside EXPECT_TRUE and not with EXPECT_EQ, so that a failure does not print a
        // whole image into the log.
        EXPECT_TRUE(scratch_.Read(output) == before);
    }
}

TEST_F(MatchCommand, ABadDatIsRefusedWithItsFileAndLineAndStatusTwo) {
    // The bad crc is on the third line of this text, which is where the 3 in the expected message
    // comes from; moving the rom changes it. A DAT that does not exist is told without a line
    // number.
    scratch_.Put(
        "bad.dat",
        "<datafile>\n<game name=\"x\">\n<rom name=\"r\" crc=\"xyz\"/>\n</game></datafile>\n");
    scratch_.Put("text.txt", "Some notes.\n");
    const struct {
        const char* dat;
        const char* message;
    } cases[] = {
        {"bad.dat", "tvl match: bad.dat:3: crc \"xyz\" is not 8 hexadecimal digits\n"},
        {"text.txt", "tvl match: text.txt:1: not a DAT file: neither XML nor clrmamepro text\n"},
        {"none.dat", "tvl match: none.dat: no such file or directory\n"},
    };
    for (const auto& bad : cases) {
        SCOPED_TRACE(bad.dat);
        const ShellResult run = In(Tvl(std::string("match --dat ") + bad.dat + " coll"));
        EXPECT_EQ(run.status, 2);
        // Nothing is printed on standard output, so the DAT has to be read and accepted before any
        // image is reported.
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, bad.message);
    }
}

TEST_F(MatchCommand, ACollectionMatchedAgainstItsOwnDatIsComplete) {
    ShellResult run = In(Tvl("dat coll -o own.dat"));
    ASSERT_EQ(run.status, 0) << run.err;
    // The note goes to standard error, which leaves standard output free for the DAT itself when
    // the output is given as -.
    EXPECT_EQ(run.err, "tvl dat: 4 diskettes written to own.dat\n");
    const std::string written = scratch_.Read("own.dat");
    tvl::dat::TextDatStream stream(written);
    const tvl::Result<tvl::dat::Dat> own = tvl::dat::ReadDat(stream, "own.dat");
    ASSERT_TRUE(own.ok()) << own.message();
    // The copy counts too: zcopy.img gets a game of its own beside the zip's member, though their
    // bytes are the same. The DAT's name, own, is that of the file it is written to, without its
    // extension.
    ASSERT_EQ(own->games.size(), 4u);
    EXPECT_EQ(own->name, "own");
    // The ImageDisk file's rom is its sector image: the raw diskette, named as one.
    EXPECT_EQ(own->games[1].name, "solo");
    ASSERT_EQ(own->games[1].roms.size(), 1u);
    EXPECT_EQ(own->games[1].roms[0].name, "solo.img");
    EXPECT_EQ(own->games[1].roms[0].size, solo_.bytes);
    EXPECT_EQ(own->games[1].roms[0].crc32, solo_.crc32);
    EXPECT_EQ(own->games[1].roms[0].md5, solo_.md5);
    EXPECT_EQ(own->games[1].roms[0].sha1, solo_.sha1);

    // Written again over the DAT it wrote, but never over an image or another file.
    run = In(Tvl("dat coll -o own.dat"));
    EXPECT_EQ(run.status, 0) << run.err;
    // One image is part of the collection and the other lies outside it; both must be refused with
    // status 2 and keep their bytes.
    for (const char* output : {"coll/unknown.img", "q1.img"}) {
        SCOPED_TRACE(output);
        const std::string before = scratch_.Read(output);
        EXPECT_EQ(In(Tvl(std::string("dat coll -o ") + output)).status, 2);
        EXPECT_TRUE(scratch_.Read(output) == before);
    }

    run = In(Tvl("match --dat own.dat coll"));
    ASSERT_EQ(run.status, 0) << run.err;
    // 4 games are complete with only 3 images matched because the games made from quest.zip and
    // zcopy.img have roms with the same sums: one image completes both, and the other is told as
    // its duplicate.
    EXPECT_NE(run.out.find("4 games complete, 0 partial, 0 missing; 3 images matched, 0 unknown, "
                           "1 duplicate\n"),
              std::string::npos)
        << run.out;
}

}  // namespace

// A DAT or a fixdat made while a path or an image could not be read would describe part of
// the collection as the whole: neither is written, and the file there stays as it was.
TEST_F(MatchCommand, NoDatIsWrittenFromPartOfTheCollection) {
    scratch_.Put("pc.dat", Logiqx());
    // Both outputs already hold a proper DAT, which tvl may otherwise write over. The refusal can
    // then only come from what could not be read, not from the rule that protects files that are
    // no DAT.
    scratch_.Put("own.dat", "<datafile><header><name>own</name></header></datafile>\n");
    scratch_.Put("fix.dat", "<datafile><header><name>fix</name></header></datafile>\n");
    // The catalogue itself can be read, but the image it lists does not exist, so the failure
    // comes one step later than with a mistyped folder.
    scratch_.Put("broken.csv", "image,name\nnowhere.img,GONE\n");
    const struct {
        const char* description;
        const char* command;
        const char* output;
        const char* message;
    } cases[] = {
        {"tvl dat of a mistyped folder", "dat colection -o own.dat", "own.dat",
         "tvl dat: no DAT written: not every path and image could be read, and own.dat is "
         "left as it was\n"},
        {"tvl dat of a catalogue whose image is gone", "dat broken.csv -o own.dat", "own.dat",
         "tvl dat: no DAT written: not every path and image could be read, and own.dat is "
         "left as it was\n"},
        {"tvl match --fixdat with a mistyped folder",
         "match --dat pc.dat colection --fixdat "
         "fix.dat",
         "fix.dat",
         "tvl match: no fixdat written: not every path and image could be read, and fix.dat "
         "is left as it was\n"},
    };
    for (const auto& partial : cases) {
        SCOPED_TRACE(partial.description);
        const std::string before = scratch_.Read(partial.output);
        const ShellResult run = In(Tvl(partial.command));
        EXPECT_EQ(run.status, 1);
        // Only the end is compared, because the message on the path or image that could not be
        // read may come before it.
        EXPECT_TRUE(run.err.ends_with(partial.message)) << run.err;
        EXPECT_EQ(scratch_.Read(partial.output), before);
    }
    // To standard output nothing is printed either.
    const ShellResult run = In(Tvl("dat colection coll -o -"));
    // coll can be read, yet none of it may appear: what has gone to standard output cannot be
    // taken back, so the DAT has to be held until every path has been read. The message ends
    // sooner here, as there is no file to speak of.
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(
        run.err.ends_with("tvl dat: no DAT written: not every path and image could be "
                          "read\n"))
        << run.err;
}
