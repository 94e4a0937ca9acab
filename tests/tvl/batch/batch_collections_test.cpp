// A batch over a collection as it is held: members of archives and containers beside raw
// images, their checksums against those of the field's tools, and a container whose decoder
// crashes failing its own row only.
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/csv_rows.hpp"
#include "support/disk_images.hpp"
#include "support/fat_edits.hpp"
#include "support/sector_dumps.hpp"
#include "support/shell_in_folder.hpp"
#include "support/text.hpp"

namespace {

using namespace tavello::testing;

TEST(BatchCollections, ReportChecksumsAreThoseOfTheMembersBytes) {
    const ScratchFolder scratch;
    tavello::testing::MakeDiskette(scratch.File("ONE.IMA"), 720, {{"A.TXT", 500}}, "ONE");
    tavello::testing::MakeDiskette(scratch.File("TWO.IMA"), 360, {{"B.TXT", 900}}, "TWO");
    const ShellResult made =
        In(scratch,
           "(head -c 200000 /dev/urandom > r.bin && mcopy -i ONE.IMA r.bin ::R.BIN && "
           "zip -q set.zip ONE.IMA TWO.IMA && 7z a -bd -bso0 two.7z TWO.IMA && "
           "dsktrans -otype imd TWO.IMA two.imd && "
           "dsktrans -otype copyqm TWO.IMA two.cqm && head -c 300 two.cqm > cut.cqm) "
           ">/dev/null 2>&1");
    ASSERT_EQ(made.status, 0) << made.err;
    tavello::testing::WriteBytes(scratch.File("catalog.csv"),
                                 "image,name,master\n"
                                 "set.zip/ONE.IMA,One,n\n"
                                 "cut.cqm,Broken,n\n"
                                 "two.7z,Two,n\n"
                                 "two.imd,Two again,n\n"
                                 "TWO.IMA,Two raw,n\n");
    const ShellResult run =
        In(scratch, Quote(TVL_EXECUTABLE) + " batch catalog.csv -o - --report report.csv -j 2");
    EXPECT_EQ(run.status, 1) << run.err;  // the broken row fails, the others go on
    const auto rows = ParseCsv(scratch.Read("report.csv"));
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[0][17], "format");
    const struct {
        const char* format;
        const char* bytes_of;  // a command printing the bytes the sums are of
    } expected[] = {
        {"FAT12 720K in zip", "bsdtar -xOf set.zip ONE.IMA"},
        {nullptr, nullptr},
        {"FAT12 360K in 7z", "bsdtar -xOf two.7z TWO.IMA"},
        {"FAT12 360K IMD", "cat two.imd"},
        {"FAT12 360K", "cat TWO.IMA"},
    };
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const std::vector<std::string>& row = rows[i + 1];
        SCOPED_TRACE(row[0]);
        if (expected[i].format == nullptr) {
            EXPECT_EQ(row[16].find("not a readable CopyQM image"), 0u) << row[16];
            EXPECT_EQ(row[22], "");  // no sectors, no damage counted
            continue;
        }
        EXPECT_EQ(row[22], "0");
        EXPECT_EQ(row[16], "ok");
        EXPECT_EQ(row[17], expected[i].format);
        const std::string bytes = expected[i].bytes_of;
        EXPECT_EQ(row[18], FirstWord(In(scratch, bytes + " | wc -c | tr -d '\\n'").out));
        EXPECT_EQ(row[19], FirstWord(In(scratch, bytes + " | gzip -c | tail -c8 | od -An "
                                                         "-tx4 -N4 | tr -d ' \\n'")
                                         .out));
        EXPECT_EQ(row[20], FirstWord(In(scratch, bytes + " | md5sum").out));
        EXPECT_EQ(row[21], FirstWord(In(scratch, bytes + " | sha1sum").out));
    }
}

