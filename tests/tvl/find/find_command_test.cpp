// `tvl find` through the tvl executable: the same matches from a batch's JSON report, an image,
// a catalogue, a folder and an archive, the wildcards and parts of names, and the status.
#include "find/find_command.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/disk_images.hpp"

namespace tvl::find {
namespace {

using namespace tavello::testing;

// Runs the tvl executable on sources made in a scratch folder and checks what it prints and how it
// exits. FindTest makes two diskettes, a catalogue and a zip of both before each test, and Find
// starts `tvl find` in that folder, so sources are given and shown by relative paths. The tests
// expect status 0 when something matched, 1 when nothing did, and 2 when a source could not be
// read or output could not be written. Status turns a run ended by a signal into -1, which equals
// none of these.
int Status(const CapturedRun& run) { return run.exit.signaled ? -1 : run.exit.code; }

// Googletest makes a new FindTest for each test and runs SetUp first, so a test may add files to
// its folder without disturbing the others.
class FindTest : public ::testing::Test {
  protected:
    void SetUp() override {
        MakeDiskette(folder_.File("games.img"), 360,
                     {DisketteFile("GOLF.EXE", 4000), DisketteFile("GOLF.DAT", 30),
                      DisketteFile("SNAKE.BAS", 300), DisketteFile("GAMES", 0, true)});
        MakeDiskette(
            folder_.File("tools.img"), 720,
            {DisketteFile("FORMAT.COM", 9000), DisketteFile("HIDDEN.SYS", 10, false, "+h")});
        folder_.Put("catalog.csv", "image,name\ngames.img,Games\ntools.img,Tools\n");
        // A file two folders down, and the archive of both images.
        folder_.Put("PUTT.EXE", std::string(1234, 'p'));
        // The order matters: mmd needs the GAMES folder made above, mcopy needs SPORT, and zip
        // comes last so that the archived games.img holds PUTT.EXE too. If a step fails, the
        // ASSERT below keeps the test's body from running.
        const ShellResult zipped =
            RunShell("cd " + Quote(folder_.path()) +
                     " && mmd -i games.img ::GAMES/SPORT && mcopy -i games.img PUTT.EXE "
                     "::GAMES/SPORT/ && mkdir set && zip -q set/set.zip games.img tools.img");
        ASSERT_EQ(zipped.status, 0) << zipped.err;
    }

    CapturedRun Find(const std::vector<std::string>& args) const {
        std::vector<std::string> all = {"find"};
        all.insert(all.end(), args.begin(), args.end());
        return RunProgram(TVL_EXECUTABLE, all, folder_.path());
    }

