// The name screen and the master question, seen through what the label record and the
// comment screen receive: the name and master flag (19 characters) and the column it is
// centred at.
#include "tavello/name_screen.hpp"

#include <gtest/gtest.h>

#include "support/scripted_run.hpp"

namespace tavello::testing {
namespace {

struct NameCase {
    const char* what;
    std::vector<std::string> name_keys;  // the keys typed on the name screen, in chunks
    std::string disk_name;               // all 19 characters
    int name_column;
};

void PrintTo(const NameCase& c, std::ostream* out) { *out << c.what; }

class NameScreenTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(NameScreenTest, GivesDiskNameAndItsColumn) {
    const NameCase& c = GetParam();
    ScriptedRun run;
    run.PutUsualFiles({"A.COM", "B.COM"});
    std::vector<std::string> keys = {"x"};
    keys.insert(keys.end(), c.name_keys.begin(), c.name_keys.end());
    keys.push_back("\r");  // no comments
    run.Run(keys);
    ASSERT_EQ(run.outcome.exit_status, 0) << Dump(run.screen);
    const std::string record = run.disk.Get("NAMEDISK.ZQW");
    ASSERT_GE(record.size(), 21u);
    EXPECT_EQ(record.substr(0, 21), "\"" + c.disk_name + "\"");
    // The comment screen shows all 19 characters from the name's column on row 3.
    std::string shown;
    for (int col = c.name_column; col < c.name_column + 19; ++col)
        shown += static_cast<char>(run.screen.At(3, col).ch);
    EXPECT_EQ(shown, c.disk_name);
    for (int col = 1; col < c.name_column; ++col) EXPECT_EQ(run.screen.At(3, col).ch, ' ');
}

INSTANTIATE_TEST_SUITE_P(
    Names, NameScreenTest,
    ::testing::Values(
        NameCase{"lower case upper-cased, master", {"disk 1\r", "y"}, "DISK 1            M", 37},
        NameCase{"one blank is NO NAME", {" \r", "n"}, "NO NAME            ", 36},
        NameCase{"two blanks stay", {"  \r", "Y"}, "                  M", 39},
        NameCase{"extended key drops the letters", {"abc\x1b[A", "N"}, "                   ", 40},
        NameCase{"seventeen characters fill the field",
                 {"abcdefghijklmnopq\r", "n"},
                 "ABCDEFGHIJKLMNOPQ  ",
                 31},
        NameCase{"an eighteenth character is ignored",
                 {"abcdefghijklmnopqr\r", "n"},
                 "ABCDEFGHIJKLMNOPQ  ",
                 31},
        NameCase{"digits, punctuation and PC characters unchanged",
                 {"a1-\xC3\xA9z\r", "n"},
                 "A1-\x82Z              ",
                 37},
        NameCase{"seven characters", {"GAMES 2\r", "n"}, "GAMES 2            ", 36},
        NameCase{"eight characters", {"GAMES 22\r", "n"}, "GAMES 22           ", 36}),
    [](const auto& test_info) { return TestName(test_info.param.what); });

TEST(NameScreen, EmptyNameAsksAgainWithAFreshBeepAndClearedRow) {
    ScriptedRun run;
    run.PutUsualFiles({"A.COM"});
    // Enter on the empty field, then an extended key on the empty field, then a name.
    run.Run({"x", "\r", "\x1bOP", "ok\r", "n", "\r"});
    ASSERT_EQ(run.outcome.exit_status, 0);
    ASSERT_EQ(run.screens.size(), 6u);
    // Each time the prompt is asked again the row shows a full bar and nothing typed.
    for (int i : {2, 3}) {
        std::string bar;
        for (int k = 0; k < 17; ++k) bar += "■";
        EXPECT_EQ(Row(run.screens[i], 9), std::string(9, ' ') + "DISKETTE NAME:   " + bar);
    }
    EXPECT_EQ(run.speaker.beeps(), 3 + 1 + 1);  // three name prompts, master, comments
    EXPECT_EQ(run.disk.Get("NAMEDISK.ZQW").substr(0, 21), "\"OK                 \"");
}

TEST(NameScreen, MasterQuestionAsksAgainForAnyOtherAnswer) {
    ScriptedRun run;
    run.PutUsualFiles({"A.COM"});
    run.Run({"x", "games\r", "q", "\r", "\x1b[D", "n", "\r"});
    ASSERT_EQ(run.outcome.exit_status, 0);
    // After a wrong answer, columns 48-78 were cleared and the question written again.
    const console::Screen& again = run.screens[3];
    EXPECT_EQ(Cells(again, 9, 48, 80), "IS THIS A MASTER DISK (Y/N)  ■   ");
    EXPECT_EQ(Cells(again, 9, 10, 31), "DISKETTE NAME:   games");
    EXPECT_EQ(run.speaker.beeps(), 1 + 4 + 1);
    EXPECT_EQ(run.disk.Get("NAMEDISK.ZQW").substr(19, 2), " \"");
}

// A label record cannot hold a double quote or the end-of-file byte inside its quoted text:
// the name and comment fields refuse both with the warning tone and go on; the master
// question takes any key as an answer, as before.
TEST(NameScreen, NameAndCommentFieldsRefuseTheQuoteAndTheEndOfFileByte) {
    ScriptedRun run;
    run.PutUsualFiles({"A.COM"});
    const std::string name = std::string("a\"b") + '\x1A' + "c\r";
    const std::string comment = std::string("d\"e") + '\x1A' + "f\r";
    run.Run({"x", name, "\"", "n", comment, "\r"});
    ASSERT_EQ(run.outcome.exit_status, 0);
    const std::string record = run.disk.Get("NAMEDISK.ZQW");
    EXPECT_EQ(record.substr(0, 21), "\"ABC                \"");
    EXPECT_NE(record.find("\r\n\"def\"\r\n"), std::string::npos) << record;
    EXPECT_EQ(record.find('\x1A'), record.rfind('\x1A')) << "only the end of the file";
    // Two refusals in each field; the quote at the master question asked it again.
    EXPECT_EQ(run.speaker.sounds() - run.speaker.beeps(), 4);
    EXPECT_EQ(run.speaker.beeps(), 1 + 2 + 1);
}

TEST(NameScreen, UpperCasingTouchesOnlyLowerCaseAsciiLetters) {
    std::string all;
    for (int c = 1; c < 256; ++c) all += static_cast<char>(c);
    const std::string upper = UpperCaseName(all);
    ASSERT_EQ(upper.size(), all.size());
    for (std::size_t i = 0; i < all.size(); ++i) {
        const auto c = static_cast<unsigned char>(all[i]);
        const auto expected = (c >= 'a' && c <= 'z') ? c - 32 : c;
        EXPECT_EQ(static_cast<unsigned char>(upper[i]), expected) << "code " << int(c);
    }
}

}  // namespace
}  // namespace tavello::testing