// The JSON report holds what the CSV holds, and each diskette's file names.
TEST(BatchCollections, JsonReportHoldsTheCsvsRowsAndTheFileNames) {
    const ScratchFolder scratch;
    tavello::testing::MakeDiskette(scratch.File("ONE.IMA"), 720, {{"A.TXT", 500}, {"B.DAT", 9}},
                                   "ONE");
    ASSERT_EQ(In(scratch, "zip -q one.zip ONE.IMA").status, 0);
    tavello::testing::WriteBytes(scratch.File("catalog.csv"),
                                 "image,name,master,comment 1\n"
                                 "one.zip,One,y,\"First, line\"\n"
                                 "gone.img,Gone,n\n");
    const std::string batch = Quote(TVL_EXECUTABLE) + " batch catalog.csv -o - --report ";
    ASSERT_EQ(In(scratch, batch + "report.csv").status, 1);
    ASSERT_EQ(In(scratch, batch + "report.json").status, 1);
    const auto csv = ParseCsv(scratch.Read("report.csv"));
    const nlohmann::json json = nlohmann::json::parse(scratch.Read("report.json"));
    ASSERT_EQ(json["diskettes"].size(), 2u);
    const nlohmann::json& one = json["diskettes"][0];
    EXPECT_EQ(one["image"], csv[1][0]);
    EXPECT_EQ(one["name"], csv[1][1]);
    EXPECT_EQ(one["master"], true);
    EXPECT_EQ(std::to_string(one["files"].get<int>()), csv[1][3]);
    EXPECT_EQ(std::to_string(one.at("free_bytes").get<long long>()), csv[1][4]);
    EXPECT_EQ(one["comments"][0], "First, line");
    EXPECT_EQ(one["status"], "ok");
    EXPECT_EQ(one["format"], csv[1][17]);
    EXPECT_EQ(std::to_string(one["bytes"].get<long long>()), csv[1][18]);
    EXPECT_EQ(one["crc32"], csv[1][19]);
    EXPECT_EQ(one["md5"], csv[1][20]);
    EXPECT_EQ(one["sha1"], csv[1][21]);
    EXPECT_EQ(one.at("file_names"), (std::vector<std::string>{"A.TXT", "B.DAT"}));
    const nlohmann::json& gone = json["diskettes"][1];
    EXPECT_EQ(gone["status"], csv[2][16]);
    EXPECT_TRUE(gone["files"].is_null());
    EXPECT_TRUE(gone.at("file_names").empty());
}

// Matched against a DAT, each row of the report names the game its image is and whether it
// was matched, unknown or a copy of an earlier row's; a row whose image was not read has
// neither.
TEST(BatchCollections, ReportTellsEachImagesGameFromTheDats) {
    const ScratchFolder scratch;
    tavello::testing::MakeDiskette(scratch.File("ONE.IMA"), 720, {{"A.TXT", 500}}, "ONE");
    tavello::testing::MakeDiskette(scratch.File("TWO.IMA"), 360, {{"B.TXT", 900}}, "TWO");
    tavello::testing::MakeDiskette(scratch.File("ODD.IMA"), 360, {{"C.TXT", 90}}, "ODD");
    const ShellResult made =
        In(scratch,
           "(zip -q set.zip ONE.IMA && dsktrans -otype imd TWO.IMA two.imd && "
           "dsktrans -otype copyqm TWO.IMA two.cqm && head -c 300 two.cqm > cut.cqm && "
           "rom() { echo \"<rom name=\\\"$1\\\" size=\\\"$(stat -c %s $1)\\\" "
           "sha1=\\\"$(sha1sum $1 | cut -c1-40)\\\"/>\"; } && "
           "{ echo '<datafile><game name=\"One Game\">'; rom ONE.IMA; "
           "echo '</game><game name=\"Two Game\">'; rom TWO.IMA; echo '</game></datafile>'; } "
           "> pc.dat) >/dev/null 2>&1");
    ASSERT_EQ(made.status, 0) << made.err;
    tavello::testing::WriteBytes(scratch.File("catalog.csv"),
                                 "image,name,master\n"
                                 "set.zip/ONE.IMA,One,n\n"
                                 "cut.cqm,Broken,n\n"
                                 "two.imd,Two,n\n"
                                 "TWO.IMA,Two raw,n\n"
                                 "ODD.IMA,Odd,n\n");
    const std::string batch = Quote(TVL_EXECUTABLE) + " batch catalog.csv -o - --dat pc.dat -j 3 ";
    ASSERT_EQ(In(scratch, batch + "--report report.csv").status, 1);  // the broken row
    ASSERT_EQ(In(scratch, batch + "--report report.json").status, 1);
    const auto rows = ParseCsv(scratch.Read("report.csv"));
    const nlohmann::json json = nlohmann::json::parse(scratch.Read("report.json"));
    ASSERT_EQ(rows.size(), 6u);
    ASSERT_EQ(rows[0].size(), 25u);
    EXPECT_EQ(rows[0][23], "dat_game");
    EXPECT_EQ(rows[0][24], "dat_status");
    const struct {
        const char* game;
        const char* status;
    } expected[] = {
        {"One Game", "matched"},   {"", ""},        {"Two Game", "matched"},
        {"Two Game", "duplicate"}, {"", "unknown"},
    };
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(rows[i + 1][0]);
        EXPECT_EQ(rows[i + 1][23], expected[i].game);
        EXPECT_EQ(rows[i + 1][24], expected[i].status);
        const nlohmann::json& diskette = json["diskettes"][i];
        if (expected[i].game[0] == '\0')
            EXPECT_TRUE(diskette["dat_game"].is_null());
        else
            EXPECT_EQ(diskette["dat_game"], expected[i].game);
        if (expected[i].status[0] == '\0')
            EXPECT_TRUE(diskette["dat_status"].is_null());
        else
            EXPECT_EQ(diskette["dat_status"], expected[i].status);
    }
    // Without DATs the report keeps its columns; DATs without a report would tell nothing.
    ASSERT_EQ(
        In(scratch, Quote(TVL_EXECUTABLE) + " batch catalog.csv -o - --report plain.csv").status,
        1);
    EXPECT_EQ(ParseCsv(scratch.Read("plain.csv"))[0].size(), 23u);
    const ShellResult alone = In(scratch, batch);
    EXPECT_EQ(alone.status, 2);
    EXPECT_NE(alone.err.find("--dat"), std::string::npos) << alone.err;
}

