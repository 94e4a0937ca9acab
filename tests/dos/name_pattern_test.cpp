// The DOS name pattern, one table of cases run through the C++ matcher and through the same
// rule in the page's script, in headless Chromium.
#include "dos/name_pattern.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/disk_images.hpp"
#include "support/headless_browser.hpp"

namespace dos {
namespace {

// One row of the table shared by the C++ test and the browser test, so both matchers answer for
// the same cases.
struct Case {
    const char* what;
    const char* pattern;
    // Matters when the pattern has no * or ?. A wildcard pattern has to cover the whole name
    // either way, which is why *.BA does not find SNAKE.BAS.
    PlainPattern plain;
    const char* name;
    bool matches;
};

constexpr PlainPattern kPart = PlainPattern::kAnyPart;
constexpr PlainPattern kWhole = PlainPattern::kWholeName;

// GOLF.* finds GOLF because a final .* also stands for no extension, yet the name must end there,
// so GOLFER fails. The four-byte character is two UTF-16 units in the script, but one question
// mark must still take it whole. In the last case a matcher that retried every star on failure
// would go through a huge number of splits before giving up.
const Case kCases[] = {
    {"a whole name", "GOLF.EXE", kPart, "GOLF.EXE", true},
    {"any case", "golf.exe", kPart, "GOLF.EXE", true},
    {"a name in small letters", "GOLF", kPart, "golf.dat", true},
    {"any part of a name", "olf", kPart, "GOLF.EXE", true},
    {"a part that is not there", "GOLFX", kPart, "GOLF.EXE", false},
    {"a part longer than the name", "GOLF.EXE.BAK", kPart, "GOLF.EXE", false},
    {"the empty text matches every name", "", kPart, "ANY.TXT", true},
    {"a path's name is the whole name, any case", "golf.exe", kWhole, "Golf.Exe", true},
    {"a path's name is never a part of one", "GOLF", kWhole, "GOLF.EXE", false},
    {"a path's empty name matches none", "", kWhole, "GOLF.EXE", false},
    {"star and an extension", "*.bas", kPart, "SNAKE.BAS", true},
    {"star and an extension, in a path", "*.bas", kWhole, "snake.bas", true},
    {"star matches the whole name, not a part", "*.BA", kPart, "SNAKE.BAS", false},
    {"star matches nothing too", "GOLF*", kPart, "GOLF", true},
    {"star in the middle, with backtracking", "A*B*C", kPart, "AXBXXBYC", true},
    {"star in the middle, missing end", "A*B*C", kPart, "AXBXXBY", false},
    {"a question mark is one character", "GOLF.EX?", kPart, "GOLF.EXE", true},
    {"a question mark is not zero characters", "GOLF.EXE?", kPart, "GOLF.EXE", false},
    {"a question mark takes a whole UTF-8 character", "CAF?", kPart, "CAF\xc3\x89", true},
    {"two question marks are two characters", "CAF??", kPart, "CAF\xc3\x89", false},
    {"a question mark takes a character beyond 16 bits", "?X", kPart, "\xf0\x9f\x92\xbeX", true},
    {"a star backtracks over UTF-8 characters", "*\xc3\x89X", kPart, "\xc3\x89\xc3\x89X", true},
    {"X.* finds a name with no extension", "GOLF.*", kPart, "GOLF", true},
    {"X.* finds a name with no extension, in a path", "GOLF.*", kWhole, "golf", true},
    {"X.* finds one with any extension", "GOLF.*", kPart, "GOLF.DAT", true},
    {"X.* finds no other name", "GOLF.*", kPart, "GOLFER", false},
    {"*.* finds every name", "*.*", kWhole, "README", true},
    {"a long name with blanks", "*file name*", kWhole, "Long file name.txt", true},
    {"only ASCII letters fold", "caf\xc3\xa9", kPart, "CAF\xc3\x89", false},
    {"a long star run stays linear", "*A*A*A*A*A*A*A*A*B", kPart,
     "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA", false},
};

TEST(NamePatternTest, MatchesDosNames) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(NamePattern(c.pattern, c.plain).Matches(c.name), c.matches)
            << c.pattern << " against " << c.name;
    }
}

TEST(NamePatternTest, TellsAWildcardPatternFromPlainText) {
    EXPECT_TRUE(NamePattern("*.EXE", kPart).wildcard());
    EXPECT_TRUE(NamePattern("GOLF.EX?", kWhole).wildcard());
    EXPECT_FALSE(NamePattern("golf", kPart).wildcard());
    EXPECT_TRUE(NamePattern("", kPart).empty());
    // Folding turns ASCII letters to capitals and leaves the two bytes of the accented letter as
    // they are.
    EXPECT_EQ(FoldedName("Golf \xc3\xa9.exe"), "GOLF \xc3\xa9.EXE");
}

// A UTF-8 text as a script's string literal.
std::string ScriptString(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        // The < is escaped because a closing script tag inside a string would still end the script
        // element. The cast matters where char is signed: UTF-8 bytes would be negative, count as
        // below 0x20 and be escaped one by one, each turning into a character of its own.
        if (c == '"' || c == '\\' || c == '<' || static_cast<unsigned char>(c) < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned char>(c));
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + '"';
}

// Each case's answer from the page's script: a page that runs the script on every case and
// writes "1" or "0" for each into its one element.
TEST(NamePatternTest, ThePageScriptMatchesAsTheProgramDoes) {
    if (tavello::testing::HeadlessBrowser().empty())
        GTEST_SKIP() << "no headless Chromium (tools/deps installs chromium-headless-shell)";
    // The charset is declared because the names go into the script as raw UTF-8 bytes, which the
    // browser could otherwise decode differently.
    std::string page =
        "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>cases</title></head><body>"
        "<p id=\"r\"></p><script>";
    page += kNamePatternScript;
    page += "var cases = [";
    // The comma after the last case is harmless, since a script's array literal ignores one
    // trailing comma.
    for (const Case& c : kCases)
        page += "[" + ScriptString(c.pattern) + "," + (c.plain == kWhole ? "true" : "false") + "," +
                ScriptString(c.name) + "],";
    // The page folds the name itself before matching, while the C++ Matches is handed the name as
    // it is.
    page +=
        "];\nvar out = '';\nfor (var i = 0; i < cases.length; i++)\n"
        "  out += dosNamePattern(cases[i][0], cases[i][1])(dosFold(cases[i][2])) ? '1' : '0';\n"
        "document.getElementById('r').textContent = out;\n</script></body></html>\n";
    const tavello::testing::ScratchFolder folder;
    folder.Put("cases.html", page);
    const tavello::testing::BrowserRun run =
        tavello::testing::DumpDom(folder.File("cases.html"), "");
    ASSERT_EQ(run.error, "");
    // Checked before the answers, so a script that failed is reported by its own error and not as
    // a list of wrong matches.
    EXPECT_EQ(tavello::testing::ScriptErrors(run.log), std::vector<std::string>());
    const std::size_t at = run.dom.find("<p id=\"r\">");
    ASSERT_NE(at, std::string::npos);
    // The opening tag is 10 characters long, and one answer per case follows directly after it.
    const std::string answers = run.dom.substr(at + 10, std::size(kCases));
    // Must hold before the loop, which indexes answers by case number.
    ASSERT_EQ(answers.size(), std::size(kCases));
    for (std::size_t i = 0; i < std::size(kCases); ++i) {
        SCOPED_TRACE(kCases[i].what);
        EXPECT_EQ(answers[i] == '1', kCases[i].matches)
            << kCases[i].pattern << " against " << kCases[i].name;
    }
}

}  // namespace
}  // namespace dos
