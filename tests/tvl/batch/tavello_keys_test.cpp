// The keys a batch row gives tavello, checked two ways: the bytes for the cases of the fit
// rule, and the program run on them in-process as the batch runs it, whose label record must
// hold exactly the row's name and comments with no key missing or left over.
#include "batch/tavello_keys.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "dos/cp437.hpp"
#include "dos/record.hpp"
#include "support/disk_images.hpp"
#include "support/tavello_in_folder.hpp"

namespace tvl::batch {
namespace {

namespace fs = std::filesystem;
using namespace tavello::testing;

// Fills the slots from the front and leaves the rest empty, so {"one", "", "three"} gives an empty
// slot 2 and five empty slots at the end. The index is not checked: the list may hold eight
// comments at most.
std::array<std::string, 8> Comments(std::initializer_list<std::string> given) {
    std::array<std::string, 8> comments;
    std::size_t i = 0;
    for (const std::string& c : given) comments[i++] = c;
    return comments;
}

// The count must lie between 0 and 8, the size of the array. Numbered(2) gives "C1", "C2" and six
// empty comments.
std::array<std::string, 8> Numbered(int count) {
    std::array<std::string, 8> comments;
    for (int i = 0; i < count; ++i)
        comments[static_cast<std::size_t>(i)] = "C" + std::to_string(i + 1);
    return comments;
}

// The y or n for master takes no Enter of its own, while the name and each comment do. With fewer
// than eight comments one more Enter closes the entry. That is why an empty comment in the middle
// cannot be a bare Enter and is typed as x and F1 (ESC O P). The final "n\r" appears when names
// and comments overrun one label. The cases agree with five names to a line and twelve lines to a
// label: 55 names and 1 comment make 12, 55 and 2 make 13, and 56 names take 12 lines alone.
TEST(KeysForTest, TypesTheAnswersOfEveryScreen) {
    struct Case {
        const char* what;
        LabelAnswers answers;
        int files;
        std::string keys;
    } cases[] = {
        {"name, master n, two comments, Enter on the third field",
         {"games", false, Comments({"First line", "Second line"})},
         23,
         "xgames\rnFirst line\rSecond line\r\r"},
        {"master y, no comments", {"Tools", true, {}}, 5, "xTools\ry\r"},
        {"an empty name is a single blank", {"", false, {}}, 0, "x \rn\r"},
        {"eight comments: the entry ends by itself after the eighth",
         {"A", false, Numbered(8)},
         60,
         "xA\rnC1\rC2\rC3\rC4\rC5\rC6\rC7\rC8\r"},
        {"an empty comment before a later one: a character dropped by F1",
         {"A", false, Comments({"one", "", "three"})},
         1,
         "xA\rnone\rx\x1bOPthree\r\r"},
        {"21 names and eight comments: N keeps them past one label",
         {"A", false, Numbered(8)},
         21,
         "xA\rnC1\rC2\rC3\rC4\rC5\rC6\rC7\rC8\rn\r"},
        {"55 names and one comment fit on one label", {"A", false, Numbered(1)}, 55, "xA\rnC1\r\r"},
        {"55 names and two comments do not", {"A", false, Numbered(2)}, 55, "xA\rnC1\rC2\r\rn\r"},
        {"56 names: the one-label question is never asked",
         {"A", false, Numbered(8)},
         56,
         "xA\rnC1\rC2\rC3\rC4\rC5\rC6\rC7\rC8\r"},
        {"PC characters as the UTF-8 of their glyph, look-alikes as the PC's own",
         {"\xC3\xA4rger", false, Comments({"\xCE\xB2\xE2\x95\x90\xC2\xBD"})},
         0,
         "x\xC3\xA4rger\rn\xC3\x9F\xE2\x95\x90\xC2\xBD\r\r"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Result<std::string> script = KeysFor(c.answers, c.files);
        // ASSERT and not EXPECT, since the script is dereferenced next and a refused one holds no
        // keys. The first refusal therefore ends the whole table.
        ASSERT_TRUE(script.ok()) << script.message();
        EXPECT_EQ(*script, c.keys);
    }
}

// The limit works on lines, not names: 86 names at five to a line round up to 18, and 18 + 8 = 26
// is one over 25, which leaves 25 - 18 = 7 for comments. Comment lines count up to the last one
// filled, so seven empty ones before "last" still make eight.
TEST(KeysForTest, RefusesWhatTavelloWouldSendBack) {
    struct Case {
        const char* what;
        LabelAnswers answers;
        int files;
        std::string error;
    } cases[] = {
        {"86 names (18 lines) and eight comments pass the overall limit",
         {"A", false, Numbered(8)},
         86,
         "86 names take 18 label lines, and with 8 comment lines that is 26 lines, more than the "
         "25 names and comments may take together: at most 7 comment lines for this diskette"},
        {"120 names and two comments: one line is left",
         {"A", false, Numbered(2)},
         120,
         "120 names take 24 label lines, and with 2 comment lines that is 26 lines, more than the "
         "25 names and comments may take together: at most 1 comment line for this diskette"},
        {"an empty comment before the last one still counts",
         {"A", false, Comments({"", "", "", "", "", "", "", "last"})},
         86,
         "86 names take 18 label lines, and with 8 comment lines"},
        {"a name too long for the field",
         {std::string(18, 'n'), false, {}},
         0,
         "the name has 18 characters, at most 17"},
        {"a comment with a line break",
         {"A", false, Comments({"a\nb"})},
         0,
         "comment 1 holds a line break"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Result<std::string> script = KeysFor(c.answers, c.files);
        // Only the start of the message is compared, so a case may give as much of the text as it
        // cares about. If no error came, the message is empty, substr yields an empty string, and
        // the mismatch is reported.
        EXPECT_EQ(script.message().substr(0, c.error.size()), c.error);
        EXPECT_FALSE(script.ok());
    }
    // The edges that pass: exactly 25 lines, and no limit past 120 names.
    EXPECT_EQ(KeysFor({"A", false, Numbered(8)}, 85).message(), "");
    // 120 names fill 24 lines, so a single comment reaches 25.
    EXPECT_EQ(KeysFor({"A", false, Numbered(1)}, 120).message(), "");
    // One name more takes 25 lines, and eight comments would make 33, yet this is accepted: the
    // sum is held to 25 only up to 120 names.
    EXPECT_EQ(KeysFor({"A", false, Numbered(8)}, 121).message(), "");
}

// ---- The real program on the keys -----------------------------------------------------------

void WriteDosFile(const fs::path& path, const std::string& bytes) {
    // The stream is a temporary, closed at the end of this statement, so the bytes are written out
    // before tavello is started on the folder. Binary mode keeps the line ends as given.
    std::ofstream(path, std::ios::binary) << tavello::testing::DosFile(bytes);
}

// The lines of a DOS text file, up to its end-of-file byte.
std::vector<std::string> DosLines(const std::string& bytes) {
    std::vector<std::string> lines;
    std::string line;
    for (const char c : bytes) {
        if (c == '\x1A') break;
        if (c == '\r') continue;
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line += c;
        }
    }
    // Text after the last line feed is not returned, so a record cut off in its last line comes
    // out a line short and fails the callers' count of nine.
    return lines;
}

// The PC bytes of a UTF-8 text, as the label record holds them.
std::string PcBytes(const std::string& utf8) {
    std::u32string code_points;
    std::string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        // The lead byte alone gives the length of the sequence, so the text must be valid UTF-8;
        // the continuation bytes are read without a check.
        const std::size_t n = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        // The mask drops the length bits of the lead byte: 0x1F for two bytes, 0x0F for three,
        // 0x07 for four. For C3 A9 the lead leaves 3, and 3 shifted by six with 0x29 added gives
        // U+00E9, which is 0x82 in the PC set.
        char32_t code = n == 1 ? lead : lead & (0x7F >> n);
        for (std::size_t k = 1; k < n; ++k) code = (code << 6) | (utf8[i + k] & 0x3F);
        // The result is dereferenced unchecked, so a test text may hold only characters that have
        // a PC byte.
        out += static_cast<char>(*dos::UnicodeToCp437(code));
        i += n;
    }
    return out;
}

// One run of the program. The answers serve twice: they are turned into the keys, and their
// comments are what the record is compared with.
struct RunCase {
    const char* what;
    // Both the number of names written to the file list and the count given to KeysFor.
    int files;
    LabelAnswers answers;
    std::string record_name;  // the 19 characters of the record's name field
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of RunCase.
// It makes a failure show the description instead of a dump of the object's bytes.
void PrintTo(const RunCase& c, std::ostream* os) { *os << c.what; }

// Shared by the TEST_P table and by the TEST_F tests below. The latter have no parameter, so they
// must not call GetParam.
class TavelloRunTest : public ::testing::TestWithParam<RunCase> {
  protected:
    // The work files of a diskette with `files` names (the directory stage's forms).
    void WriteWorkFiles(int files) { WriteWorkFilesIn(folder_, files); }
    // Static and given its folder, so that the test with threads can fill one folder per row.
    static void WriteWorkFilesIn(const fs::path& folder, int files) {
        WriteDosFile(folder / "DISKLTR.ZQW", "A:\r\n");
        std::string names;
        for (int i = 0; i < files; ++i) {
            // Numbers run downwards and are padded to three digits: 23 files give F023.COM first
            // and F001.COM last. The min below keeps the unsigned subtraction from wrapping if a
            // number ever had more than three digits.
            const std::string number = std::to_string(files - i);
            names += "F" + std::string(3 - std::min<std::size_t>(3, number.size()), '0') + number +
                     ".COM\r\n";
        }
        // The closing line is written for zero files too, so an empty diskette still has a list.
        WriteDosFile(folder / "TEMPLIB.ZQW", names + "END OF LIST\r\n");
        WriteDosFile(folder / "TEMPSTAT.ZQW", "2,512,300,354\r\n");
    }