// Each diskette's damage is counted as `tvl check` counts its findings, in the CSV and the JSON.
TEST(BatchCollections, ReportCountsEachDiskettesDamage) {
    const ScratchFolder scratch;
    tavello::testing::MakeDiskette(scratch.File("WHOLE.IMA"), 720, {{"A.TXT", 500}}, "WHOLE");
    // A cluster in use in the first FAT copy alone: the copies differ, and it is lost.
    std::string lost = scratch.Read("WHOLE.IMA");
    PutFat12Entry(lost, 512, 100, 0xFFF);
    scratch.Put("LOST.IMA", lost);
    // A dump whose first sector of A.TXT (cluster 2, sector 14) was read with a data error.
    scratch.Put("dump.imd",
                ImageDiskFile(scratch.Read("WHOLE.IMA"), 80, 2, 9, {{14, ImdRecord::kDataError}}));
    ASSERT_EQ(In(scratch, Quote(TVL_EXECUTABLE) + " check LOST.IMA").status, 1);
    tavello::testing::WriteBytes(scratch.File("catalog.csv"),
                                 "image,name,master\n"
                                 "WHOLE.IMA,Whole,n\n"
                                 "LOST.IMA,Lost,n\n"
                                 "dump.imd,Dump,n\n"
                                 "gone.img,Gone,n\n");
    const std::string batch = Quote(TVL_EXECUTABLE) + " batch catalog.csv -o - --report ";
    ASSERT_EQ(In(scratch, batch + "report.csv").status, 1);
    ASSERT_EQ(In(scratch, batch + "report.json").status, 1);
    const auto csv = ParseCsv(scratch.Read("report.csv"));
    const nlohmann::json json = nlohmann::json::parse(scratch.Read("report.json"));
    ASSERT_EQ(csv.size(), 5u);
    ASSERT_EQ(json["diskettes"].size(), 4u);
    EXPECT_EQ(csv[0][22], "damage");
    const char* expected[] = {"0", "2", "1", ""};
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(csv[i + 1][0]);
        EXPECT_EQ(csv[i + 1][22], expected[i]);
        const nlohmann::json& damage = json["diskettes"][i].at("damage");
        EXPECT_EQ(damage.is_null() ? "" : std::to_string(damage.get<int>()), expected[i]);
    }
}

}  // namespace

// Beside the root's names, the JSON report holds each diskette's whole tree, as `tvl ls
// --json` gives it, whatever holds the image; the label still lists the root.
TEST(BatchCollections, JsonReportHoldsEachDiskettesWholeTreeAsLsGivesIt) {
    const ScratchFolder scratch;
    tavello::testing::MakeTreeDiskette(scratch.File("TREE.IMA"), 1440);
    ASSERT_EQ(In(scratch, "zip -q tree.zip TREE.IMA").status, 0);
    tavello::testing::WriteBytes(scratch.File("catalog.csv"),
                                 "image,name,master\nTREE.IMA,Tree,n\ntree.zip,Zipped,n\n");
    ASSERT_EQ(In(scratch, Quote(TVL_EXECUTABLE) + " batch catalog.csv -o - --report r.json").status,
              0);
    const nlohmann::json json = nlohmann::json::parse(scratch.Read("r.json"));
    const nlohmann::json ls =
        nlohmann::json::parse(In(scratch, Quote(TVL_EXECUTABLE) + " ls --json TREE.IMA").out);
    ASSERT_EQ(json["diskettes"].size(), 2u);
    for (const nlohmann::json& diskette : json["diskettes"]) {
        SCOPED_TRACE(diskette["image"].get<std::string>());
        EXPECT_EQ(diskette.at("entries"), ls.at("entries"));
        // The root's names, the hidden folder EMPTY left out, in directory order.
        std::vector<std::string> names = diskette.at("file_names");
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names,
                  (std::vector<std::string>{"DOCSAN~1", "FULL", "GAMES", "LONGFO~1", "SYS"}));
    }
}