    ScratchFolder folder_;
};

TEST_F(FindTest, FindsTheSameFilesInEveryKindOfSource) {
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::string out;
    };
    // A pattern with a wildcard must fit the whole name, one without may fit any part: olf finds
    // GOLF.EXE, but F* finds nothing in games.img. The match is on an entry's own name, not its
    // path, so games.* gives GAMES/ and not what lies below it.
    const Case cases[] = {
        {"a whole name in an image", {"GOLF.EXE", "games.img"}, "games.img: GOLF.EXE 4000 "},
        {"any part of a name, any case",
         {"olf", "games.img"},
         "games.img: GOLF.EXE 4000 \ngames.img: GOLF.DAT 30 "},
        {"DOS wildcards", {"*.bas", "games.img"}, "games.img: SNAKE.BAS 300 "},
        {"X.* finds the name without extension, a folder",
         {"games.*", "games.img"},
         "games.img: GAMES/ <DIR> "},
        {"a hidden file", {"*.sys", "tools.img"}, "tools.img: HIDDEN.SYS 10 "},
        {"a file two folders down", {"putt", "games.img"}, "games.img: GAMES/SPORT/PUTT.EXE 1234 "},
        {"a file two folders down in an archive",
         {"putt.exe", "set/set.zip"},
         "set/set.zip/games.img: GAMES/SPORT/PUTT.EXE 1234 "},
        {"a catalogue names its images as its rows do",
         {"?ORMAT.COM", "catalog.csv"},
         "tools.img: FORMAT.COM 9000 "},
        {"an archive names its members",
         {"*.com", "set/set.zip"},
         "set/set.zip/tools.img: FORMAT.COM 9000 "},
        {"a folder walks its archives", {"snake*", "set"}, "set/set.zip/games.img: SNAKE.BAS 300 "},
        {"several sources in order",
         {"F*", "tools.img", "games.img"},
         "tools.img: FORMAT.COM 9000 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CapturedRun run = Find(c.args);
        EXPECT_EQ(Status(run), 0) << run.err;
        // Each line ends in the file's date, which mtools takes from the clock.
        std::string shown;
        for (std::size_t at = 0; at < run.out.size();) {
            const std::size_t end = run.out.find('\n', at);
            const std::string line = run.out.substr(at, end - at);
            // Cuts the line after its last space: "games.img: GOLF.DAT 30 1987-03-02" becomes
            // "games.img: GOLF.DAT 30 ". The space stays, which is why the expected texts end in
            // one.
            shown += (shown.empty() ? "" : "\n") + line.substr(0, line.rfind(' ') + 1);
            at = end + 1;
        }
        EXPECT_EQ(shown, c.out) << run.out;
        EXPECT_EQ(run.err, "");
    }
}

TEST_F(FindTest, AReportGivesWhatItsDiskettesHold) {
    // The two diskettes differ in form: the first has full entries, the second only file_names, so
    // a match in it is shown without size or date.
    folder_.Put("report.json", R"({"diskettes": [
    {"image": "games.zip/g.img", "file_names": ["GOLF.EXE"],
     "entries": [{"path": "GAMES/", "name": "GAMES", "long_name": null, "folder": true,
                  "size": 0, "date": "1987-03-02", "time": "08:00:00", "attributes": ""},
                 {"path": "GAMES/Pac Man.exe", "name": "PACMAN~1.EXE", "long_name": "Pac Man.exe",
                  "folder": false, "size": 40000, "date": "1988-01-01", "time": "10:00:00",
                  "attributes": "A"}]},
    {"image": "old.img", "file_names": ["PACMAN.EXE"]}]})");
    const CapturedRun lines = Find({"pac*", "report.json"});
    EXPECT_EQ(Status(lines), 0) << lines.err;
    // Compared whole, since these dates come from the report and not from the clock.
    EXPECT_EQ(lines.out,
              "games.zip/g.img: GAMES/Pac Man.exe 40000 1988-01-01\nold.img: PACMAN.EXE\n");
    // By the DOS name of a long-named file too, and as JSON.
    const CapturedRun json = Find({"--json", "PACMAN~1.EXE", "report.json"});
    EXPECT_EQ(Status(json), 0) << json.err;
    const nlohmann::json matches = nlohmann::json::parse(json.out);
    // PACMAN~1.EXE does not match old.img's PACMAN.EXE, so one match is left, and matches[0] below
    // needs it to be there.
    ASSERT_EQ(matches.size(), 1u);
    EXPECT_EQ(matches[0]["image"], "games.zip/g.img");
    EXPECT_EQ(matches[0]["path"], "GAMES/Pac Man.exe");
    EXPECT_EQ(matches[0]["long_name"], "Pac Man.exe");
    EXPECT_EQ(matches[0]["size"], 40000);
    EXPECT_EQ(matches[0]["time"], "10:00:00");
    // A report written by a batch of the images here.
    const CapturedRun batch = RunProgram(
        TVL_EXECUTABLE, {"batch", "catalog.csv", "-o", "l.pdf", "--report", "batch.json"},
        folder_.path());
    ASSERT_EQ(Status(batch), 0) << batch.err;
    const CapturedRun from_batch = Find({"*.com", "batch.json"});
    EXPECT_EQ(Status(from_batch), 0) << from_batch.err;
    EXPECT_NE(from_batch.out.find("tools.img: FORMAT.COM"), std::string::npos) << from_batch.out;
}

