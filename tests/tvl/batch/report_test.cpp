// The batch report: a CSV that a spreadsheet and the catalogue reader both read back as written,
// and its JSON form with keys a JSON reader can name.
#include "batch/report.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "batch/catalog.hpp"
#include "support/csv_rows.hpp"

namespace tvl::batch {
namespace {

using tavello::testing::ParseCsv;

// Two rows cover both ends: one with its figures filled in and one that failed before it had any.
// The cells are compared after parsing, and the raw bytes only where the quoting or the line ends
// matter.
TEST(ReportCsvTest, WritesEveryColumnAndReadsBackAsWritten) {
    ReportRow ok;
    ok.image = "disks/games.img";
    ok.name = "GAMES";
    ok.master = true;
    ok.files = 23;
    ok.free_bytes = 179200;
    // Must come out as 1500000000: a figure of this size is written in plain digits, not as
    // 1.5e+09.
    ok.used_bytes = 1.5e9;
    ok.sides = "2S";
    ok.labels = 2;
    // Each text tries one thing the CSV could lose: a comma, double quotes, a leading blank and
    // letters outside ASCII. The empty ones must keep their columns, so that the last text still
    // lands in comment 8.
    ok.comments = {"Arcade, adventure", "Say \"hi\"", "", " indented", "", "", "",
                   "\xC3\xA9t\xC3\xA9"};
    ok.format = "FAT12 720K in zip";
    ok.bytes = 737280;
    ok.crc32 = "0a1b2c3d";
    ok.md5 = "d41d8cd98f00b204e9800998ecf8427e";
    ok.sha1 = "da39a3ee5e6b4b0d3255bfef95601890afd80709";
    ok.damage = 3;
    ReportRow failed;
    failed.image = "odd,name.img";
    failed.name = "Odd";
    // Only the message reaches the status column, where a good row has "ok"; the kind is not
    // written.
    failed.status = Failure{FailureKind::kTavello, "tavello fatal error 61 at step 1110"};

    const std::string bytes = ReportCsv({ok, failed});
    EXPECT_NE(bytes.find("\r\n"), std::string::npos);
    const auto rows = ParseCsv(bytes);
    // The header and the two rows. The assertion has to stop the test here, since the rows are
    // indexed below.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0],
              (std::vector<std::string>{
                  "image",     "name",      "master",    "files",     "free bytes", "used bytes",
                  "sides",     "labels",    "comment 1", "comment 2", "comment 3",  "comment 4",
                  "comment 5", "comment 6", "comment 7", "comment 8", "status",     "format",
                  "bytes",     "crc32",     "md5",       "sha1",      "damage"}));
    // The master flag is written as y or n, the same letters the catalogue reader takes.
    EXPECT_EQ(rows[1], (std::vector<std::string>{"disks/games.img",
                                                 "GAMES",
                                                 "y",
                                                 "23",
                                                 "179200",
                                                 "1500000000",
                                                 "2S",
                                                 "2",
                                                 "Arcade, adventure",
                                                 "Say \"hi\"",
                                                 "",
                                                 " indented",
                                                 "",
                                                 "",
                                                 "",
                                                 "\xC3\xA9t\xC3\xA9",
                                                 "ok",
                                                 "FAT12 720K in zip",
                                                 "737280",
                                                 "0a1b2c3d",
                                                 "d41d8cd98f00b204e9800998ecf8427e",
                                                 "da39a3ee5e6b4b0d3255bfef95601890afd80709",
                                                 "3"}));
    // A row with no label leaves its figures empty, never 0.
    EXPECT_EQ(rows[2], (std::vector<std::string>{"odd,name.img",
                                                 "Odd",
                                                 "n",
                                                 "",
                                                 "",
                                                 "",
                                                 "",
                                                 "",
                                                 "",
                                                 "",
                                                 "",
                                                 "",
                                                 "",
                                                 "",
                                                 "",
                                                 "",
                                                 "tavello fatal error 61 at step 1110",
                                                 "",
                                                 "",
                                                 "",
                                                 "",
                                                 "",
                                                 ""}));
    // Plain fields stay unquoted, so the figures read as numbers everywhere.
    EXPECT_NE(bytes.find(",23,179200,1500000000,2S,2,"), std::string::npos);
}

TEST(ReportCsvTest, FiguresThatAreNotWholeKeepSevenDigits) {
    ReportRow row;
    row.free_bytes = 1234.5;
    row.used_bytes = 3.4e38;
    const auto rows = ParseCsv(ReportCsv({row}));
    ASSERT_EQ(rows.size(), 2u);
    // Columns 4 and 5 are the free and the used bytes. A fraction is kept as it is, and a figure
    // as large as 3.4e38 goes into exponent form, unlike the 1.5e9 of the test above.
    EXPECT_EQ(rows[1][4], "1234.5");
    EXPECT_EQ(rows[1][5], "3.4e+38");
}

// The report is data, matched against DATs and read back as a catalogue: a cell that begins
// as a spreadsheet's formula does is written as it is, never prefixed or quoted away.
TEST(ReportCsvTest, CellsThatLookLikeFormulasStayAsTheyAre) {
    ReportRow row;
    row.image = "=HYPERLINK(\"x\").img";
    row.name = "+GAMES";
    row.comments = {"-1", "@SUM(A1)", "=1+1"};
    const std::string bytes = ReportCsv({row});
    // The image is quoted only because it holds double quotes, which are doubled inside; the
    // equals sign plays no part, as the bare +GAMES shows. The leading CR LF ties the match to the
    // start of the row.
    EXPECT_NE(bytes.find("\r\n\"=HYPERLINK(\"\"x\"\").img\",+GAMES,n,"), std::string::npos)
        << bytes;
    // The commas on both sides show that the three comments stand without quotes or a prefix.
    EXPECT_NE(bytes.find(",-1,@SUM(A1),=1+1,"), std::string::npos) << bytes;
    const auto rows = ParseCsv(bytes);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1][0], row.image);
    EXPECT_EQ(rows[1][1], row.name);
    EXPECT_EQ(rows[1][8], "-1");
    EXPECT_EQ(rows[1][9], "@SUM(A1)");
    EXPECT_EQ(rows[1][10], "=1+1");
    // The report begins with the image and name columns as a catalogue does, so ReadCatalog can
    // take the same bytes and finds one row below the header.
    const Catalog read = ReadCatalog(bytes);
    ASSERT_EQ(read.rows.size(), 1u);
    EXPECT_EQ(read.rows[0].image, row.image);
    EXPECT_EQ(read.rows[0].name, row.name);
}

