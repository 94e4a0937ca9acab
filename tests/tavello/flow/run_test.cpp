// The whole run through the core: the typical run on the bundled sample diskette, and each
// early end, with the screens the user sees and the work files as they are left.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/disk_images.hpp"
#include "support/scripted_run.hpp"

namespace tavello::testing {
namespace {

using ::testing::ElementsAre;

// In an attribute byte the high four bits are the background and the low four the foreground: 0x47
// is light grey (7) on red (4), and 0x4F differs from it only in the brighter foreground (15).
constexpr std::uint8_t kTitleColours = 0x47;  // light grey on red
constexpr std::uint8_t kEntryColours = 0x1E;  // yellow on blue
constexpr std::uint8_t kAlertColours = 0x4F;  // bright white on red

// The path starts from TAVELLO_SOURCE_DIR, a macro the build has to define as a string, so the
// sample is found in the source tree.
std::string ReadSample(const std::string& name) {
    return tavello::testing::ReadBytes(std::string(TAVELLO_SOURCE_DIR) + "/examples/sample/" +
                                       name);
}

// Puts only the three input files. TEMPFILE.ZQW and NAMEDISK.ZQW stay absent, so a test that finds
// one of them afterwards knows that the run wrote it.
void PutSample(MemoryDisk& disk) {
    for (const char* name : {"DISKLTR.ZQW", "TEMPLIB.ZQW", "TEMPSTAT.ZQW"})
        disk.Put(name, ReadSample(name));
}

// One element per wait for the user: title key, name, master answer, two comment lines, and an
// empty line that ends the comments. screens[i] is the screen as it stood before element i was
// typed, so splitting or joining elements shifts the indexes used below.
const std::vector<std::string> kTypicalKeys = {
    "x", "games\r", "n", "Arcade and adventure\r", "Shareware, 1986\r", "\r"};

// The attribute of every cell of a row from `from` to `to` is `attr`.
::testing::AssertionResult RowColours(const console::Screen& screen, int row, int from, int to,
                                      std::uint8_t attr) {
    // Both ends are included, and the first cell that differs ends the check, so a failure names
    // the leftmost wrong column.
    for (int col = from; col <= to; ++col) {
        if (screen.At(row, col).attr != attr) {
            // The casts to int make the attributes print as numbers; a std::uint8_t would be
            // streamed as a character.
            return ::testing::AssertionFailure()
                   << "row " << row << " column " << col << " has attribute "
                   << int(screen.At(row, col).attr) << ", expected " << int(attr);
        }
    }
    return ::testing::AssertionSuccess();
}

// Follows one run from title to end: first the snapshots taken at the prompts, then the final
// screen, then the two written files.
TEST(TypicalRun, ShowsEachScreenAndWritesBothFilesByteForByte) {
    ScriptedRun run;
    PutSample(run.disk);
    run.Run(kTypicalKeys);
    // These three are ASSERTs because the code below indexes screens[0] to screens[3], which must
    // exist.
    ASSERT_EQ(run.outcome.exit_status, 0);
    ASSERT_FALSE(run.outcome.keyboard_ended);
    ASSERT_EQ(run.screens.size(), kTypicalKeys.size());

    const console::Screen& title = run.screens[0];
    EXPECT_EQ(Row(title, 1), Blanks(19) + "----------T A V E L L O----------");
    EXPECT_EQ(Row(title, 3), Blanks(28) + "USER SUPPORTED SOFTWARE");
    EXPECT_EQ(Row(title, 5), Blanks(8) + "╔" + Repeat("═", 62) + "╗");
    EXPECT_EQ(Row(title, 7),
              Blanks(8) + "║    If you are using this program and finding it of value,    ║");
    EXPECT_EQ(Row(title, 13), Blanks(8) + "║" + Blanks(62) + "║");
    EXPECT_EQ(Row(title, 23), Blanks(8) + "Hit any key to continue...");
    EXPECT_EQ(title.CursorRow(), 24);
    EXPECT_EQ(title.CursorColumn(), 1);
    EXPECT_TRUE(RowColours(title, 1, 1, 80, kTitleColours));
    EXPECT_TRUE(RowColours(title, 25, 1, 80, kTitleColours));

    const console::Screen& name = run.screens[1];
    EXPECT_EQ(Row(name, 1), Blanks(19) + "----------T A V E L L O----------");
    EXPECT_EQ(Row(name, 3), Blanks(26) + "DOS 2.0 OPERATING SYSTEM");
    // A: comes from the sample's DISKLTR.ZQW; without that file the run would show B:.
    EXPECT_EQ(Row(name, 5), Blanks(20) + "The disk being labeled is in drive A:");
    EXPECT_EQ(Row(name, 7), Blanks(27) + "DISK NAME AND COMMENTS");
    // The 17 blocks mark the width of the name field, in columns 27 to 43.
    EXPECT_EQ(Row(name, 9), Blanks(9) + "DISKETTE NAME:   " + Repeat("■", 17));
    EXPECT_TRUE(RowColours(name, 9, 1, 80, kEntryColours));
    EXPECT_TRUE(RowColours(name, 25, 1, 80, kEntryColours));

    const console::Screen& master = run.screens[2];
    // The 16 blanks are the 12 unused cells of the name field, now cleared of their blocks, and 4
    // more before the question. The name is still in the case it was typed in; it turns to
    // capitals on the next screen.
    EXPECT_EQ(Row(master, 9),
              Blanks(9) + "DISKETTE NAME:   games" + Blanks(16) + "IS THIS A MASTER DISK (Y/N)  ■");

    const console::Screen& comments = run.screens[3];
    EXPECT_EQ(Row(comments, 3), Blanks(36) + "GAMES");
    EXPECT_EQ(Row(comments, 5), "COMMENTS: " + Repeat("■", 64));
    // Only the first comment field is drawn at this point; row 6 is filled once the first line has
    // been entered.
    EXPECT_EQ(Row(comments, 6), "");

    // run.screen is the screen at the end of the run, unlike the snapshots in run.screens.
    EXPECT_EQ(Row(run.screen, 3), Blanks(36) + "GAMES");
    EXPECT_EQ(Row(run.screen, 5), "COMMENTS: Arcade and adventure");
    EXPECT_EQ(Row(run.screen, 6), Blanks(10) + "Shareware, 1986");
    // The third field was left empty with Enter, and its blocks are gone too.
    EXPECT_EQ(Row(run.screen, 7), "");
    EXPECT_EQ(run.screen.CursorRow(), 16);
    EXPECT_EQ(run.screen.CursorColumn(), 1);
    EXPECT_EQ(run.screen.Attribute(), kEntryColours);

    EXPECT_EQ(run.disk.Get("TEMPFILE.ZQW"),
              DosFile("ADVENT.DAT\r\nADVENT.EXE\r\nAUTOEXEC.BAT\r\nBLACKJAK.BAS\r\n"
                      "CHESS.EXE\r\nCHESS.HLP\r\nCOMMAND.COM\r\nGOLF.DAT\r\nGOLF.EXE\r\n"
                      "HANGMAN.BAS\r\nLIFE.COM\r\nMAZE.COM\r\nOTHELLO.EXE\r\nPACMAN.EXE\r\n"
                      "README.TXT\r\nROGUE.DOC\r\nROGUE.EXE\r\nSCORES.DAT\r\nSNAKE.BAS\r\n"
                      "STARTREK.BAS\r\nTETRIS.EXE\r\nZORK1.COM\r\nZORK1.DAT\r\n"));
    // Texts are quoted and numbers are not. The 19 characters of the first field end in a blank
    // for a disk that is no master, " 23" is the number of names in TEMPFILE.ZQW, and six empty
    // strings follow the two comments, so eight comment lines are written however few were
    // entered.
    EXPECT_EQ(run.disk.Get("NAMEDISK.ZQW"),
              DosFile("\"GAMES              \",\" 23\",179200,183296,\"2S\"\r\n"
                      "\"Arcade and adventure\"\r\n\"Shareware, 1986\"\r\n"
                      "\"\"\r\n\"\"\r\n\"\"\r\n\"\"\r\n\"\"\r\n\"\"\r\n"));
    // The 23 names with their line ends take 270 bytes, and the end-of-file byte makes 271, which
    // zeros fill up to three records of 128.
    EXPECT_EQ(run.disk.Get("TEMPFILE.ZQW").size(), 384u);
    EXPECT_EQ(run.speaker.beeps(), 3);  // name prompt, master question, comments prompt
}

TEST(TypicalRun, MonochromeDisplayKeepsLightGreyOnBlackEverywhere) {
    ScriptedRun run;
    PutSample(run.disk);
    run.Run(kTypicalKeys, /*colour=*/false);
    ASSERT_EQ(run.outcome.exit_status, 0);
    for (const console::Screen& screen : run.screens) {
        for (int row = 1; row <= 25; ++row) EXPECT_TRUE(RowColours(screen, row, 1, 80, 0x07));
    }
    // 21 characters are the 19 of the field and its two quotes: the display type must not change
    // what is written.
    EXPECT_EQ(run.disk.Get("NAMEDISK.ZQW").substr(0, 21), "\"GAMES              \"");
}

// The x ends the title, "disk 1" and Enter fill the name, and y answers the master question, all
// from one element. The M in the last place of the field shows that the y arrived; the second
// element ends the comments.
TEST(TitleScreen, ConsumesOneKeyAndLeavesTypedAheadKeysForTheNameField) {
    ScriptedRun run;
    PutSample(run.disk);
    run.Run({"xdisk 1\ry", "\r"});
    ASSERT_EQ(run.outcome.exit_status, 0);
    EXPECT_EQ(run.disk.Get("NAMEDISK.ZQW").substr(0, 21), "\"DISK 1            M\"");
}

// The five bytes from ESC to the tilde are what some terminals send for F1, and they have to count
// as a single key.
TEST(TitleScreen, AnExtendedKeyEndsTheWait) {
    ScriptedRun run;
    PutSample(run.disk);
    run.Run({"\x1b[11~", "games\r", "n", "\r"});
    EXPECT_EQ(run.outcome.exit_status, 0);
    EXPECT_TRUE(run.disk.Has("NAMEDISK.ZQW"));
}

TEST(DriveDesignation, ComesFromDiskLtrOrDefaultsToB) {
    struct Case {
        const char* what;
        bool present;
        std::string bytes;
        std::string shown;
    };
    // At most two characters of the first line are used, and a missing colon is not added. An
    // empty first line leaves the drive blank rather than taking the second line or the default
    // B:. Row drops trailing blanks, so that case ends in "drive".
    const std::vector<Case> cases = {
        {"missing", false, "", "The disk being labeled is in drive B:"},
        {"A:", true, DosFile("A:\r\n"), "The disk being labeled is in drive A:"},
        {"A:\\ cut to two", true, DosFile("A:\\\r\n"), "The disk being labeled is in drive A:"},
        {"single letter", true, DosFile("C\r\n"), "The disk being labeled is in drive C"},
        {"empty first line", true, DosFile("\r\nX:\r\n"), "The disk being labeled is in drive"},
        {"quoted", true, DosFile("\"A:\"\r\n"), "The disk being labeled is in drive A:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedRun run;
        PutSample(run.disk);
        if (c.present) {
            run.disk.Put("DISKLTR.ZQW", c.bytes);
        } else {
            // A fresh disk without DISKLTR.ZQW. The other two inputs go back on it, because
            // without TEMPLIB.ZQW the run would end at the alert screen and never show the drive.
            run.disk = MemoryDisk();
            run.disk.Put("TEMPLIB.ZQW", ReadSample("TEMPLIB.ZQW"));
            run.disk.Put("TEMPSTAT.ZQW", ReadSample("TEMPSTAT.ZQW"));
        }
        run.Run(kTypicalKeys);
        ASSERT_GE(run.screens.size(), 2u);
        EXPECT_EQ(Row(run.screens[1], 5), Blanks(20) + c.shown);
        EXPECT_EQ(run.outcome.exit_status, 0);
    }
}

TEST(Precondition, MissingTempLibShowsTheAlertScreenAndEndsOnEnter) {
    ScriptedRun run;
    run.disk.Put("DISKLTR.ZQW", DosFile("A:\r\n"));
    run.Run({"x", "anything\r"});
    EXPECT_EQ(run.outcome.exit_status, 0);
    const console::Screen& s = run.screen;
    EXPECT_EQ(Row(s, 1), Blanks(19) + "Disk directory program has not been run.");
    EXPECT_EQ(Row(s, 2), "");
    EXPECT_EQ(Row(s, 3), Blanks(21) + "Return to DOS and run TVL.BAT.");
    EXPECT_EQ(Row(s, 4), "");
    EXPECT_EQ(Row(s, 5), Blanks(9) + "Hit <ENTER> to return to DOS.? anything");
    // The alert colours cover the indent as well as the text: 19 + 40 = 59 here and 21 + 30 = 51
    // in row 3. In row 5 they also cover the "? " and the echoed answer: 9 + 29 + 2 + 8 = 48.
    EXPECT_TRUE(RowColours(s, 1, 1, 59, kAlertColours));
    EXPECT_TRUE(RowColours(s, 1, 60, 80, kEntryColours));
    EXPECT_TRUE(RowColours(s, 2, 1, 80, kEntryColours));
    EXPECT_TRUE(RowColours(s, 3, 1, 51, kAlertColours));
    EXPECT_TRUE(RowColours(s, 4, 1, 80, kEntryColours));
    EXPECT_TRUE(RowColours(s, 5, 1, 48, kAlertColours));
    EXPECT_TRUE(RowColours(s, 5, 49, 80, kEntryColours));
    EXPECT_EQ(s.CursorRow(), 7);  // Enter, then the Program end's line end
    EXPECT_FALSE(run.disk.Has("TEMPFILE.ZQW"));
    EXPECT_FALSE(run.disk.Has("NAMEDISK.ZQW"));
}

// The comma makes two items where one is wanted. The new prompt is the question mark alone,
// without the text before it, and an empty line then satisfies it.
TEST(Precondition, RefusesALineWithACommaAndAsksAgain) {
    ScriptedRun run;
    run.Run({"x", "a,b\r", "\r"});
    EXPECT_EQ(run.outcome.exit_status, 0);
    EXPECT_EQ(Row(run.screen, 5), Blanks(9) + "Hit <ENTER> to return to DOS.? a,b");
    EXPECT_EQ(Row(run.screen, 6), "?Redo from start");
    EXPECT_EQ(Row(run.screen, 7), "?");
}

TEST(Precondition, MonochromeAlertIsLightGreyOnBlack) {
    ScriptedRun run;
    run.Run({"x", "\r"}, /*colour=*/false);
    for (int row = 1; row <= 25; ++row) EXPECT_TRUE(RowColours(run.screen, row, 1, 80, 0x07));
}

// Ctrl-C is a key that was received, so keyboard_ended stays false and the status is 0, unlike a
// run whose keys give out.
TEST(Precondition, CtrlCAtThePromptBreaksAndEndsWithStatusZero) {
    ScriptedRun run;
    run.Run({"x", "ab\x03"});
    EXPECT_EQ(run.outcome.exit_status, 0);
    EXPECT_FALSE(run.outcome.keyboard_ended);
    EXPECT_EQ(Row(run.screen, 6), "*Break*");
    EXPECT_EQ(run.screen.CursorRow(), 7);
}

TEST(EarlyEnds, EachReportStandsWhereItsStageLeftTheCursor) {
    struct Case {
        const char* what;
        std::function<void(MemoryDisk&)> setup;
        std::vector<std::string> keys;
        int row, error, step;
        bool tempfile_written;
        std::string namedisk;  // expected bytes; "-" when the file must not exist
    };
    // The content of a file opened for writing and closed before a line was written.
    const std::string empty_written = DosFile("");
    // Errors are not always reported where they occur. A short TEMPSTAT.ZQW, with two of its four
    // numbers, is reported only after NAMEDISK.ZQW has been opened, which leaves that file without
    // a line; a missing one ends the run before that opening.
    const std::vector<Case> cases = {
        {"empty DISKLTR.ZQW",
         [](MemoryDisk& d) { d.Put("DISKLTR.ZQW", ""); },
         {"x"},
         1,
         62,
         140,
         false,
         "-"},
        {"DISKLTR.ZQW of only the end-of-file byte",
         [](MemoryDisk& d) { d.Put("DISKLTR.ZQW", "\x1A"); },
         {"x"},
         1,
         62,
         140,
         false,
         "-"},
        {"empty TEMPLIB.ZQW",
         [](MemoryDisk& d) { d.Put("TEMPLIB.ZQW", ""); },
         {"x"},
         3,
         62,
         1470,
         true,
         "-"},
        {"missing TEMPSTAT.ZQW", [](MemoryDisk& d) { d.Remove("TEMPSTAT.ZQW"); }, kTypicalKeys, 8,
         53, 1020, true, "-"},
        {"short TEMPSTAT.ZQW", [](MemoryDisk& d) { d.Put("TEMPSTAT.ZQW", DosFile("2,512\r\n")); },
         kTypicalKeys, 8, 62, 1040, true, empty_written},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedRun run;
        PutSample(run.disk);
        // Runs after PutSample, so a case changes one file and the rest of the sample stays valid.
        c.setup(run.disk);
        run.Run(c.keys);
        // A fatal report still ends with status 0; only the report on the screen tells it from a
        // normal end.
        EXPECT_EQ(run.outcome.exit_status, 0);
        EXPECT_FALSE(run.outcome.keyboard_ended);
        ExpectFatalReport(run.screen, c.row, c.error, c.step);
        EXPECT_EQ(run.screen.CursorRow(), c.row + 4);
        EXPECT_EQ(run.disk.Has("TEMPFILE.ZQW"), c.tempfile_written);
        if (c.tempfile_written) {
            const std::string bytes = run.disk.Get("TEMPFILE.ZQW");
            ASSERT_FALSE(bytes.empty());
            EXPECT_EQ(bytes.size() % 128, 0u);
        }
        if (c.namedisk == "-") {
            EXPECT_FALSE(run.disk.Has("NAMEDISK.ZQW"));
        } else {
            EXPECT_EQ(run.disk.Get("NAMEDISK.ZQW"), c.namedisk);
        }
    }
}

// A leading end-of-file byte counts as no data, just like a file of length zero. The notice
// already stands in row 2, so the report begins in row 3.
TEST(EarlyEnds, EmptyTempLibLeavesTempFileWithNoLineAndTheNoticeAbove) {
    ScriptedRun run;
    PutSample(run.disk);
    run.disk.Put("TEMPLIB.ZQW", "\x1A");
    run.Run({"x"});
    EXPECT_EQ(Row(run.screen, 2), "ALPHABETIZING --");
    ExpectFatalReport(run.screen, 3, 62, 1470);
    EXPECT_EQ(run.disk.Get("TEMPFILE.ZQW"), DosFile(""));
}

// The error from the empty DISKLTR.ZQW is held back while TEMPLIB.ZQW is looked for, and the alert
// screen then takes the place of its report.
TEST(EarlyEnds, DiskLtrErrorGivesWayToThePreconditionScreenWhenTempLibIsMissing) {
    ScriptedRun run;
    run.disk.Put("DISKLTR.ZQW", "");
    run.Run({"x", "\r"});
    EXPECT_EQ(Row(run.screen, 1), Blanks(19) + "Disk directory program has not been run.");
}

// The keys give out in the middle of the name. TEMPFILE.ZQW is complete by then, with its three
// records, and NAMEDISK.ZQW is not yet begun.
TEST(KeyboardEnd, KeysRunningOutEndTheRunWithStatusOneAndFilesWhole) {
    ScriptedRun run;
    PutSample(run.disk);
    run.Run({"x", "gam"});
    EXPECT_TRUE(run.outcome.keyboard_ended);
    EXPECT_EQ(run.outcome.exit_status, 1);
    EXPECT_EQ(run.disk.Get("TEMPFILE.ZQW").size(), 384u);
    EXPECT_FALSE(run.disk.Has("NAMEDISK.ZQW"));
    EXPECT_FALSE(run.disk.IsOpen());
}

TEST(WorkFileOrder, FilesAreOpenedOneAtATimeInTheOrderOfTheRun) {
    ScriptedRun run;
    PutSample(run.disk);
    run.Run(kTypicalKeys);
    std::vector<std::string> opens;
    for (const std::string& entry : run.disk.log())
        if (entry.rfind("open", 0) == 0) opens.push_back(entry);
    // TEMPLIB.ZQW is opened twice, both times before TEMPFILE.ZQW is created. NAMEDISK.ZQW comes
    // last, so a run that stops at the questions leaves no label file.
    EXPECT_THAT(opens, ElementsAre("open-read DISKLTR.ZQW", "open-read TEMPLIB.ZQW",
                                   "open-read TEMPLIB.ZQW", "open-write TEMPFILE.ZQW",
                                   "open-read TEMPSTAT.ZQW", "open-write NAMEDISK.ZQW"));
}

}  // namespace
}  // namespace tavello::testing