// A search writes no catalogue: an image whose path a catalogue cannot hold is searched as
// every other, and shown as every message shows a name.
TEST_F(FindTest, AFolderIsSearchedWhateverItsImagesAreNamed) {
    // printf makes the bytes that two of the names need: 0x07, a control character, and 0xE9,
    // which is not valid UTF-8 before a full stop. The other two cases have a space at the end of
    // a file's or a folder's name.
    const ShellResult made = RunShell(
        "cd " + Quote(folder_.path()) +
        " && mkdir odd 'odd/folder ' && cp tools.img 'odd/trail.img ' && cp tools.img "
        "\"odd/$(printf 'bell\\007.img')\" && cp tools.img \"odd/$(printf 'lat\\351.img')\" "
        "&& cp tools.img 'odd/folder /in.img'");
    ASSERT_EQ(made.status, 0) << made.err;
    const CapturedRun run = Find({"FORMAT.COM", "odd"});
    EXPECT_EQ(Status(run), 0) << run.err;
    EXPECT_EQ(run.err, "");
    // The two odd bytes are shown as the characters code page 437 has for them: 0x07 as a bullet,
    // 0xE9 as a capital theta. Spaces at the end are kept.
    for (const char* image : {"odd/bell\xE2\x80\xA2.img: ", "odd/folder /in.img: ",
                              "odd/lat\xCE\x98.img: ", "odd/trail.img : "}) {
        SCOPED_TRACE(image);
        EXPECT_NE(run.out.find(std::string(image) + "FORMAT.COM "), std::string::npos) << run.out;
    }
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 4) << run.out;
}

TEST_F(FindTest, TheStatusSaysWhetherAnythingMatchedAndWhetherEverySourceWasRead) {
    folder_.Put("broken.json", R"({"diskettes": [{"image": "a.img", "file_na)");
    folder_.Put("notes.txt", "not an image at all\n");
    struct Case {
        const char* what;
        std::vector<std::string> args;
        int status;
        const char* err;
    };
    // An unread source outweighs a match: games.img holds GOLF.EXE, yet gone.img beside it makes
    // the status 2. `err` is only the start of what standard error must hold.
    const Case cases[] = {
        {"nothing matches", {"NOSUCH.ZIP", "games.img", "tools.img"}, 1, ""},
        {"a missing image", {"GOLF.EXE", "gone.img", "games.img"}, 2, "tvl find: gone.img: "},
        {"a file that is no image", {"*", "notes.txt"}, 2, "tvl find: notes.txt: "},
        {"a broken report",
         {"*", "broken.json"},
         2,
         "tvl find: broken.json: not a report of tvl batch"},
        {"a missing report", {"*", "gone.json"}, 2, "tvl find: gone.json: no such file"},
        {"a missing catalogue",
         {"*", "gone.csv"},
         2,
         "tvl find: cannot read the catalogue gone.csv: no such file or folder\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CapturedRun run = Find(c.args);
        EXPECT_EQ(Status(run), c.status) << run.err;
        EXPECT_TRUE(run.err.starts_with(c.err)) << run.err;
    }
    // The sources that can be read are still searched.
    const CapturedRun partial = Find({"GOLF.EXE", "gone.img", "games.img"});
    // gone.img is named first, so this line shows that the search went on past it.
    EXPECT_TRUE(partial.out.starts_with("games.img: GOLF.EXE 4000 ")) << partial.out;
}

// Output that cannot be written is said once and ends the search: a folder of a thousand
// diskettes piped into head told each match after the first that it could not be written.
TEST_F(FindTest, OutputThatCannotBeWrittenIsToldOnceAndEndsTheSearch) {
    // Three matches over two diskettes, so a message repeated for the next match or the next image
    // would show.
    folder_.Put("report.json",
                R"({"diskettes": [{"image": "a.img", "file_names": ["A.EXE", "B.EXE"]},
                                  {"image": "b.img", "file_names": ["C.EXE"]}]})");
    struct Case {
        const char* what;
        const char* source;
    };
    const Case cases[] = {
        {"a catalogue", "catalog.csv"},
        {"a folder", "set"},
        {"an image", "games.img"},
        {"a report", "report.json"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // /dev/full refuses each write for lack of space. echo sends the status to standard error
        // after the message, so one comparison checks both. The quotes around * keep the shell
        // from expanding it.
        const ShellResult run =
            RunShell("(cd " + Quote(folder_.path()) + " && " + Quote(TVL_EXECUTABLE) +
                     " find '*' " + c.source + " >/dev/full; echo $? >&2)");
        EXPECT_EQ(run.err,
                  "tvl find: cannot write to standard output: No space left on device\n2\n");
    }
}

}  // namespace
}  // namespace tvl::find
