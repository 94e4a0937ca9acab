// The order of the file names: keys of 12 unsigned bytes, and the insertion sort over the
// gaps 31, 7, 3 and 1.
#include "dos/sort.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "support/text.hpp"

namespace dos {
namespace {

using namespace std::string_literals;
using tavello::testing::TestName;
using ::testing::ElementsAreArray;

// Checks the key comparison first, then the sort built on that order. The sort is not stable, so
// the fixed cases state the exact sequence the gapped passes leave, including where names with
// equal keys end up. Random lists then check that the result is ordered and loses no name, and a
// plain version of the same passes, ReferenceSort, must agree with SortByNameKey name for name.
TEST(NameKeyLess, ComparesTwelveUnsignedBytes) {
    EXPECT_TRUE(NameKeyLess("AB", "ABC"));
    EXPECT_FALSE(NameKeyLess("ABC", "AB"));
    EXPECT_FALSE(NameKeyLess("AB", "AB"));
    // The names differ only in the 13th character, so neither is less, whichever way round they
    // are given.
    EXPECT_FALSE(NameKeyLess("ABCDEFGHIJKL1", "ABCDEFGHIJKL2"));
    EXPECT_FALSE(NameKeyLess("ABCDEFGHIJKL2", "ABCDEFGHIJKL1"));
    EXPECT_TRUE(NameKeyLess("ABCDEFGHIJK", "ABCDEFGHIJKL"));
    // Where char is signed, \x80 is negative and would sort before z; the bytes must be compared
    // as unsigned.
    EXPECT_TRUE(NameKeyLess("z", "\x80"));
    EXPECT_FALSE(NameKeyLess("\xFF", "z"));
    EXPECT_TRUE(NameKeyLess("", "A"));
    // The s suffix keeps the zero byte inside the name, where it counts as a character lower than
    // B.
    EXPECT_TRUE(NameKeyLess("A\0B"s, "AB"));
}

// 12 characters: names beginning so share a key.
std::string Same(int tag) { return "BBBBBBBBBBBB-" + std::to_string(tag); }

struct SortCase {
    const char* what;
    std::vector<std::string> names;
    std::vector<std::string> sorted;
};

void PrintTo(const SortCase& c, std::ostream* os) { *os << c.what; }

// Expected lists come from the passes and not from a stable sort, so a change of gaps or of the
// exchange rule can break cases whose keys are still in order. \x81 stands in a literal of its own
// because the B and C after it would be read as hex digits.
std::vector<SortCase> SortCases() {
    std::vector<SortCase> cases = {
        {"no name", {}, {}},
        {"one name", {"B"}, {"B"}},
        {"two names exchanged", {"B.COM", "A.COM"}, {"A.COM", "B.COM"}},
        {"reverse order", {"E", "D", "C", "B", "A"}, {"A", "B", "C", "D", "E"}},
        {"a beginning sorts first", {"ABC", "AB", "ABD", "A"}, {"A", "AB", "ABC", "ABD"}},
        {"blank, point, digits, upper case, lower case",
         {"XaX", "XAX", "X1X", "X.X", "X X", "XzX", "XZX", "X9X"},
         {"X X", "X.X", "X1X", "X9X", "XAX", "XZX", "XaX", "XzX"}},
        {"bytes above 127 after every ASCII byte",
         {"\xE1", "zz", "A", "~"},
         {"A", "zz", "~", "\xE1"}},
        {"bytes above 127 after every ASCII byte and in their own order",
         {"\x81"
          "BC",
          "zz", "\xE1", "A", "~"},
         {"A", "zz", "~",
          "\x81"
          "BC",
          "\xE1"}},
        {"equal in 12 characters: left in the order read",
         {"ABCDEFGHIJKL2", "ABCDEFGHIJKL1"},
         {"ABCDEFGHIJKL2", "ABCDEFGHIJKL1"}},
        {"characters after the 12th never count",
         {"ABCDEFGHIJKLZ", "ABCDEFGHIJKLA", "ABCDEFGHIJK"},
         {"ABCDEFGHIJK", "ABCDEFGHIJKLZ", "ABCDEFGHIJKLA"}},
        {"equal keys in order stay", {Same(2), Same(1), Same(3)}, {Same(2), Same(1), Same(3)}},
        // Only a smaller key is exchanged, so an ordered list, equal keys and all, stays.
        {"already in order: no exchange",
         {"A", Same(3), Same(1), Same(2), "C", "C", "D"},
         {"A", Same(3), Same(1), Same(2), "C", "C", "D"}},
    };
    // Eight names: the gap-7 pass compares the 1st and 8th only and exchanges them; with every
    // other key equal that is the only move, which a stable sort would not make.
    cases.push_back({"eight names: the gap-7 exchange",
                     {Same(1), Same(2), Same(3), Same(4), Same(5), Same(6), Same(7), "A"},
                     {"A", Same(2), Same(3), Same(4), Same(5), Same(6), Same(7), Same(1)}});

    // 32 names: the gap-31 pass makes its one comparison, the 32nd and the 1st, and exchanges
    // them; every other key is equal, so nothing else moves.
    SortCase thirty_two{"32 names: the gap-31 exchange", {Same(1)}, {"A"}};
    for (int i = 2; i <= 31; ++i) thirty_two.names.push_back(Same(i));
    thirty_two.names.push_back("A");
    for (int i = 2; i <= 31; ++i) thirty_two.sorted.push_back(Same(i));
    thirty_two.sorted.push_back(Same(1));
    cases.push_back(thirty_two);

    // 31 names: no gap-31 pass; the A walks down by 7 from the 31st place to the 3rd, pushing
    // the names it passes up by 7, then by 1 to the 1st.
    SortCase thirty_one{"31 names: no gap-31 pass", {Same(1)}, {}};
    for (int i = 2; i <= 30; ++i) thirty_one.names.push_back(Same(i));
    thirty_one.names.push_back("A");
    thirty_one.sorted = {"A"};
    // The A passed tags 24, 17, 10 and 3, and each moved up seven places: 3 now stands tenth, 10
    // is 17th, 17 is 24th and 24 is last. The gap-3 pass moves nothing, since the A in the third
    // place has no name three places below it.
    for (int tag : {1,  2,  4,  5,  6,  7,  8,  9,  3,  11, 12, 13, 14, 15, 16,
                    10, 18, 19, 20, 21, 22, 23, 17, 25, 26, 27, 28, 29, 30, 24})
        thirty_one.sorted.push_back(Same(tag));
    cases.push_back(thirty_one);

    SortCase reversed{"300 names in reverse order", {}, {}};
    for (int i = 300; i >= 1; --i) {
        char name[16];
        // Three digits with leading zeros make byte order equal number order. The name has 11
        // characters, so the number lies wholly inside the 12-byte key and no two keys are equal.
        std::snprintf(name, sizeof name, "NAME%03d.COM", i);
        reversed.names.emplace_back(name);
    }
    reversed.sorted = reversed.names;
    std::reverse(reversed.sorted.begin(), reversed.sorted.end());
    cases.push_back(reversed);
    return cases;
}

class SortByNameKeyOf : public ::testing::TestWithParam<SortCase> {};

TEST_P(SortByNameKeyOf, GivesTheOrderOfTheGappedPasses) {
    const SortCase& c = GetParam();
    std::vector<std::string> names = c.names;
    SortByNameKey(names);
    EXPECT_THAT(names, ElementsAreArray(c.sorted));
}

INSTANTIATE_TEST_SUITE_P(Lists, SortByNameKeyOf, ::testing::ValuesIn(SortCases()),
                         [](const auto& test_info) { return TestName(test_info.param.what); });

TEST(SortByNameKey, OrdersRandomListsByKeyAndKeepsEveryName) {
    // A fixed seed gives the same lists on every run, so a failing list named by the trace can be
    // repeated.
    std::mt19937 random(1987);
    const std::string letters = "AB .1a\x81\xE1";
    for (int list = 0; list < 100; ++list) {
        const int count = static_cast<int>(random() % 320);
        std::vector<std::string> names;
        for (int i = 0; i < count; ++i) {
            std::string name;
            // Lengths run from 0 to 14, which gives empty names as well as names longer than the
            // key.
            const int length = static_cast<int>(random() % 15);
            for (int k = 0; k < length; ++k) name += letters[random() % letters.size()];
            names.push_back(name);
        }
        SCOPED_TRACE("list " + std::to_string(list) + " of " + std::to_string(count));
        std::vector<std::string> sorted = names;
        SortByNameKey(sorted);
        ASSERT_TRUE(std::is_sorted(sorted.begin(), sorted.end(),
                                   [](const auto& a, const auto& b) { return NameKeyLess(a, b); }));
        // Both lists are put in full string order before they are compared, so a lost, doubled or
        // altered name shows, whatever order equal keys were left in.
        std::sort(names.begin(), names.end());
        std::vector<std::string> same_names = sorted;
        std::sort(same_names.begin(), same_names.end());
        ASSERT_EQ(same_names, names);
    }
}

// The same passes written out plainly, for comparison.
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
        // A gap needs at least one name more than its size: 31 names skip gap 31, and 32 give it a
        // single comparison.
        if (n <= gap) continue;
        for (std::size_t k = 0; k + gap < n; ++k) {
            std::size_t j = k;
            // The smaller name keeps moving down by the gap until the name below is not greater.
            // Equal keys end the walk, so they are not exchanged with each other.
            while (key_less(names[j + gap], names[j])) {
                std::swap(names[j + gap], names[j]);
                // j is unsigned, so subtracting the gap from a smaller j would wrap to a huge
                // index.
                if (j < gap) break;
                j -= gap;
            }
        }
    }
    return names;
}

TEST(SortByNameKey, MatchesThePassesWrittenOutOnRandomLists) {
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
        // The first 40 lists have 0 to 39 names, so each length around the gaps, such as 7, 8, 31
        // and 32, is certain to occur.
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
        SortByNameKey(names);
        // Whole names are compared, so the order among equal keys must match too.
        ASSERT_EQ(names, expected);
        ASSERT_TRUE(std::is_sorted(expected.begin(), expected.end(),
                                   [](const auto& a, const auto& b) { return NameKeyLess(a, b); }));
    }
}

}  // namespace
}  // namespace dos
