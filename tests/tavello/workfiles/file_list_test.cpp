// The file names: TEMPLIB.ZQW read into FileNameList and counted, the gapped insertion sort
// with the gaps 31, 7, 3, 1 over 12-byte keys, and TEMPFILE.ZQW written from the result.
#include "workfiles/file_list.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "console/console.hpp"
#include "dos/sort.hpp"
#include "run/program.hpp"
#include "support/memory_disk.hpp"
#include "support/script_keyboard.hpp"
#include "support/scripted_run.hpp"

namespace tavello {
namespace {

using namespace std::string_literals;
using ::testing::ElementsAreArray;

std::string Zeros(std::size_t n) { return std::string(n, '\0'); }

// A program with a disk in memory and a console that is never asked for a key.
struct ListRun {
    testing::MemoryDisk disk;
    Screen screen;
    ScriptKeyboard keyboard{screen, {}};
    SilentSpeaker speaker;
    Console console{screen, keyboard, speaker};
    Program program{console, disk};

    ProgramState& state() { return program.state; }
    // Slots 1 to n of FileNameList.
    std::vector<std::string> Slots(int n) const {
        return {program.state.FileNameList.begin() + 1, program.state.FileNameList.begin() + 1 + n};
    }
};

TEST(ReadFileList, TheThreeNameExample) {
    ListRun run;
    run.disk.Put("TEMPLIB.ZQW", "A.COM\r\nC.COM\r\nB.COM\r\n\x1A" + Zeros(106));
    ReadFileList(run.program);
    EXPECT_EQ(run.state().trap.ErrorCode, 0);
    EXPECT_EQ(run.state().FileCount, 2);
    EXPECT_EQ(run.state().FileCountText, " 2");
    EXPECT_THAT(run.Slots(3), ::testing::ElementsAre("A.COM", "C.COM", "B.COM"));
    EXPECT_FALSE(run.disk.IsOpen());

    WriteSortedNames(run.program);
    EXPECT_EQ(run.state().trap.ErrorCode, 0);
    EXPECT_EQ(run.disk.Get("TEMPFILE.ZQW"), "A.COM\r\nC.COM\r\n\x1A" + Zeros(113));
    EXPECT_EQ(run.disk.Get("TEMPLIB.ZQW"), "A.COM\r\nC.COM\r\nB.COM\r\n\x1A" + Zeros(106));
}

struct ListCase {
    const char* what;
    std::string templib;
    std::vector<std::string> names;  // slots 1 to FileCount after sorting
    int error;                       // left in ErrorCode, at step 1470
};

void PrintTo(const ListCase& c, std::ostream* os) { *os << c.what; }

class ListFiles : public ::testing::TestWithParam<ListCase> {};

TEST_P(ListFiles, CountLeavesOutTheLastItemRead) {
    const ListCase& c = GetParam();
    ListRun run;
    run.disk.Put("TEMPLIB.ZQW", c.templib);
    ReadFileList(run.program);
    EXPECT_EQ(run.state().trap.ErrorCode, c.error);
    if (c.error != 0) {
        EXPECT_EQ(run.state().trap.ErrorStep, 1470);
    }
    const int count = static_cast<int>(c.names.size());
    EXPECT_EQ(run.state().FileCount, count);
    EXPECT_EQ(run.state().FileCountText, " " + std::to_string(count));
    EXPECT_THAT(run.Slots(count), ElementsAreArray(c.names));

    std::string lines;
    for (const std::string& name : c.names) lines += name + "\r\n";
    if (c.error != 0) return;  // the test after opening TEMPFILE.ZQW would stop the run
    WriteSortedNames(run.program);
    EXPECT_EQ(run.disk.Get("TEMPFILE.ZQW"), testing::AsWrittenFile(lines));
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
        return "case" + std::to_string(test_info.index);
    });

std::string Numbered(int i) {
    char name[16];
    std::snprintf(name, sizeof name, "N%03d.COM", i);
    return name;
}

std::string TempLibOf(int items) {
    std::string text;
    for (int i = 1; i <= items; ++i) text += Numbered(i) + "\r\n";
    return testing::AsWrittenFile(text);
}

TEST(ReadFileList, ThreeHundredNamesAndTheClosingItemFit) {
    ListRun run;
    run.disk.Put("TEMPLIB.ZQW", TempLibOf(301));
    ReadFileList(run.program);
    EXPECT_EQ(run.state().trap.ErrorCode, 0);
    EXPECT_EQ(run.state().FileCount, 300);
    EXPECT_EQ(run.state().FileCountText, " 300");
    EXPECT_EQ(run.state().FileNameList[300], Numbered(300));
    EXPECT_EQ(run.state().FileNameList[301], Numbered(301));
}

TEST(ReadFileList, MoreThan301ItemsIsError9AndTheRunStopsBeforeTheLabel) {
    for (int items : {302, 400}) {
        SCOPED_TRACE(items);
        ListRun run;
        run.disk.Put("TEMPLIB.ZQW", TempLibOf(items));
        ReadFileList(run.program);
        EXPECT_EQ(run.state().trap.ErrorCode, 9);
        EXPECT_EQ(run.state().trap.ErrorStep, 1470);
        EXPECT_EQ(run.state().FileCount, 300);
        EXPECT_EQ(run.state().FileCountText, " 300");
        // The first 300 names and the closing slot, which holds the 301st item.
        EXPECT_EQ(run.state().FileNameList[1], Numbered(1));
        EXPECT_EQ(run.state().FileNameList[300], Numbered(300));
        EXPECT_EQ(run.state().FileNameList[301], Numbered(301));
        EXPECT_FALSE(run.disk.IsOpen());

        // The test after opening TEMPFILE.ZQW gives the report below the notice.
        EXPECT_THROW(WriteSortedNames(run.program), ProgramEnded);
        EXPECT_EQ(testing::Row(run.screen, 2), "ALPHABETIZING --");
        EXPECT_EQ(testing::Row(run.screen, 3), "fatal error  9  occurred at line  1470");
        EXPECT_EQ(testing::Row(run.screen, 4), "");
        EXPECT_EQ(testing::Row(run.screen, 5), "STOP in line 1430");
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

// ---- The sort --------------------------------------------------------------------------

std::vector<std::string> SortWithAlphabetize(const std::vector<std::string>& names,
                                             const std::string& closing = "CLOSING") {
    ListRun run;
    for (std::size_t i = 0; i < names.size(); ++i) run.state().FileNameList[i + 1] = names[i];
    run.state().FileNameList[names.size() + 1] = closing;
    run.state().FileCount = static_cast<std::int16_t>(names.size());
    Alphabetize(run.program);
    // The closing slot is never touched.
    EXPECT_EQ(run.state().FileNameList[names.size() + 1], closing);
    return run.Slots(static_cast<int>(names.size()));
}

const std::string kSame = "BBBBBBBBBBBB";  // 12 characters: names beginning so share a key

std::string Same(int tag) {
    char suffix[8];
    std::snprintf(suffix, sizeof suffix, "-%02d", tag);
    return kSame + suffix;
}

struct SortCase {
    const char* what;
    std::vector<std::string> names;
    std::vector<std::string> sorted;
};

void PrintTo(const SortCase& c, std::ostream* os) { *os << c.what; }

std::vector<SortCase> SortCases() {
    std::vector<SortCase> cases = {
        {"no name", {}, {}},
        {"one name", {"B"}, {"B"}},
        {"a beginning sorts first", {"ABC", "AB", "ABD", "A"}, {"A", "AB", "ABC", "ABD"}},
        {"blank, point, digits, upper case, lower case",
         {"XaX", "XAX", "X1X", "X.X", "X X", "XzX", "XZX", "X9X"},
         {"X X", "X.X", "X1X", "X9X", "XAX", "XZX", "XaX", "XzX"}},
        {"equal in 12 characters: left in the order read",
         {"ABCDEFGHIJKL2", "ABCDEFGHIJKL1"},
         {"ABCDEFGHIJKL2", "ABCDEFGHIJKL1"}},
        {"characters after the 12th never count",
         {"ABCDEFGHIJKLZ", "ABCDEFGHIJKLA", "ABCDEFGHIJK"},
         {"ABCDEFGHIJK", "ABCDEFGHIJKLZ", "ABCDEFGHIJKLA"}},
        {"bytes above 127 after every ASCII byte",
         {"\x81"
          "BC",
          "zz", "\xE1", "A", "~"},
         {"A", "zz", "~",
          "\x81"
          "BC",
          "\xE1"}},
        // Only a smaller key is exchanged, so an ordered list, equal keys and all, stays.
        {"already in order: no exchange",
         {"A", Same(3), Same(1), Same(2), "C", "C", "D"},
         {"A", Same(3), Same(1), Same(2), "C", "C", "D"}},
    };

    // 32 names: the gap-31 pass makes its one comparison, slots 32 and 1, and exchanges
    // them; every other key is equal, so nothing else moves.
    SortCase thirty_two{"32 names", {Same(1)}, {"A"}};
    for (int i = 2; i <= 31; ++i) thirty_two.names.push_back(Same(i));
    thirty_two.names.push_back("A");
    for (int i = 2; i <= 31; ++i) thirty_two.sorted.push_back(Same(i));
    thirty_two.sorted.push_back(Same(1));
    cases.push_back(thirty_two);

    // 31 names: no gap-31 pass; the A walks down by 7 from slot 31 to slot 3, pushing the
    // names it passes up by 7, then by 1 to slot 1.
    SortCase thirty_one{"31 names", {Same(1)}, {}};
    for (int i = 2; i <= 30; ++i) thirty_one.names.push_back(Same(i));
    thirty_one.names.push_back("A");
    thirty_one.sorted = {"A"};
    for (int tag : {1,  2,  4,  5,  6,  7,  8,  9,  3,  11, 12, 13, 14, 15, 16,
                    10, 18, 19, 20, 21, 22, 23, 17, 25, 26, 27, 28, 29, 30, 24})
        thirty_one.sorted.push_back(Same(tag));
    cases.push_back(thirty_one);

    SortCase reversed{"300 names in reverse order", testing::ManyNames(300), {}};
    reversed.sorted = reversed.names;
    std::reverse(reversed.sorted.begin(), reversed.sorted.end());
    cases.push_back(reversed);
    return cases;
}

class Sorting : public ::testing::TestWithParam<SortCase> {};

TEST_P(Sorting, GivesTheOrderOfTheGappedPasses) {
    const SortCase& c = GetParam();
    EXPECT_THAT(SortWithAlphabetize(c.names), ElementsAreArray(c.sorted));
}

INSTANTIATE_TEST_SUITE_P(Keys, Sorting, ::testing::ValuesIn(SortCases()),
                         [](const ::testing::TestParamInfo<SortCase>& test_info) {
                             return "case" + std::to_string(test_info.index);
                         });

TEST(Sorting, TheClosingSlotIsLeftWhereItIs) {
    // The closing item would sort first, but it is not one of the names.
    EXPECT_THAT(SortWithAlphabetize({"C", "B"}, "A"), ::testing::ElementsAre("B", "C"));
}

TEST(NameKeyLess, ComparesTwelveUnsignedBytes) {
    EXPECT_TRUE(NameKeyLess("AB", "ABC"));
    EXPECT_FALSE(NameKeyLess("ABC", "AB"));
    EXPECT_FALSE(NameKeyLess("AB", "AB"));
    EXPECT_FALSE(NameKeyLess("ABCDEFGHIJKL1", "ABCDEFGHIJKL2"));
    EXPECT_FALSE(NameKeyLess("ABCDEFGHIJKL2", "ABCDEFGHIJKL1"));
    EXPECT_TRUE(NameKeyLess("ABCDEFGHIJK", "ABCDEFGHIJKL"));
    EXPECT_TRUE(NameKeyLess("z", "\x80"));
    EXPECT_FALSE(NameKeyLess("\xFF", "z"));
    EXPECT_TRUE(NameKeyLess("", "A"));
    EXPECT_TRUE(NameKeyLess("A\0B"s, "AB"));
}

// The same passes written out plainly over a zero-based list, for comparison.
std::vector<std::string> ReferenceSort(std::vector<std::string> names) {
    auto key_less = [](const std::string& a, const std::string& b) {
        const std::string ka = a.substr(0, 12), kb = b.substr(0, 12);
        return std::lexicographical_compare(
            ka.begin(), ka.end(), kb.begin(), kb.end(), [](char x, char y) {
                return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
            });
    };
    const std::size_t n = names.size();
    for (std::size_t gap : {31u, 7u, 3u, 1u}) {
        if (n <= gap) continue;
        for (std::size_t k = 0; k + gap < n; ++k) {
            std::size_t j = k;
            while (key_less(names[j + gap], names[j])) {
                std::swap(names[j + gap], names[j]);
                if (j < gap) break;
                j -= gap;
            }
        }
    }
    return names;
}

TEST(Sorting, MatchesThePassesWrittenOutOnRandomLists) {
    std::mt19937 random(20260101);
    // Few letters and shared 12-character beginnings, so equal keys are common.
    const std::vector<std::string> beginnings = {"",
                                                 "A",
                                                 "AB",
                                                 "ABCDEFGHIJKL",
                                                 "ABCDEFGHIJKM",
                                                 "Z.COM",
                                                 "\x81"
                                                 "B"};
    const std::string letters = "AB .1a\x81";
    for (int list = 0; list < 200; ++list) {
        const int count = list < 40 ? list : static_cast<int>(random() % 301);
        std::vector<std::string> names;
        for (int i = 0; i < count; ++i) {
            std::string name = beginnings[random() % beginnings.size()];
            const int extra = static_cast<int>(random() % 4);
            for (int k = 0; k < extra; ++k) name += letters[random() % letters.size()];
            name += std::to_string(i);  // tells apart names of equal keys
            names.push_back(name);
        }
        SCOPED_TRACE("list " + std::to_string(list) + " of " + std::to_string(count));
        const std::vector<std::string> expected = ReferenceSort(names);
        ASSERT_EQ(SortWithAlphabetize(names), expected);
        ASSERT_TRUE(std::is_sorted(expected.begin(), expected.end(),
                                   [](const auto& a, const auto& b) { return NameKeyLess(a, b); }));
    }
}

}  // namespace
}  // namespace tavello