// Every key in snake_case, in the order the manual lists them, and the comments as the lines
// the diskette has: the empty ones after the last text are left out, those between kept.
TEST(ReportJsonTest, KeysAreSnakeCaseAndCommentsAreTheDiskettesLines) {
    // The comments as a row holds them, always in eight places, and the shorter list that the JSON
    // must give. Places left out of an initialiser are empty strings.
    struct Case {
        const char* what;
        std::array<std::string, dos::kCommentLines> comments;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"no comment", {}, {}},
        {"one line", {"Arcade"}, {"Arcade"}},
        {"an empty line between two",
         {"Arcade", "", "Shareware, 1986"},
         {"Arcade", "", "Shareware, 1986"}},
        {"an empty first line", {"", "Second"}, {"", "Second"}},
        {"blanks are text", {"Arcade", " "}, {"Arcade", " "}},
        {"all eight",
         {"1", "2", "3", "4", "5", "6", "7", "8"},
         {"1", "2", "3", "4", "5", "6", "7", "8"}},
    };
    // The rows are written one at a time and collected here, then ReportFile makes a single JSON
    // document of them. Both calls are given the same report name.
    std::string lines;
    for (const Case& c : cases) {
        ReportRow row;
        // The image carries the case's name, so a printed report shows which row belongs to which
        // case.
        row.image = c.what;
        row.comments = c.comments;
        row.file_names = {"A.TXT"};
        lines += ReportLine("report.json", row);
    }
    // ordered_json keeps the keys in the order of the text. The plain json type sorts them, and
    // the comparison of the key order below would then fail.
    const nlohmann::ordered_json report =
        nlohmann::ordered_json::parse(ReportFile("report.json", lines));
    // One diskette for each case, in the order they were added, which lets the loop pair them by
    // index.
    ASSERT_EQ(report["diskettes"].size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].what);
        const nlohmann::ordered_json& row = report["diskettes"][i];
        std::vector<std::string> keys;
        for (const auto& item : row.items()) keys.push_back(item.key());
        // The keys are there even though these rows set no figures or checksums. The eight comment
        // columns of the CSV become one "comments" list here, and file_names and entries come on
        // top.
        EXPECT_EQ(keys, (std::vector<std::string>{"image", "name", "master", "files", "free_bytes",
                                                  "used_bytes", "sides", "labels", "comments",
                                                  "status", "format", "bytes", "crc32", "md5",
                                                  "sha1", "damage", "file_names", "entries"}));
        // The row without comments must give an empty list, not null: get() would throw on a null.
        EXPECT_EQ(row["comments"].get<std::vector<std::string>>(), cases[i].lines);
        EXPECT_EQ(row["file_names"].get<std::vector<std::string>>(),
                  std::vector<std::string>{"A.TXT"});
    }
}

}  // namespace
}  // namespace tvl::batch
