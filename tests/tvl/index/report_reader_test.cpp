/*
 * Checks that ReadReport turns a JSON report into diskettes and refuses what is not one. Each test
 * text is written to a file, read through ReadBytes, and judged by the returned status together
 * with the diskettes that the callback received. The two are separate results: a report can fail
 * after some diskettes have already been handed over.
 */
#include "index/report_reader.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/disk_images.hpp"

namespace tvl::index {
namespace {

using tavello::testing::ScratchFolder;

struct Read {
    Status status = Done();
    std::vector<Diskette> diskettes;
};

// The callback copies each diskette as it arrives, so the list keeps their order and outlives the
// scratch folder, which is gone when this returns. A failed read still returns the diskettes
// received before it.
Read ReadBytes(const std::string& bytes) {
    const ScratchFolder folder;
    folder.Put("report.json", bytes);
    Read read;
    read.status = ReadReport(folder.File("report.json"),
                             [&](const Diskette& diskette) { read.diskettes.push_back(diskette); });
    return read;
}

TEST(ReportReaderTest, GivesEachDisketteItsImageAndTree) {
    const Read read = ReadBytes(R"({"diskettes": [
    {"image": "games.zip/g.img", "name": "GAMES", "comments": ["a", "b"], "bytes": 737280,
     "file_names": ["GOLF.EXE", "GAMES"],
     "entries": [
       {"path": "GOLF.EXE", "name": "GOLF.EXE", "long_name": null, "folder": false,
        "size": 4000, "date": "1987-03-01", "time": "12:30:00", "attributes": "A"},
       {"path": "GAMES/", "name": "GAMES", "long_name": null, "folder": true, "size": 0,
        "date": "1987-03-02", "time": "08:00:00", "attributes": ""},
       {"path": "GAMES/Pac Man.exe", "name": "PACMAN~1.EXE", "long_name": "Pac Man.exe",
        "folder": false, "size": 40000, "date": "1988-01-01", "time": "00:00:00",
        "attributes": "RA"}]},
    {"image": "old.img", "name": "OLD", "status": "ok", "file_names": ["A.TXT", "B\u00c9.TXT"]},
    {"image": "cut.img", "name": "CUT", "status": "ok", "file_names": ["C.TXT"], "entries": null},
    {"image": "gone.img", "name": "gone", "files": null, "bytes": null,
     "status": "image missing: gone.img", "file_names": [], "entries": null}
]})");
    ASSERT_TRUE(read.status) << read.status.message();
    ASSERT_EQ(read.diskettes.size(), 4u);
    const Diskette& games = read.diskettes[0];
    EXPECT_EQ(games.image, "games.zip/g.img");
    EXPECT_EQ(games.name, "GAMES");
    ASSERT_EQ(games.entries.size(), 3u);  // the tree, not the root's names beside it
    EXPECT_EQ(games.entries[0].size, 4000u);
    EXPECT_EQ(games.entries[0].date, "1987-03-01");
    EXPECT_TRUE(games.entries[1].folder);
    EXPECT_EQ(games.entries[1].path, "GAMES/");
    EXPECT_EQ(games.entries[2].long_name, "Pac Man.exe");
    EXPECT_EQ(games.entries[2].name, "PACMAN~1.EXE");
    EXPECT_EQ(games.entries[2].attributes, "RA");
    // A report without the tree gives the root's names.
    const Diskette& old = read.diskettes[1];
    ASSERT_EQ(old.entries.size(), 2u);
    EXPECT_EQ(old.entries[1].path, "B\xc3\x89.TXT");
    EXPECT_EQ(old.entries[1].date, "");
    // A tree that could not be read is null: the root's names stand in, or none for an image
    // that was not read at all.
    ASSERT_EQ(read.diskettes[2].entries.size(), 1u);
    EXPECT_EQ(read.diskettes[2].entries[0].path, "C.TXT");
    EXPECT_EQ(read.diskettes[3].image, "gone.img");
    EXPECT_TRUE(read.diskettes[3].entries.empty());
}

TEST(ReportReaderTest, RefusesWhatIsNoReportAndKeepsWhatCameBeforeAWrongValue) {
    struct Case {
        const char* what;
        std::string bytes;
        std::size_t before;
    };
    // The last field is how many diskettes arrive before the failure. The 7 comes after a complete
    // a.img, so one has arrived, while a wrong file name spoils the diskette that holds it, so
    // none has.
    const Case cases[] = {
        {"not JSON", "image,name\r\ngames.img,GAMES\r\n", 0},
        {"JSON without diskettes", R"({"source": "games.img", "entries": []})", 0},
        {"a list, not an object", "[1, 2]", 0},
        {"a diskette of the wrong type", R"({"diskettes": [{"image": "a.img"}, 7]})", 1},
        {"a file name of the wrong type",
         R"({"diskettes": [{"image": "a.img", "file_names": [1]}]})", 0},
        // Its structure is checked whole before the first value is read.
        {"cut short", R"({"diskettes": [{"image": "a.img"}, {"image": "b.img", "file_na)", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Read read = ReadBytes(c.bytes);
        ASSERT_FALSE(read.status);
        EXPECT_EQ(read.status.kind(), FailureKind::kBadContent);
        EXPECT_TRUE(read.status.message().starts_with("not a report of tvl batch"))
            << read.status.message();
        EXPECT_EQ(read.diskettes.size(), c.before);
    }
    // A report that is not there has a failure kind of its own, so a caller can tell it from a
    // file with the wrong content.
    const Status missing = ReadReport("/nonexistent/report.json", [](const Diskette&) {});
    EXPECT_EQ(missing.kind(), FailureKind::kMissing);
}

}  // namespace
}  // namespace tvl::index
