/*
 * Runs name patterns against names and checks the answer: one table feeds NamePattern::Matches,
 * and a second test asks which patterns count as wildcards. Text without a star or question mark
 * matches anywhere inside a name, while a pattern with either has to cover the name from end to
 * end. Letter case is ignored for ASCII only.
 */
#include "index/name_pattern.hpp"

#include <gtest/gtest.h>

namespace tvl::index {
namespace {

TEST(NamePatternTest, MatchesAsTheSearchOfACollectionDoes) {
    struct Case {
        const char* what;
        const char* pattern;
        const char* name;
        bool matches;
    };
    const Case cases[] = {
        {"a whole name", "GOLF.EXE", "GOLF.EXE", true},
        {"any case", "golf.exe", "GOLF.EXE", true},
        {"a name in small letters", "GOLF", "golf.dat", true},
        {"any part of a name", "olf", "GOLF.EXE", true},
        {"a part that is not there", "GOLFX", "GOLF.EXE", false},
        {"a part longer than the name", "GOLF.EXE.BAK", "GOLF.EXE", false},
        {"the empty text matches every name", "", "ANY.TXT", true},
        {"star and an extension", "*.bas", "SNAKE.BAS", true},
        {"star matches the whole name, not a part", "*.BA", "SNAKE.BAS", false},
        {"star matches nothing too", "GOLF*", "GOLF", true},
        {"star in the middle, with backtracking", "A*B*C", "AXBXXBYC", true},
        {"star in the middle, missing end", "A*B*C", "AXBXXBY", false},
        {"a question mark is one character", "GOLF.EX?", "GOLF.EXE", true},
        {"a question mark is not zero characters", "GOLF.EXE?", "GOLF.EXE", false},
        {"a question mark takes a whole UTF-8 character", "CAF?", "CAF\xc3\x89", true},
        {"two question marks are two characters", "CAF??", "CAF\xc3\x89", false},
        {"a star backtracks over UTF-8 characters", "*\xc3\x89X", "\xc3\x89\xc3\x89X", true},
        {"X.* finds a name with no extension", "GOLF.*", "GOLF", true},
        {"X.* finds one with any extension", "GOLF.*", "GOLF.DAT", true},
        {"X.* finds no other name", "GOLF.*", "GOLFER", false},
        {"*.* finds every name", "*.*", "README", true},
        {"only ASCII letters fold", "caf\xc3\xa9", "CAF\xc3\x89", false},
        {"a long star run stays linear", "*A*A*A*A*A*A*A*A*B",
         "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(NamePattern(c.pattern).Matches(c.name), c.matches)
            << c.pattern << " against " << c.name;
    }
}

TEST(NamePatternTest, TellsAWildcardPatternFromAPart) {
    EXPECT_TRUE(NamePattern("*.EXE").wildcard());
    EXPECT_TRUE(NamePattern("GOLF.EX?").wildcard());
    EXPECT_FALSE(NamePattern("golf").wildcard());
    EXPECT_TRUE(NamePattern("").empty());
}

}  // namespace
}  // namespace tvl::index
