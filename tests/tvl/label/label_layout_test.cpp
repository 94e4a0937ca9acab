// The layout rules a label's reader depends on: the heading's fields and their order, names
// five to a line in 13-column slots, the comment lines kept, the 12-line split and its numbers.
#include "label/label_layout.hpp"

#include <gtest/gtest.h>

#include "label_samples.hpp"

namespace tvl::label {
namespace {

using testing::Names;
using testing::Record;

// The name field is 19 columns wide: GAMES, 13 blanks, and the M that the last argument of Record
// puts in its final column. Two blanks then separate the fields.
TEST(LabelHeading, HoldsNameCountFiguresAndSidesInOrder) {
    const LabelRecord record = Record("GAMES", 23, {}, true);
    EXPECT_EQ(LabelHeading(record),
              "GAMES" + std::string(13, ' ') + "M  23 FILES  179200 FREE  183296 USED  2S");
}

TEST(LabelHeading, TightensThenDropsTheWordsWhenTheFiguresAreWide) {
    struct Case {
        const char* what;
        float free_bytes;
        float used_bytes;
        std::size_t width;
        std::string expected;
    };
    // The same figures take 54 columns with two blanks between fields and 50 with one, so a width
    // of 52 forces the tighter form. The exponent figures would need 67 columns with words even at
    // one blank, more than 64, and come to 51 without them.
    const Case cases[] = {
        {"plain figures, two blanks", 1457664, 0, 64,
         "BACKUP" + std::string(15, ' ') + "7 FILES  1457664 FREE  0 USED  2S"},
        {"room for one blank only", 1457664, 0, 52,
         "BACKUP" + std::string(14, ' ') + "7 FILES 1457664 FREE 0 USED 2S"},
        {"exponent figures drop the words", 2.147484e9f, -1.048576e7f, 64,
         "BACKUP" + std::string(14, ' ') + "7 2.147484E+09 -1.048576E+07 2S"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LabelRecord record = Record("BACKUP", 7);
        record.free_bytes = c.free_bytes;
        record.used_bytes = c.used_bytes;
        const std::string heading = LabelHeading(record, c.width);
        EXPECT_EQ(heading, c.expected);
        EXPECT_LE(heading.size(), c.width);
    }
}

TEST(LabelHeading, SaysFileForOneAndFilesOtherwise) {
    // The blank after FILE in the searched text keeps "1 FILES" from matching.
    EXPECT_NE(LabelHeading(Record("A", 1)).find(" 1 FILE "), std::string::npos);
    EXPECT_NE(LabelHeading(Record("A", 0)).find(" 0 FILES "), std::string::npos);
}

// A slot holds a 12-character name such as ABCDEFGH.EXE and one blank. The last name on a line is
// not padded, so five full names take 4 x 13 + 12 = 64 columns.
TEST(LabelBody, PutsFiveNamesToALineInThirteenColumnSlots) {
    const std::vector<std::string> body =
        LabelBody(Record("X", 7), {"A.COM", "ABCDEFGH.EXE", "C", "D.BAT", "E.TXT", "F", "G.G"});
    ASSERT_EQ(body.size(), 2u);
    EXPECT_EQ(body[0], "A.COM        ABCDEFGH.EXE C            D.BAT        E.TXT");
    EXPECT_EQ(body[1], "F            G.G");
}

// An empty comment ahead of a filled one keeps its line, since the spacing is part of the text;
// the empty ones after the last filled one are dropped. Blanks at the end of a comment go too.
TEST(LabelBody, KeepsCommentsFromTheFirstToTheLastNotEmpty) {
    const std::vector<std::string> body =
        LabelBody(Record("X", 0, {"", "two", "", "four  ", "", "", "", ""}), {});
    EXPECT_EQ(body, (std::vector<std::string>{"", "two", "", "four"}));
    EXPECT_TRUE(LabelBody(Record("X", 0), {}).empty());
}

TEST(LayOutLabels, SplitsTheBodyIntoLabelsOfTwelveLinesNumberedAtTheRight) {
    struct Case {
        int names;
        int comments;
        std::size_t labels;
        std::size_t last_body;
    };
    // Body lines are the names divided by five, rounded up, plus the comments, and twelve of them
    // go on a label. So 56 names and 1 comment make 12 + 1 = 13 lines, which is two labels with 1
    // line on the last; 300 names and 8 comments make 68 lines, six labels with 8 on the last. An
    // empty body still gets one label.
    const Case cases[] = {{0, 0, 1, 0},   {5, 0, 1, 1},  {55, 1, 1, 12}, {56, 0, 1, 12},
                          {56, 1, 2, 1},  {56, 8, 2, 8}, {120, 8, 3, 8}, {121, 0, 3, 1},
                          {300, 8, 6, 8}, {0, 8, 1, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.names) + " names, " + std::to_string(c.comments) +
                     " comments");
        // Each comment has text, so none is dropped as a trailing empty line and the line counts
        // in the table hold.
        std::vector<std::string> comments(static_cast<std::size_t>(c.comments), "comment");
        const LabelRecord record = Record("SPLIT", c.names, comments);
        const std::vector<std::string> names = Names(c.names);
        const std::vector<Label> labels = LayOutLabels(record, names);
        // Has to stop the test on a mismatch, because back() on an empty vector is undefined.
        ASSERT_EQ(labels.size(), c.labels);
        EXPECT_EQ(labels.back().body.size(), c.last_body);

        // The labels' bodies, put together again, are the whole body in order.
        std::vector<std::string> joined;
        for (std::size_t n = 0; n < labels.size(); ++n) {
            const Label& label = labels[n];
            EXPECT_EQ(label.number, static_cast<int>(n + 1));
            EXPECT_EQ(label.count, static_cast<int>(labels.size()));
            EXPECT_LE(label.body.size(), kLabelBodyLines);
            // Only the last label may be short; a label before it that is not full would mean the
            // split came too early.
            if (n + 1 < labels.size()) {
                EXPECT_EQ(label.body.size(), kLabelBodyLines);
            }
            EXPECT_LE(label.heading.size(), kLabelColumns);
            EXPECT_EQ(label.heading.substr(0, dos::kDiskNameWidth), record.DiskName());
            const std::string number = std::to_string(n + 1) + "/" + std::to_string(labels.size());
            // With several labels the heading is filled to the full width so that the number ends
            // in the last column. A single label carries no number and keeps the plain heading.
            if (labels.size() > 1) {
                EXPECT_EQ(label.heading.size(), kLabelColumns);
                EXPECT_EQ(label.heading.substr(kLabelColumns - number.size()), number);
            } else {
                EXPECT_EQ(label.heading, LabelHeading(record));
            }
            // The printed line count is the same however short the body is, so labels keep in
            // step.
            EXPECT_EQ(label.Lines().size(), kLabelLines);
            for (const std::string& line : label.body) EXPECT_LE(line.size(), kLabelColumns);
            joined.insert(joined.end(), label.body.begin(), label.body.end());
        }
        // Catches lines lost, repeated or reordered at a split, which the size checks above could
        // miss.
        EXPECT_EQ(joined, LabelBody(record, names));
    }
}

TEST(LayOutLabels, NumbersStillFitBesideTheWidestHeading) {
    LabelRecord record = Record("WIDEST NAME HERE", 32767, std::vector<std::string>(8, "x"), true);
    record.free_bytes = -1.234567e12f;
    record.used_bytes = -7.654321e12f;
    const std::vector<Label> labels = LayOutLabels(record, Names(32767));
    // 32767 names fill 6554 lines, and the 8 comments bring that to 6562; divided by 12 and
    // rounded up, this gives 547.
    ASSERT_EQ(labels.size(), 547u);
    EXPECT_EQ(labels.back().heading.size(), kLabelColumns);
    // The tightest fit: without words the heading takes 19 + 1 + 5 + 1 + 13 + 1 + 13 + 1 + 2 = 56
    // columns, and a blank and the 7 characters of the number bring it to exactly 64.
    EXPECT_EQ(labels.back().heading.substr(kLabelColumns - 7), "547/547");
    EXPECT_EQ(labels.back().heading.substr(0, dos::kDiskNameWidth), record.DiskName());
}

}  // namespace
}  // namespace tvl::label
