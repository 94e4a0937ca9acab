// The file names: TEMPLIB.ZQW read into file_names and counted, sorted in their slots under
// the ALPHABETIZING notice, and TEMPFILE.ZQW written from the result.
#include "tavello/file_list.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "console/console.hpp"
#include "support/memory_disk.hpp"
#include "support/script_keyboard.hpp"
#include "support/scripted_run.hpp"
#include "tavello/program.hpp"

namespace tavello {
namespace {

using namespace std::string_literals;
using ::testing::ElementsAreArray;

using testing::Zeros;

// A program with a disk in memory and a console that is never asked for a key.
struct ListRun {
    testing::MemoryDisk disk;
    console::Screen screen;
    ScriptKeyboard keyboard{screen, {}};
    console::SilentSpeaker speaker;
    console::Console console{screen, keyboard, speaker};
    Program program{console, disk};

    ProgramState& state() { return program.state; }
    // The first n slots of file_names.
    std::vector<std::string> Slots(int n) const {
        return {program.state.file_names.begin(), program.state.file_names.begin() + n};
    }
};

TEST(ReadFileList, TheThreeNameExample) {
    ListRun run;
    run.disk.Put("TEMPLIB.ZQW", "A.COM\r\nC.COM\r\nB.COM\r\n\x1A" + Zeros(106));
    ReadFileList(run.program);
    EXPECT_EQ(run.state().trap.error_code, 0);
    EXPECT_EQ(run.state().file_count, 2);
    EXPECT_EQ(run.state().file_count_text, " 2");
    EXPECT_THAT(run.Slots(3), ::testing::ElementsAre("A.COM", "C.COM", "B.COM"));
    EXPECT_FALSE(run.disk.IsOpen());

    WriteSortedNames(run.program);
    EXPECT_EQ(run.state().trap.error_code, 0);
    EXPECT_EQ(run.disk.Get("TEMPFILE.ZQW"), "A.COM\r\nC.COM\r\n\x1A" + Zeros(113));
    EXPECT_EQ(run.disk.Get("TEMPLIB.ZQW"), "A.COM\r\nC.COM\r\nB.COM\r\n\x1A" + Zeros(106));
}

struct ListCase {
    const char* what;
    std::string templib;
    std::vector<std::string> names;  // slots 1 to FileCount after sorting
    int error;                       // left in error_code, at step 1470
};

void PrintTo(const ListCase& c, std::ostream* os) { *os << c.what; }

class ListFiles : public ::testing::TestWithParam<ListCase> {};

TEST_P(ListFiles, CountLeavesOutTheLastItemRead) {
    const ListCase& c = GetParam();
    ListRun run;
    run.disk.Put("TEMPLIB.ZQW", c.templib);
    ReadFileList(run.program);
    EXPECT_EQ(run.state().trap.error_code, c.error);
    if (c.error != 0) {
        EXPECT_EQ(run.state().trap.error_step, 1470);
    }
    const int count = static_cast<int>(c.names.size());
    EXPECT_EQ(run.state().file_count, count);
    EXPECT_EQ(run.state().file_count_text, " " + std::to_string(count));
    EXPECT_THAT(run.Slots(count), ElementsAreArray(c.names));

    std::string lines;
    for (const std::string& name : c.names) lines += name + "\r\n";
    if (c.error != 0) return;  // the test after opening TEMPFILE.ZQW would stop the run
    WriteSortedNames(run.program);
    EXPECT_EQ(run.disk.Get("TEMPFILE.ZQW"), testing::DosFile(lines));
}

INSTANTIATE_TEST_SUITE_P(
    Intake, ListFiles,
    ::testing::Values(
        ListCase{"one item: no name", "ONLY.COM\r\n\x1A", {}, 0},
        ListCase{"nothing at all", "", {}, 62},
        ListCase{"only the end-of-file byte", "\x1A" + Zeros(127), {}, 62},
        ListCase{"end-of-file byte: the last item is the closing one",
                 "B.COM\r\nA.COM\r\n\x1A",
                 {"B.COM"},
                 0},
        ListCase{"no end-of-file byte, 14 bytes: the zero filler is the closing item",
                 "B.COM\r\nA.COM\r\n",
                 {"A.COM", "B.COM"},
                 0},
        ListCase{"no end-of-file byte, 128 bytes: the last line is the closing item",
                 "B.COM\r\n" + std::string(119, 'Z') + "\r\n",
                 {"B.COM"},
                 0},
        ListCase{"a comma splits a line", "B,A\r\nC\r\n\x1A", {"A", "B"}, 0},
        ListCase{"a quoted line keeps its blanks", "\" SP ACE \"\r\nX\r\n\x1A", {" SP ACE "}, 0},
        ListCase{"lines ending in LF alone run together",
                 "B.COM\nA.COM\r\nEND\r\n\x1A",
                 {"B.COMA.COM"},
                 0}),
    [](const ::testing::TestParamInfo<ListCase>& test_info) {
        return testing::TestName(test_info.param.what);
    });

std::string Numbered(int i) {
    char name[16];
    std::snprintf(name, sizeof name, "N%03d.COM", i);
    return name;
}

std::string TempLibOf(int items) {
    std::string text;
    for (int i = 1; i <= items; ++i) text += Numbered(i) + "\r\n";
    return testing::DosFile(text);
}

TEST(ReadFileList, ThreeHundredNamesAndTheClosingItemFit) {
    ListRun run;
    run.disk.Put("TEMPLIB.ZQW", TempLibOf(301));
    ReadFileList(run.program);
    EXPECT_EQ(run.state().trap.error_code, 0);
    EXPECT_EQ(run.state().file_count, 300);
    EXPECT_EQ(run.state().file_count_text, " 300");
    EXPECT_EQ(run.state().file_names[299], Numbered(300));
    EXPECT_EQ(run.state().file_names[300], Numbered(301));
}

TEST(ReadFileList, MoreThan301ItemsIsError9AndTheRunStopsBeforeTheLabel) {
    for (int items : {302, 400}) {
        SCOPED_TRACE(items);
        ListRun run;
        run.disk.Put("TEMPLIB.ZQW", TempLibOf(items));
        ReadFileList(run.program);
        EXPECT_EQ(run.state().trap.error_code, 9);
        EXPECT_EQ(run.state().trap.error_step, 1470);
        EXPECT_EQ(run.state().file_count, 300);
        EXPECT_EQ(run.state().file_count_text, " 300");
        // The first 300 names and the closing slot, which holds the 301st item.
        EXPECT_EQ(run.state().file_names[0], Numbered(1));
        EXPECT_EQ(run.state().file_names[299], Numbered(300));
        EXPECT_EQ(run.state().file_names[300], Numbered(301));
        EXPECT_FALSE(run.disk.IsOpen());

        // The test after opening TEMPFILE.ZQW gives the report below the notice.
        EXPECT_THROW(WriteSortedNames(run.program), ProgramEnded);
        EXPECT_EQ(testing::Row(run.screen, 2), "ALPHABETIZING --");
        testing::ExpectFatalReport(run.screen, 3, 9, 1470);
        EXPECT_EQ(run.disk.Get("TEMPFILE.ZQW"), "\x1A" + Zeros(127));
        EXPECT_FALSE(run.disk.IsOpen());
    }
}

TEST(Alphabetize, ShowsTheNoticeOnAClearedScreen) {
    ListRun run;
    run.screen.SetColors(14, 1);
    run.screen.Locate(10, 20);
    run.screen.Print("left over from the title");
    run.disk.Put("TEMPLIB.ZQW", "B\r\nA\r\nEND\r\n\x1A");
    ReadFileList(run.program);
    EXPECT_EQ(testing::Row(run.screen, 1), "");
    EXPECT_EQ(testing::Row(run.screen, 2), "ALPHABETIZING --");
    for (int row = 3; row <= 25; ++row) EXPECT_EQ(testing::Row(run.screen, row), "") << row;
    EXPECT_EQ(run.screen.CursorRow(), 3);
    EXPECT_EQ(run.screen.CursorColumn(), 1);
    // Cleared and written in the colours current at the time.
    EXPECT_EQ(run.screen.At(1, 1).attr, 0x1E);
    EXPECT_EQ(run.screen.At(10, 20).attr, 0x1E);
    EXPECT_EQ(run.screen.At(2, 1).attr, 0x1E);
}

// ---- The sort over the name slots ----------------------------------------------------
// The order itself is SortByNameKey's; what the run adds is where the names lie: slots 0 to
// file_count - 1, with the closing item after them.

std::vector<std::string> SortWithAlphabetize(const std::vector<std::string>& names,
                                             const std::string& closing = "CLOSING") {
    ListRun run;
    for (std::size_t i = 0; i < names.size(); ++i) run.state().file_names[i] = names[i];
    run.state().file_names[names.size()] = closing;
    run.state().file_count = static_cast<std::int16_t>(names.size());
    Alphabetize(run.program);
    // The closing slot is not touched.
    EXPECT_EQ(run.state().file_names[names.size()], closing);
    return run.Slots(static_cast<int>(names.size()));
}

TEST(Alphabetize, SortsTheNamesWhateverTheCount) {
    std::mt19937 random(1986);
    for (const int count : {0, 1, 2, 7, 8, 31, 32, 33, 299, 300}) {
        SCOPED_TRACE(count);
        std::vector<std::string> names = testing::ManyNames(count);  // keys all different
        std::shuffle(names.begin(), names.end(), random);
        std::vector<std::string> sorted = names;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(SortWithAlphabetize(names), sorted);
    }
}

TEST(Alphabetize, LeavesTheClosingSlotWhereItIs) {
    // The closing item would sort first, but it is not one of the names.
    EXPECT_THAT(SortWithAlphabetize({"C", "B"}, "A"), ::testing::ElementsAre("B", "C"));
}

}  // namespace
}  // namespace tavello
