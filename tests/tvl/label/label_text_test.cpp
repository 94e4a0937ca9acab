// The text label against golden files: what a user sees on the terminal for the counts of
// names and comments where the layout changes, and for bytes that are not plain ASCII.
// TVL_UPDATE_GOLDEN=1 writes the golden files afresh (then read them before keeping them).
#include "label/label_text.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "label/label_layout.hpp"
#include "label_samples.hpp"
#include "support/disk_images.hpp"

namespace tvl::label {
namespace {

using testing::Names;
using testing::Record;

struct GoldenCase {
    const char* file;  // under tests/tvl/label/golden/
    LabelRecord record;
    std::vector<std::string> names;
};

std::string GoldenPath(const std::string& file) {
    return std::string(TAVELLO_SOURCE_DIR) + "/tests/tvl/label/golden/" + file;
}

void CheckGolden(const std::string& file, const std::string& actual) {
    const std::string path = GoldenPath(file);
    const char* update = std::getenv("TVL_UPDATE_GOLDEN");
    if (update != nullptr && std::string(update) == "1") {
        std::ofstream(path, std::ios::binary) << actual;
        return;
    }
    const std::string expected = tavello::testing::ReadBytes(path);
    ASSERT_FALSE(expected.empty()) << "no golden file " << path;
    EXPECT_EQ(actual, expected) << "differs from " << path;
}

const std::vector<std::string> kEight = {"Line one",  "Line two", "Line three", "Line four",
                                         "Line five", "Line six", "Line seven", "Line eight"};

std::vector<GoldenCase> Cases() {
    std::vector<GoldenCase> cases;
    cases.push_back({"names0_none.txt", Record("EMPTY", 0), {}});
    cases.push_back(
        {"names1_master.txt", Record("SYSTEM", 1, {"Boot disk"}, true), {"COMMAND.COM"}});
    cases.push_back({"names5.txt", Record("FIVE", 5, {"One full line of names"}), Names(5)});
    cases.push_back({"names23_sample.txt",
                     Record("GAMES", 23, {"Arcade and adventure", "Shareware, 1986"}), Names(23)});
    // 11 lines of names and one comment: exactly one label.
    cases.push_back({"names55_one_label.txt", Record("FULL", 55, {"The twelfth line"}), Names(55)});
    // 12 lines of names and eight comments: the comments go on a second label.
    cases.push_back({"names56_eight.txt", Record("OVER", 56, kEight), Names(56)});
    // 24 lines of names and eight comments: three labels, the last with 8 lines.
    cases.push_back({"names120_eight.txt", Record("ARCHIVE", 120, kEight), Names(120)});
    cases.push_back(
        {"names300.txt", Record("HUGE", 300, {"Three hundred", "", "names"}), Names(300)});
    cases.push_back({"names0_eight.txt", Record("NOTES", 0, kEight), {}});
    // Comment 2 is empty between two others and stays; 5 to 8 are empty and go.
    cases.push_back(
        {"empty_between.txt", Record("GAPS", 3, {"First", "", "Third", "Fourth"}), Names(3)});
    // Comment 1 empty, comment 2 not: the label keeps the empty first line.
    cases.push_back({"empty_first.txt", Record("LATE", 2, {"", "Second only"}), Names(2)});

    // PC characters above 127 and control codes in the name, the names and the comments:
    // glyphs, never raw bytes.
    LabelRecord pc =
        Record("M\x81SIK \x01\x02", 4,
               {"Caf\x82 \xAE"
                "accents\xAF \xC9\xCD\xBB \xB0\xB1\xB2 \xE1\xE6",
                "Bell\x07 esc\x1B[31m red\x1B[0m del\x7F nul\x00x", std::string(64, '\xDB')});
    pc.comments[1] = std::string("Bell\x07 esc\x1B[31m red\x1B[0m del\x7F nul") + '\0' + "x";
    cases.push_back({"pc_characters.txt",
                     pc,
                     {"\x80\x81\x82.COM", "TAB\x09NAME.TXT", "\x1B[2J.EXE", "NAME\xFF.\x7F"}});

    // Figures too wide for the words: the bare heading.
    LabelRecord large = Record("HARD DISK IMAGE", 12, {"Exponent figures"}, true);
    large.free_bytes = 2147483648.0f;
    large.used_bytes = -10485760.0f;
    cases.push_back({"large_figures.txt", large, Names(12)});

    // A name longer than its slot is cut to the 12 characters that sorted it.
    cases.push_back({"long_name.txt", Record("LONG", 2), {"ABCDEFGHIJKLMNOP.TXT", "SHORT"}});
    return cases;
}

TEST(LabelText, MatchesGoldenFiles) {
    for (const GoldenCase& c : Cases()) {
        SCOPED_TRACE(c.file);
        CheckGolden(c.file, LabelsAsUtf8(LayOutLabels(c.record, c.names)));
    }
}

TEST(LabelText, NoControlByteEverLeavesTheTextOutput) {
    for (const GoldenCase& c : Cases()) {
        SCOPED_TRACE(c.file);
        const std::string text = LabelsAsUtf8(LayOutLabels(c.record, c.names));
        for (const char ch : text) {
            const auto byte = static_cast<unsigned char>(ch);
            EXPECT_TRUE(byte >= 0x20 || byte == '\n') << "byte " << int(byte);
            EXPECT_NE(byte, 0x7F);
        }
    }
}

TEST(LabelText, EveryFramedRowIsSixtyFourColumnsWide) {
    for (const GoldenCase& c : Cases()) {
        SCOPED_TRACE(c.file);
        std::istringstream text(LabelsAsUtf8(LayOutLabels(c.record, c.names)));
        for (std::string row; std::getline(text, row);) {
            if (row.empty()) continue;  // between two labels
            std::size_t columns = 0;    // UTF-8 characters: count the bytes that begin one
            for (const char ch : row) columns += (static_cast<unsigned char>(ch) & 0xC0) != 0x80;
            EXPECT_EQ(columns, kLabelColumns + 2) << row;
        }
    }
}

TEST(LabelText, Cp437KeepsThePcBytesAndDisarmsControlCodes) {
    const LabelRecord record = Record("DISK", 2, {"esc\x1B[31m bell\x07 caf\x82 box\xC9\xCD"});
    const std::string bytes = LabelsAsCp437(LayOutLabels(record, {"\x81"
                                                                  "BER.COM",
                                                                  "A\x01.EXE"}));
    CheckGolden("cp437_printer.bin", bytes);
    EXPECT_NE(bytes.find("caf\x82 box\xC9\xCD"), std::string::npos);
    EXPECT_NE(bytes.find("\x81"
                         "BER.COM"),
              std::string::npos);
    std::size_t lines = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (byte == '\r') {
            ASSERT_LT(i + 1, bytes.size());
            EXPECT_EQ(bytes[i + 1], '\n');
            ++lines;
            ++i;
            continue;
        }
        EXPECT_TRUE(byte >= 0x20 && byte != 0x7F) << "control byte " << int(byte) << " at " << i;
    }
    EXPECT_EQ(lines, kLabelLines);
}

}  // namespace
}  // namespace tvl::label