    ShownTavelloRun RunTavello(const std::string& keys) {
        return RunTavelloShown(folder_.string(), keys);
    }

    // A folder of its own: rows of this table run as processes side by side.
    ScratchFolder scratch_;
    // Initialised from scratch_, so it must stay declared after it: members are built in the order
    // of their declaration.
    fs::path folder_ = scratch_.path();
};

TEST_P(TavelloRunTest, LabelRecordHoldsTheRow) {
    const RunCase& c = GetParam();
    WriteWorkFiles(c.files);
    // The count must be the one the work files were written with. The screens that ask for keys
    // depend on it, and a different count could leave the script a key short or a key over.
    const Result<std::string> script = KeysFor(c.answers, c.files);
    ASSERT_TRUE(script.ok()) << script.message();
    const ShownTavelloRun run = RunTavello(*script);
    EXPECT_EQ(run.outcome.signal, 0);
    // Status 1, and the keyboard ended, when tavello wanted more keys than it got.
    EXPECT_EQ(run.outcome.exit_status, 0) << run.screen;
    EXPECT_FALSE(run.outcome.keyboard_ended) << run.screen;
    EXPECT_EQ(run.outcome.fatal_error, 0) << run.screen;

    const std::vector<std::string> lines = DosLines(ReadBytes(folder_ / "NAMEDISK.ZQW"));
    // One line for the name and count, then eight for the comments. It has to be an ASSERT because
    // the lines are indexed below.
    ASSERT_EQ(lines.size(), 9u) << run.screen;
    // The name field, then the count as the file list writes it: a blank and the digits.
    const std::string start = "\"" + c.record_name + "\",\" " + std::to_string(c.files) + "\",";
    // Only the beginning of the line is compared; what follows the count is left open.
    EXPECT_EQ(lines[0].substr(0, start.size()), start);
    for (std::size_t i = 0; i < 8; ++i) {
        SCOPED_TRACE("comment " + std::to_string(i + 1));
        // The whole line is compared, and an unused comment must be there as a pair of quotes with
        // nothing between. A key lost or left over would shift or change one of these lines.
        EXPECT_EQ(lines[i + 1], "\"" + PcBytes(c.answers.comments[i]) + "\"");
    }
}

// The name fills 18 columns and the master flag is the 19th: "GAMES" gets 13 blanks, then M. The
// name must come in capitals, as the record holds it, and in 18 bytes at most, or the subtraction
// wraps.
std::string Padded(const std::string& name, bool master) {
    return name + std::string(18 - name.size(), ' ') + (master ? "M" : " ");
}

// The table walks both sides of the fit rule, so the scripts with and without the one-label answer
// are both played. An empty name, typed as a blank, comes back as NO NAME. In the last case the
// accented letter stays 0x82 while the plain letters around it become capitals.
INSTANTIATE_TEST_SUITE_P(
    FitRule, TavelloRunTest,
    ::testing::Values(
        RunCase{"no names and eight comments",
                0,
                {"empty", false, Numbered(8)},
                Padded("EMPTY", false)},
        RunCase{"23 names, master, two comments",
                23,
                {"games", true, Comments({"First line", "Second line"})},
                Padded("GAMES", true)},
        RunCase{"21 names and eight comments, kept past one label",
                21,
                {"a", false, Numbered(8)},
                Padded("A", false)},
        RunCase{
            "55 names and two comments, kept", 55, {"b", false, Numbered(2)}, Padded("B", false)},
        RunCase{"56 names and eight comments, no question",
                56,
                {"c", false, Numbered(8)},
                Padded("C", false)},
        RunCase{"85 names and eight comments: 25 lines",
                85,
                {"d", false, Numbered(8)},
                Padded("D", false)},
        RunCase{"120 names and one comment: 25 lines",
                120,
                {"e", false, Numbered(1)},
                Padded("E", false)},
        RunCase{"121 names and eight comments: no limit",
                121,
                {"f", false, Numbered(8)},
                Padded("F", false)},
        RunCase{"empty comments between others stay empty",
                10,
                {"gaps", false, Comments({"one", "", "three", "", "", "six"})},
                Padded("GAPS", false)},
        RunCase{"an empty name", 3, {"", false, {}}, Padded("NO NAME", false)},
        RunCase{"PC characters, full-length comments",
                21,
                {"caf\xC3\xA9 \xE2\x95\x90", false,
                 Comments({std::string(64, 'x'), "\xC3\xA9\xC2\xBD\xCE\xB2\xE2\x95\x90",
                           std::string(64, 'y'), std::string(64, 'z'), "5", "6", "7",
                           std::string(64, '8')})},
                "CAF\x82 \xCD" + std::string(12, ' ') + " "}));

TEST_F(TavelloRunTest, MoreThan300NamesGiveTheFatalReport) {
    WriteWorkFiles(301);
    // KeysFor accepts 301 names, having no limit past 120, so it is the program itself that ends
    // the run.
    const ShownTavelloRun run = RunTavello(KeysFor({"a", false, {}}, 301).value());
    EXPECT_EQ(run.outcome.exit_status, 0);  // the fatal report is one of the program's own ends
    EXPECT_EQ(run.outcome.fatal_error, 9) << run.screen;
    EXPECT_EQ(run.outcome.fatal_step, 1470) << run.screen;
    EXPECT_FALSE(run.outcome.precondition);
}

// The ends are the program's own, not read off the screen: comments that look like the
// fatal report or the precondition screen make no failed row.
TEST_F(TavelloRunTest, CommentsThatReadLikeAnEndAreOnlyComments) {
    WriteWorkFiles(3);
    const ShownTavelloRun run =
        RunTavello(KeysFor({"a", false,
                            Comments({"fatal error 5 occurred at line 9",
                                      "Disk directory program has not been run."})},
                           3)
                       .value());
    EXPECT_EQ(run.outcome.exit_status, 0) << run.screen;
    EXPECT_EQ(run.outcome.fatal_error, 0) << run.screen;
    EXPECT_FALSE(run.outcome.precondition) << run.screen;
    // Proves that the misleading text did reach the screen. Without it the checks above could pass
    // on a run that never showed the comment.
    ASSERT_NE(run.screen.find("fatal error 5 occurred at line 9"), std::string::npos);
}

// KeysFor works from the count it is given, not from the folder, so it still yields a script for
// three names here.
TEST_F(TavelloRunTest, AFolderWithoutTheFileListEndsAtThePreconditionScreen) {
    // No work files at all in the row's folder.
    const ShownTavelloRun run = RunTavello(KeysFor({"a", false, {}}, 3).value());
    EXPECT_TRUE(run.outcome.precondition) << run.screen;
    EXPECT_EQ(run.outcome.fatal_error, 0) << run.screen;
}

// Rows of a batch run on threads at once, each in its own folder: every record is the row's
// own, whole, and no temporary file is left behind.
TEST_F(TavelloRunTest, RowsOnManyThreadsKeepToTheirOwnFolders) {
    constexpr int kRows = 8;
    // Sized before any thread starts: each thread writes its own element, which needs no lock as
    // long as the vector never grows.
    std::vector<ShownTavelloRun> runs(kRows);
    std::vector<std::thread> threads;
    for (int i = 0; i < kRows; ++i) {
        const fs::path folder = folder_ / std::to_string(i);
        fs::create_directories(folder);
        // Row i gets 10 * i + 3 names and i comments, so the rows take different paths through the
        // screens: rows 0 to 3 fit on one label, row 4 (9 + 4 lines) and row 5 (11 + 5) are asked
        // about it, and rows 6 and 7 have too many names to be asked.
        WriteWorkFilesIn(folder, 10 * i + 3);
        const std::string keys =
            KeysFor({"row " + std::to_string(i), i % 2 == 0, Numbered(i % 9)}, 10 * i + 3).value();
        // The index, folder and keys are captured by copy because they end with this pass of the
        // loop while the thread may still be running. Only runs, which outlives the threads, is
        // taken by reference.
        threads.emplace_back([&runs, i, folder, keys] {
            runs[static_cast<std::size_t>(i)] = RunTavelloShown(folder.string(), keys);
        });
    }
    // All threads must be joined before the results are read, and before an ASSERT below can leave
    // the test: destroying a thread that is still joinable terminates the process.
    for (std::thread& t : threads) t.join();
    for (int i = 0; i < kRows; ++i) {
        SCOPED_TRACE("row " + std::to_string(i));
        const fs::path folder = folder_ / std::to_string(i);
        EXPECT_EQ(runs[static_cast<std::size_t>(i)].outcome.exit_status, 0)
            << runs[static_cast<std::size_t>(i)].screen;
        const std::vector<std::string> lines = DosLines(ReadBytes(folder / "NAMEDISK.ZQW"));
        ASSERT_EQ(lines.size(), 9u);
        // The name was typed as "row 3" and is expected as "ROW 3"; even rows carry the master
        // flag.
        const std::string start = "\"" + Padded("ROW " + std::to_string(i), i % 2 == 0) + "\",\" " +
                                  std::to_string(10 * i + 3) + "\",";
        EXPECT_EQ(lines[0].substr(0, start.size()), start);
        const std::array<std::string, 8> comments = Numbered(i % 9);
        for (std::size_t k = 0; k < 8; ++k) EXPECT_EQ(lines[k + 1], "\"" + comments[k] + "\"");
        // A name that begins with a dot is taken as the mark of a leftover temporary file.
        for (const fs::directory_entry& entry : fs::directory_iterator(folder))
            EXPECT_NE(entry.path().filename().string().front(), '.') << entry.path();
    }
}

}  // namespace
}  // namespace tvl::batch
