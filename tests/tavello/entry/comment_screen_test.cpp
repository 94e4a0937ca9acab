// The comment screen and the label fit rule: five names to a label line, 12 lines to one
// label, 25 lines over all, and the messages that send the user back.
#include "tavello/comment_screen.hpp"

#include <gtest/gtest.h>

#include "dos/label_record.hpp"
#include "support/scripted_run.hpp"

namespace tavello::testing {
namespace {

// Comment keys: n lines "line k", each ended by Enter, then Enter on an empty field unless
// all eight were filled.
std::vector<std::string> CommentKeys(int n) {
    std::vector<std::string> keys;
    for (int k = 1; k <= n; ++k) keys.push_back("line " + std::to_string(k) + "\r");
    // Eight full fields end the entry by themselves, so CommentKeys(8) is 8 chunks while
    // CommentKeys(7) is 7 lines plus one Enter, also 8. Tests that index run.screens count these
    // chunks.
    if (n < 8) keys.push_back("\r");
    return keys;
}

std::vector<std::string> Keys(std::initializer_list<std::vector<std::string>> parts) {
    // These three chunks pass the title screen, the name and the master question. They are the 3
    // in indexes such as screens[3 + 8]: the screen shown while the run waited for the chunk that
    // follows the prefix and eight comment chunks.
    std::vector<std::string> keys = {"x", "games\r", "n"};
    for (const auto& part : parts) keys.insert(keys.end(), part.begin(), part.end());
    return keys;
}

// The comment lines written to the label record, in order.
std::vector<std::string> RecordedComments(const MemoryDisk& disk) {
    std::string text = disk.Get("NAMEDISK.ZQW");
    // Cutting at the end-of-file byte keeps it and the filler behind it from being taken for
    // another comment line.
    text = text.substr(0, text.find('\x1A'));
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = text.find("\r\n", start);
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    if (!lines.empty()) lines.erase(lines.begin());  // the label line
    return lines;
}

std::vector<std::string> ExpectedComments(int n) {
    std::vector<std::string> lines;
    for (int k = 1; k <= 8; ++k)
        lines.push_back(k <= n ? "\"line " + std::to_string(k) + "\"" : "\"\"");
    return lines;
}

// The rows of a screen from row `first` on, one text a row ("" for a blank one).
void ExpectRowsFrom(const console::Screen& screen, int first,
                    const std::vector<std::string>& rows) {
    for (std::size_t k = 0; k < rows.size(); ++k) {
        const int row = first + static_cast<int>(k);
        // EXPECT rather than ASSERT lets one run report each row that differs, with the whole
        // screen beside it.
        EXPECT_EQ(Row(screen, row), rows[k]) << "row " << row << "\n" << Dump(screen);
    }
}

// The pairs straddle the two limits. 55 names take 11 rows and leave one of 12 for a comment, 56
// take all 12; 120 take 24 and leave one of 25, 121 take all 25.
TEST(FileRows, FiveNamesToALabelLineRoundedUp) {
    const std::vector<std::pair<int, int>> cases = {
        {0, 0}, {1, 1}, {5, 1}, {6, 2}, {55, 11}, {56, 12}, {120, 24}, {121, 25}, {300, 60}};
    for (const auto& [names, rows] : cases) EXPECT_EQ(dos::FileRows(names), rows) << names;
}

struct PassCase {
    const char* what;
    int names;
    int comments;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's text instead of the
// struct's raw bytes.
void PrintTo(const PassCase& c, std::ostream* out) { *out << c.what; }

class PassesWithoutMessage : public ::testing::TestWithParam<PassCase> {};

TEST_P(PassesWithoutMessage, WritesTheCommentsAsEntered) {
    const PassCase& c = GetParam();
    ScriptedRun run;
    run.PutUsualFiles(ManyNames(c.names));
    run.Run(Keys({CommentKeys(c.comments)}));
    ASSERT_EQ(run.outcome.exit_status, 0) << Dump(run.screen);
    EXPECT_EQ(RecordedComments(run.disk), ExpectedComments(c.comments));
    for (int row = 13; row <= 25; ++row) EXPECT_EQ(Row(run.screen, row), "") << Dump(run.screen);
}

// Rows by case: 0 + 8 = 8; 11 + 1 = 12, just one label; 12 + 8 = 20, where the names alone fill a
// label and only the limit of 25 counts; 17 + 8 = 25, just allowed; 25 + 8 = 33, which still
// passes because the names leave no line to offer; 5 + 0 = 5.
INSTANTIATE_TEST_SUITE_P(FitRule, PassesWithoutMessage,
                         ::testing::Values(PassCase{"no names, eight lines", 0, 8},
                                           PassCase{"55 names and one line make 12", 55, 1},
                                           PassCase{"56 names: no one-label rule", 56, 8},
                                           PassCase{"85 names: 17 + 8 is the limit", 85, 8},
                                           PassCase{"121 names: no limit at all", 121, 8},
                                           PassCase{"no comment", 23, 0}),
                         [](const auto& test_info) { return TestName(test_info.param.what); });

TEST(OneLabel, MessageOffersWhatFitsAndYesStartsTheCommentsAfresh) {
    ScriptedRun run;
    run.PutUsualFiles(ManyNames(21));  // 5 label lines
    // 5 + 8 = 13 is one line over a label, so 12 - 5 = 7 is offered. After the yes, 5 + 7 = 12
    // fits and no second question comes.
    run.Run(Keys({CommentKeys(8), {"y\r"}, CommentKeys(7)}));
    ASSERT_EQ(run.outcome.exit_status, 0) << Dump(run.screen);
    // The screen when the question waited for its answer.
    ExpectRowsFrom(run.screens[3 + 8], 12,
                   {
                       Blanks(10) + "line 8",
                       Blanks(16) + "The comments are too long to fit on ONE label.",
                       Blanks(24) + "You must limit the comments to",
                       "",
                       Blanks(35) + " 7 LINES",
                       "",
                       Blanks(25) + "to have it fit on ONE label.",
                       "",
                       Blanks(17) + "Do you want to limit it to ONE label (Y/N)?",
                   });
    // The fresh comment screen shows the name again and no old comment.
    const console::Screen& fresh = run.screens[3 + 8 + 1];
    EXPECT_EQ(Row(fresh, 3), Blanks(36) + "GAMES");
    EXPECT_EQ(Row(fresh, 6), "");
    EXPECT_EQ(Row(fresh, 13), "");
    EXPECT_EQ(RecordedComments(run.disk), ExpectedComments(7));
}

TEST(OneLabel, NoKeepsAllEightLines) {
    ScriptedRun run;
    run.PutUsualFiles(ManyNames(21));
    // The answer is in lower case with blanks around it and still counts as No. The record then
    // keeps 13 rows, more than one label holds.
    run.Run(Keys({CommentKeys(8), {" n \r"}}));
    ASSERT_EQ(run.outcome.exit_status, 0);
    EXPECT_EQ(RecordedComments(run.disk), ExpectedComments(8));
}

TEST(OneLabel, AnyOtherAnswerAsksAgainBelowThePreviousOne) {
    ScriptedRun run;
    run.PutUsualFiles(ManyNames(55));
    // 11 + 2 = 13 rows, so 12 - 11 = 1 line is offered. "yes" is read but is neither Y nor N, so
    // the whole question is written again; the comma in "a,b" makes two values where one is
    // wanted, so only the redo line and a bare "? " follow.
    run.Run(Keys({CommentKeys(2), {"yes\r", "a,b\r", "N\r"}}));
    ASSERT_EQ(run.outcome.exit_status, 0) << Dump(run.screen);
    // Two lines and the closing Enter are three chunks. The empty third field is on row 7, so the
    // message starts on row 8 and its count stands on row 11.
    const console::Screen& asked = run.screens[3 + 3];
    EXPECT_EQ(Row(asked, 11), Blanks(35) + " 1 LINES");
    ExpectRowsFrom(run.screen, 15,
                   {
                       Blanks(17) + "Do you want to limit it to ONE label (Y/N)? yes",
                       "",
                       Blanks(17) + "Do you want to limit it to ONE label (Y/N)? a,b",
                       "?Redo from start",
                       "? N",
                   });
    EXPECT_EQ(RecordedComments(run.disk), ExpectedComments(2));
}

TEST(OverallLimit, MessageFromEightySixNamesThenTheOfferedNumberPasses) {
    ScriptedRun run;
    run.PutUsualFiles(ManyNames(86));  // 18 label lines: 18 + 8 = 26 > 25
    // Here the user gets no choice: whatever is typed at the prompt leads back to a fresh comment
    // screen. The 25 - 18 = 7 lines offered then pass, as 18 + 7 = 25.
    run.Run(Keys({CommentKeys(8), {"whatever\r"}, CommentKeys(7)}));
    ASSERT_EQ(run.outcome.exit_status, 0) << Dump(run.screen);
    ExpectRowsFrom(run.screens[3 + 8], 12,
                   {
                       Blanks(10) + "line 8",
                       Blanks(17) + "Comments are too long, they can only contain",
                       "",
                       Blanks(35) + " 7  LINES",
                       Blanks(27) + "Hit <ENTER> to continue?",
                   });
    EXPECT_EQ(RecordedComments(run.disk), ExpectedComments(7));
}

TEST(OverallLimit, OneHundredTwentyNamesWithThreeLinesOffersOne) {
    ScriptedRun run;
    run.PutUsualFiles(ManyNames(120));
    // 24 + 3 = 27 rows exceed 25, leaving 25 - 24 = 1 line to offer. A bare Enter is enough to go
    // on.
    run.Run(Keys({CommentKeys(3), {"\r"}, CommentKeys(1)}));
    ASSERT_EQ(run.outcome.exit_status, 0) << Dump(run.screen);
    const console::Screen& shown = run.screens[3 + 4];
    // The empty fourth field is on row 8, so this message begins on row 9, four rows higher than
    // after eight lines.
    EXPECT_EQ(Row(shown, 9), Blanks(17) + "Comments are too long, they can only contain");
    EXPECT_EQ(Row(shown, 11), Blanks(35) + " 1  LINES");
    EXPECT_EQ(RecordedComments(run.disk), ExpectedComments(1));
}

TEST(CommentEntry, ExtendedKeyDropsItsLineButCountsIt) {
    ScriptedRun run;
    run.PutUsualFiles({"A.COM"});
    // The down arrow leaves the fourth field without an Enter. Its text is dropped from the record
    // but its place is kept, so "five" is still recorded as the fifth line.
    run.Run(Keys({{"one\r", "two\r", "three\r", "four\x1b[B", "five\r", "\r"}}));
    ASSERT_EQ(run.outcome.exit_status, 0);
    EXPECT_EQ(RecordedComments(run.disk),
              (std::vector<std::string>{"\"one\"", "\"two\"", "\"three\"", "\"\"", "\"five\"",
                                        "\"\"", "\"\"", "\"\""}));
    // The field left by the extended key keeps its text and the squares after it.
    EXPECT_EQ(Cells(run.screen, 8, 11, 16), "four■■");
}

// The record cannot hold a double quote inside its quoted text: the field refuses it.
TEST(CommentEntry, TextIsKeptExactlyAsTypedDoubleQuotesRefused) {
    ScriptedRun run;
    run.PutUsualFiles({"A.COM"});
    // Blanks at both ends and the mixed case must survive, unlike the diskette name, which is
    // upper-cased. Only the two quotes typed inside the text are missing from the record.
    run.Run(Keys({{"  Mixed \"Case\"  \r", "\r"}}));
    ASSERT_EQ(run.outcome.exit_status, 0);
    EXPECT_EQ(RecordedComments(run.disk)[0], "\"  Mixed Case  \"");
}

}  // namespace
}  // namespace tavello::testing
