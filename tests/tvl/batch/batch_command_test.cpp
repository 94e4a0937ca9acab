// Whole batches through the tvl executable on images made by mtools and dosfstools: the report
// against mtools' own figures, the labels in the PDF in catalogue order, the same bytes however
// many rows run at once, the refused and missing rows reported without stopping the others.
#include "batch/batch_command.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iterator>
#include <map>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "batch/tavello_keys.hpp"
#include "support/captured_run.hpp"
#include "support/csv_rows.hpp"
#include "support/disk_images.hpp"

namespace tvl::batch {
namespace {

namespace fs = std::filesystem;
using namespace tavello::testing;

// One catalogue row and what it should give.
struct Planned {
    std::string image;  // relative to the catalogue
    int kilobytes = 0;
    // Never more than the root directory of the diskette holds, as Plan caps the count with
    // RootEntries.
    int names = 0;
    std::string name;
    bool master = false;
    int comments = 0;
    // Compared as a prefix of the report's status column, so a variable tail, such as the path
    // after "image missing: ", need not be spelled out here.
    std::string expect;  // "ok", or the start of the status
};

// The size repeats every 8 rows and the name count every 12, so a pair of the two comes back after
// 24 rows. Fifty rows therefore run each pair at least twice, and the second time i % 9 starts
// from another comment count, as 24 is no multiple of 9.
constexpr int kRows = 50;

// The root directory entries of each diskette size.
int RootEntries(int kilobytes) {
    // Plan uses this as a cap on the name count, because the files all go into the root directory,
    // which has a fixed number of entries on FAT12. A size added to Plan needs its case here
    // unless 224 is right for it.
    switch (kilobytes) {
        case 160:
        case 180: return 64;
        case 320:
        case 360:
        case 720: return 112;
        case 2880: return 240;
        default: return 224;
    }
}
constexpr int kBadRow = 17;      // a name of 18 characters
constexpr int kMissingRow = 33;  // an image that is not there

// Builds the same list at each call, with nothing random in it. The suite's set-up writes images
// and catalogue from one call, and the tests take their expected values from later calls, so the
// two agree only while this stays deterministic.
std::vector<Planned> Plan() {
    const int sizes[] = {160, 180, 320, 360, 720, 1200, 1440, 2880};
    // Name counts across the fit rule: one label, 56 to 121 names (12 to 25 label lines).
    const int counts[] = {0, 3, 21, 23, 55, 56, 60, 85, 90, 110, 120, 121};
    std::vector<Planned> plan;
    for (int i = 0; i < kRows; ++i) {
        Planned p;
        p.kilobytes = sizes[i % 8];
        // A count above the directory's size is cut down: row 8 is a 160 KB diskette with
        // counts[8] = 90, and gets 64 names.
        p.names = std::min(counts[i % 12], RootEntries(p.kilobytes));
        p.image = "disks/d" + std::to_string(i) + ".img";
        // Starting at 100 gives each name three digits, so none is the beginning of another. With
        // "disk 1" and "disk 10" the text search of the PDF test would count one name inside the
        // other.
        p.name = "disk " + std::to_string(100 + i);
        p.master = i % 3 == 0;
        // As many comments as the overall limit lets through, cycling 0 to 8.
        const int rows = dos::FileRows(p.names);
        p.comments = i % 9;
        // Without this cap a planned row could be refused for having too many lines in all, and
        // its expected "ok" would not hold. Rows whose names already take more than
        // kLimitedFileRows lines keep their i % 9 comments.
        if (rows <= dos::kLimitedFileRows)
            p.comments = std::min(p.comments, dos::kOverallLimit - rows);
        p.expect = "ok";
        if (i == kBadRow) {
            // One character over the limit of 17. The image of this row is still made, so the name
            // is the one thing wrong with it.
            p.name = std::string(18, 'L');
            p.expect = "refused: the name has 18 characters, at most 17";
        }
        if (i == kMissingRow) {
            // SetUpTestSuite recognises this row by the start of its `expect` and makes no image
            // for it.
            p.image = "disks/missing.img";
            p.expect = "image missing: ";
        }
        plan.push_back(p);
    }
    return plan;
}

// Names both the row and the comment's position, so a comment that lands in another row or column
// shows up as a wrong text. It holds no comma, because the catalogue is written without quoting.
std::string Comment(int row, int k) {
    return "row " + std::to_string(row) + " note " + std::to_string(k);
}

// What one run of the batch left behind, apart from its files. The status is the exit code, or -1
// if a signal ended the run, which no test here accepts.
struct BatchRun {
    int status = -1;
    std::string out, err;
};

// Runs the same catalogue twice, with one job and with eight, before the first test, and keeps the
// results for all tests of the fixture. The tests read the shared files and must not change them,
// since a later test looks at the same ones.
class BatchTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        scratch_ = new ScratchFolder();
        const std::string root = scratch_->path();
        fs::create_directories(root + "/disks");
        std::string catalog =
            "image,name,master,comment 1,comment 2,comment 3,comment 4,"
            "comment 5,comment 6,comment 7,comment 8\r\n";
        // Index of the row, counted for the missing row too, so that the comments written here
        // match those that ReportAgreesWithMtools builds from its own index.
        int n = 0;
        for (const Planned& p : Plan()) {
            if (p.expect.rfind("image missing", 0) != 0) {
                std::vector<DisketteFile> files;
                for (int k = 1; k <= p.names; ++k) {
                    std::string name = std::to_string(k);
                    // Pads the number to four digits, so file 7 becomes F0007.DAT.
                    files.emplace_back("F" + std::string(4 - name.size(), '0') + name + ".DAT",
                                       static_cast<std::size_t>((k * 97 + n * 131) % 3000));
                }
                // Half the images from dosfstools, half from mtools, as users make them.
                if (n % 2 == 0 || p.kilobytes < 720) {
                    tavello::testing::MakeDiskette(root + "/" + p.image, p.kilobytes, files);
                } else {
                    // Odd rows take the sizes 180, 360, 1200 and 2880, so with the test for 720
                    // this branch makes the 1200 and 2880 KB images. The --invariant option keeps
                    // mkfs.fat from putting in values that change from run to run.
                    const tavello::testing::ShellResult made = tavello::testing::RunShell(
                        "mkfs.fat --invariant -C " + tavello::testing::Quote(root + "/" + p.image) +
                        " " + std::to_string(p.kilobytes) + " >/dev/null");
                    ASSERT_EQ(made.status, 0) << made.err;
                    tavello::testing::PutFiles(root + "/" + p.image, files);
                }
            }
            // The fields go in as they are, so a name or comment added to Plan must not contain a
            // comma, a quote or a line break.
            catalog += p.image + "," + p.name + "," + (p.master ? "y" : "n");
            // All eight comment cells are written, the unused ones empty, so each row has the
            // eleven columns of the header.
            for (int k = 1; k <= 8; ++k) catalog += "," + (k <= p.comments ? Comment(n, k) : "");
            catalog += "\r\n";
            ++n;
        }
        WriteBytes(root + "/catalog.csv", catalog);
        // The two runs differ in the job count and in the work folder, which the second alone is
        // given. Both write to names of their own, so the files can be compared afterwards.
        one_ =
            new BatchRun(Run({"-j", "1", "-o", root + "/one.pdf", "--report", root + "/one.csv"}));
        eight_ = new BatchRun(Run({"-j", "8", "-o", root + "/eight.pdf", "--report",
                                   root + "/eight.csv", "--work", root + "/eight.work"}));
    }
    static void TearDownTestSuite() {
        // On a set-up that stopped early some of these are still null, which delete accepts. The
        // scratch folder goes last.
        delete one_;
        delete eight_;
        delete scratch_;
    }

    static BatchRun Run(const std::vector<std::string>& options) {
        std::vector<std::string> args = {"batch", scratch_->path() + "/catalog.csv"};
        args.insert(args.end(), options.begin(), options.end());
        const tavello::testing::CapturedRun run =
            RunProgram(TVL_EXECUTABLE, args, scratch_->path(), "", 600);
        // A signal has no exit code, so it is turned into -1, which cannot be mistaken for the 1
        // that a batch with failed rows gives.
        return {run.exit.signaled ? -1 : run.exit.code, run.out, run.err};
    }

    static std::string Path(const std::string& name) { return scratch_->path() + "/" + name; }

    // Static because set-up and tear-down of a suite are static functions, and pointers because
    // the objects are made in the one and deleted in the other.
    static ScratchFolder* scratch_;
    static BatchRun* one_;
    static BatchRun* eight_;
};

ScratchFolder* BatchTest::scratch_ = nullptr;
BatchRun* BatchTest::one_ = nullptr;
BatchRun* BatchTest::eight_ = nullptr;

TEST_F(BatchTest, ReportAgreesWithMtools) {
    ASSERT_EQ(eight_->status, 1) << eight_->err;  // two rows failed, the others went on
    const auto report = ParseCsv(ReadBytes(Path("eight.csv")));
    const std::vector<Planned> plan = Plan();
    // The report begins with a header row, so row i of the plan is row i + 1 of the report. Failed
    // rows are in it as well, at their own place.
    ASSERT_EQ(report.size(), plan.size() + 1);
    for (std::size_t i = 0; i < plan.size(); ++i) {
        const Planned& p = plan[i];
        const std::vector<std::string>& row = report[i + 1];
        SCOPED_TRACE(p.image + " (" + std::to_string(p.names) + " names, " +
                     std::to_string(p.comments) + " comments)");
        // A fatal check, because the columns below are reached by fixed index. Anyone adding or
        // moving a report column has to adjust these numbers.
        ASSERT_EQ(row.size(), 23u);
        EXPECT_EQ(row[0], p.image);
        EXPECT_EQ(row[16].substr(0, p.expect.size()), p.expect);
        if (p.expect != "ok") {
            // Column 3 is the number of names. The remaining columns are not compared for a failed
            // row, since there is no label to take them from.
            EXPECT_EQ(row[3], "");  // no figures without a label record
            continue;
        }
        // The image's format, length and checksums, as the field's tools give them.
        EXPECT_EQ(row[17].substr(0, 6), "FAT12 ");
        EXPECT_EQ(row[18], std::to_string(fs::file_size(Path(p.image))));
        // Each column is paired with the tool that gives the same checksum. The tools print the
        // sum, blanks and then the path, so the text is cut at the first blank.
        for (const auto& [column, tool] : {std::pair{20u, "md5sum"}, std::pair{21u, "sha1sum"}}) {
            const auto sum = tavello::testing::RunShell(std::string(tool) + " " +
                                                        tavello::testing::Quote(Path(p.image)));
            EXPECT_EQ(row[column], sum.out.substr(0, sum.out.find(' '))) << tool;
        }
        // The plan holds names in lower case, while the report gives them in upper case: "disk
        // 105" comes back as "DISK 105".
        std::string upper = p.name;
        std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
        EXPECT_EQ(row[1], upper);
        EXPECT_EQ(row[2], p.master ? "y" : "n");
        const tavello::testing::MtoolsView mtools = tavello::testing::Mtools(Path(p.image));
        EXPECT_EQ(row[3], std::to_string(mtools.names.size()));
        EXPECT_EQ(row[4], std::to_string(mtools.bytes_free));
        // Used bytes are worked out as the whole data area less the free bytes, so space lost at
        // the end of a file's last cluster counts as used.
        EXPECT_EQ(row[5],
                  std::to_string(mtools.TotalUnits() * mtools.UnitBytes() - mtools.bytes_free));
        // One-sector clusters alone do not mean a single side, as the 1200 and 1440 KB formats
        // have them too. The bound of 184320 bytes, 180 times 1024, separates those from the 160
        // and 180 KB diskettes, which are the ones that give "1S".
        EXPECT_EQ(row[6], mtools.boot.at("cluster size") == "1" &&
                                  mtools.TotalUnits() * mtools.UnitBytes() <= 184320
                              ? "1S"
                              : "2S");
        // A label takes 12 body lines, and adding 11 before the division rounds up. Row 5 has 56
        // names on 12 lines and 5 comments: 17 lines, (17 + 11) / 12 = 2 labels. An empty body
        // would give 0, so max makes it one label.
        const int body = dos::FileRows(p.names) + p.comments;
        EXPECT_EQ(row[7], std::to_string(std::max(1, (body + 11) / 12)));
        // Comments 1 to 8 are columns 8 to 15, and those past the planned count must be empty.
        for (int k = 1; k <= 8; ++k)
            EXPECT_EQ(row[static_cast<std::size_t>(7 + k)],
                      k <= p.comments ? Comment(static_cast<int>(i), k) : "");
        // The row's label record stays in its work folder.
        EXPECT_TRUE(fs::exists(Path(
            "eight.work/" + std::to_string(i + 2).insert(0, 4 - std::to_string(i + 2).size(), '0') +
            "-" + fs::path(p.image).filename().string() + "/NAMEDISK.ZQW")));
    }
}

TEST_F(BatchTest, PdfHoldsEveryLabelInCatalogueOrder) {
    ASSERT_EQ(one_->status, 1) << one_->err;
    const tavello::testing::ShellResult text = tavello::testing::RunShell(
        "pdftotext -layout " + tavello::testing::Quote(Path("eight.pdf")) + " -");
    ASSERT_EQ(text.status, 0) << text.err;
    // Where the last name was found. Each search starts from there, so a name that stands before
    // its predecessor in the text is not found, which is how the order is checked.
    std::size_t at = 0;
    int diskettes = 0, labels = 0;
    const std::vector<Planned> plan = Plan();
    for (std::size_t i = 0; i < plan.size(); ++i) {
        std::string upper = plan[i].name;
        std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
        const auto found = text.out.find(upper, at);
        if (plan[i].expect != "ok") {
            // Searched from the start of the text, not from `at`, so a failed row's name would be
            // caught anywhere in the PDF.
            EXPECT_EQ(text.out.find(upper), std::string::npos) << upper;
            continue;
        }
        ASSERT_NE(found, std::string::npos) << upper << " missing or out of order";
        at = found;
        ++diskettes;
        // Every label of the diskette carries its name in the heading.
        const int body = dos::FileRows(plan[i].names) + plan[i].comments;
        // The same rounding up to labels of 12 lines as in ReportAgreesWithMtools. Here the count
        // is compared with how often the name really occurs in the PDF text.
        const int expected = std::max(1, (body + 11) / 12);
        int seen = 0;
        // Moves on by one character after each hit, and counts over the whole text, so a heading
        // printed out of place still adds to the count and makes it too high.
        for (auto p = text.out.find(upper); p != std::string::npos; p = text.out.find(upper, p + 1))
            ++seen;
        EXPECT_EQ(seen, expected) << upper;
        labels += seen;
    }
    // Fifty rows less the bad name and the missing image.
    EXPECT_EQ(diskettes, 48);
    EXPECT_GT(labels, 48);  // the long bodies continue on further labels
    // Ties the printed summary to the labels counted in the PDF itself, not to a fixed number.
    EXPECT_NE(eight_->out.find(std::to_string(labels) + " labels of 48 diskettes written to"),
              std::string::npos)
        << eight_->out;
}

TEST_F(BatchTest, SameOutputWhateverTheNumberOfJobs) {
    const std::string one = ReadBytes(Path("one.pdf"));
    // Two empty files would compare equal, so the comparison means something only once this holds.
    ASSERT_FALSE(one.empty());
    // Compared inside EXPECT_TRUE, so a difference does not print two whole PDFs. As the second
    // run also had --work, this shows too that a work folder does not alter the output.
    EXPECT_TRUE(one == ReadBytes(Path("eight.pdf")));
    EXPECT_EQ(ReadBytes(Path("one.csv")), ReadBytes(Path("eight.csv")));
}

TEST_F(BatchTest, ProgressNamesEveryFailedRowByItsLine) {
    // Standard error is a pipe here: a plain line per row, then the summary.
    EXPECT_NE(eight_->err.find("catalog.csv:" + std::to_string(kBadRow + 2) +
                               " disks/d17.img: failed: refused: the name has 18 characters"),
              std::string::npos)
        << eight_->err;
    EXPECT_NE(eight_->err.find("catalog.csv:" + std::to_string(kMissingRow + 2) +
                               " disks/missing.img: failed: image missing:"),
              std::string::npos);
    // Fifty lines for the rows and one for the summary. An extra message, or a row reported twice,
    // would break the count.
    EXPECT_EQ(std::count(eight_->err.begin(), eight_->err.end(), '\n'), kRows + 1) << eight_->err;
    EXPECT_NE(eight_->err.find("tvl batch: 50 of 50 done, 2 failed"), std::string::npos);
}

// Small catalogues for what a whole run does with odd input.
TEST(BatchCommandTest, CatalogueProblemsGiveClearMessages) {
    const ScratchFolder scratch;
    tavello::testing::MakeDiskette(scratch.File("games.img"), 360, {DisketteFile("A.COM", 600)});
    const std::string header = "image,name,master\r\n";
    WriteBytes(scratch.File("no-header.csv"), "games.img,Games,n\r\n");
    WriteBytes(scratch.File("long.csv"), header + "a.img," + std::string(70000, 'x') + "\r\n");
    ::mkfifo(scratch.File("pipe.csv").c_str(), 0600);
    // A sequence that would set the window title, closed by a bell, and one that would clear the
    // screen. The expected message has printable three-byte UTF-8 characters in place of the
    // escape and bell bytes.
    WriteBytes(scratch.File("escape.csv"), header + "\x1b]0;owned\x07\x1b[2J.img,X,n\r\n");
    // The link's target is relative and so is resolved in the link's own folder, beside games.img.
    fs::create_symlink("games.img", scratch.File("link.img"));
    // The same file by its plain name, through the link and by its absolute path. Comparing the
    // path texts would not find the repeats.
    WriteBytes(scratch.File("same.csv"), header + "games.img,A,n\r\nlink.img,B,n\r\n" +
                                             scratch.File("games.img") + ",C,n\r\n");
    struct Case {
        const char* what;
        std::vector<std::string> args;
        // In this table 2 means that the catalogue or an option was refused as a whole, and 1 that
        // the batch ran but some row failed.
        int status;
        // Looked for as a part of standard error. The two bad options are given with a catalogue
        // that does not exist, so their messages show that the option is complained of even then.
        std::string message;
    } cases[] = {
        {"a device is never read",
         {"batch", "/dev/zero"},
         2,
         "/dev/zero is a character device, not a catalogue file"},
        {"nor a named pipe", {"batch", scratch.File("pipe.csv")}, 2, "is a named pipe"},
        {"a line past 64 KiB",
         {"batch", scratch.File("long.csv")},
         2,
         "long.csv: line 2 is longer than 64 KiB"},
        {"a first row that is not the header",
         {"batch", scratch.File("no-header.csv")},
         2,
         "no-header.csv: line 1: the first row must be the header, image,name,master,comment 1 "
         "to comment 8; its first column is \"games.img\", not \"image\""},
        {"escape sequences in a path never reach the terminal",
         {"batch", scratch.File("escape.csv")},
         1,
         "\xE2\x86\x90]0;owned\xE2\x80\xA2\xE2\x86\x90[2J.img: failed: refused"},
        {"one image under a link and an absolute path is labelled once",
         {"batch", scratch.File("same.csv"), "-j", "1"},
         1,
         "link.img: failed: refused: image link.img is the same file as the image of the row at "
         "line 2"},
        {"a diskette image in place of the catalogue",
         {"batch", scratch.File("games.img")},
         2,
         "games.img is a diskette image, not a catalogue: give a catalogue, or a folder or an "
         "archive of images (tvl " +
             scratch.File("games.img") + " labels this one diskette)"},
        {"no such catalogue, named as what it was to be",
         {"batch", scratch.File("none.csv")},
         2,
         "tvl batch: cannot read the catalogue " + scratch.File("none.csv") +
             ": no such file or folder\n"},
        {"a bad -j", {"batch", scratch.File("none.csv"), "-j", "-3"}, 2, "-j -3: give a number"},
        {"a bad drive",
         {"batch", scratch.File("none.csv"), "--drive", "12"},
         2,
         "--drive 12: not a drive letter"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const tavello::testing::CapturedRun run =
            RunProgram(TVL_EXECUTABLE, c.args, scratch.path());
        EXPECT_EQ(run.exit.code, c.status);
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        // Checked for each case, not just the one with escape sequences, so no message may carry a
        // raw escape byte.
        EXPECT_EQ(run.err.find('\x1b'), std::string::npos) << run.err;
    }
}

// A catalogue long enough that its images are identified on more than one thread: one image
// under three paths, in both halves of the rows, and an image that is not there on the last row.
TEST(BatchCommandTest, ImagesIdentifiedOnSeveralThreadsKeepTheirRowsOrder) {
    const ScratchFolder scratch;
    tavello::testing::MakeDiskette(scratch.File("games.img"), 360, {DisketteFile("A.COM", 600)});
    fs::create_symlink("games.img", scratch.File("link.img"));
    constexpr int kLongRows = 600;
    std::string catalog = "image,name,master\r\n";
    for (int i = 0; i < kLongRows; ++i) {
        // No folder gone/ is made, so these rows fail as missing images and cost little. The four
        // tests below then replace chosen rows.
        std::string image = "gone/" + std::to_string(i) + ".img";
        if (i == 0) image = "games.img";
        if (i == kLongRows / 2) image = scratch.File("games.img");
        if (i == kLongRows - 2) image = "link.img";
        if (i == kLongRows - 1) image = "last.img";
        catalog += image + ",D" + std::to_string(i) + ",n\r\n";
    }
    WriteBytes(scratch.File("c.csv"), catalog);
    const std::string absolute = scratch.File("games.img");
    struct Case {
        const char* what;
        std::string output;
        int status;
        std::vector<std::string> messages;
    } cases[] = {
        {"the later rows of one image are refused, naming the first",
         "out.pdf",
         1,
         {"c.csv:302 " + absolute + ": failed: refused: image " + absolute +
              " is the same file as the image of the row at line 2",
          "c.csv:600 link.img: failed: refused: image link.img is the same file as the image of "
          "the row at line 2",
          "c.csv:601 last.img: failed: image missing: last.img"}},
        {"an output that is the last row's image, not there yet, is refused",
         "last.img",
         2,
         {"the labels last.img is the image last.img of line 601: an output never replaces what "
          "is read"}},
        {"an output that is the image of several rows names the first of them",
         "link.img",
         2,
         {"the labels link.img is the image games.img of line 2: an output never replaces"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Runs inside the scratch folder, so relative paths appear in the messages as typed. The
        // format is given outright, since two of the outputs are called .img and such a name does
        // not tell it.
        const tavello::testing::CapturedRun run = tavello::testing::RunCaptured(
            {TVL_EXECUTABLE, "batch", "c.csv", "-j", "4", "-o", c.output, "--format", "pdf"},
            scratch.path(), "", 120);
        EXPECT_EQ(run.exit.code, c.status) << run.err;
        for (const std::string& message : c.messages)
            EXPECT_NE(run.err.find(message), std::string::npos) << message << "\n" << run.err;
    }
    // Checked after all three runs: the image reached through the link was not replaced, and the
    // output that was refused was never created.
    EXPECT_TRUE(fs::exists(scratch.File("games.img")));
    EXPECT_FALSE(fs::exists(scratch.File("last.img")));
}

TEST(BatchCommandTest, RowsPastTheOverallLimitAndNonFatImagesFailAlone) {
    const ScratchFolder scratch;
    std::vector<DisketteFile> many;
    // Names run from N1000.TXT to N1099.TXT. That is well inside the 224 root entries of a 1440 KB
    // diskette, so it is the label and not the directory that runs out of room.
    for (int k = 0; k < 100; ++k) many.emplace_back("N" + std::to_string(1000 + k) + ".TXT");
    tavello::testing::MakeDiskette(scratch.File("many.img"), 1440, many);
    tavello::testing::MakeDiskette(scratch.File("few.img"), 360, {DisketteFile("A.TXT")});
    // 368640 is 360 times 1024, the exact length of a 360 KB diskette. The length therefore raises
    // no doubt, and the row must fail on its contents, which are one byte repeated.
    WriteBytes(scratch.File("junk.img"), std::string(368640, '\xF6'));
    // The last two rows have three cells under a header of nine, so the test also covers rows that
    // leave the trailing comments out.
    WriteBytes(scratch.File("c.csv"),
               "image,name,master,c1,c2,c3,c4,c5,c6\r\n"
               "many.img,many,n,1,2,3,4,5,6\r\n"
               "junk.img,junk,n\r\n"
               "few.img,few,n\r\n");
    const tavello::testing::CapturedRun run =
        tavello::testing::RunCaptured({TVL_EXECUTABLE, "batch", "c.csv", "-o", "out.pdf",
                                       "--report", "r.csv", "--work", "out.work"},
                                      scratch.path(), "", 120);
    EXPECT_EQ(run.exit.code, 1) << run.err;
    const auto report = ParseCsv(ReadBytes(scratch.File("r.csv")));
    ASSERT_EQ(report.size(), 4u);
    // The hint follows from the figures: 25 lines less the 20 for names leaves 5 for comments.
    EXPECT_EQ(report[1][16],
              "refused: 100 names take 20 label lines, and with 6 comment lines that is 26 lines, "
              "more than the 25 names and comments may take together: at most 5 comment lines "
              "for this diskette");
    // tavello never ran for it: its work folder holds no label record, as the others' do.
    EXPECT_FALSE(fs::exists(scratch.File("out.work/0002-many.img/NAMEDISK.ZQW")));
    EXPECT_TRUE(fs::exists(scratch.File("out.work/0004-few.img/NAMEDISK.ZQW")));
    EXPECT_EQ(report[2][16].rfind("not a FAT diskette image", 0), 0u) << report[2][16];
    EXPECT_EQ(report[3][16], "ok");
    // Two of three rows failed, yet the labels of the good one are written.
    EXPECT_TRUE(fs::exists(scratch.File("out.pdf")));
}

// A 1.44M image holding 301 names, more than tavello takes: it stops with fatal error 9.
::testing::AssertionResult MakeTooManyNames(const std::string& image) {
    // The 224 root entries usual at this size could not take 301 files, so mkfs.fat is asked for
    // 512. The files are put in by mtools afterwards.
    const tavello::testing::ShellResult made = tavello::testing::RunShell(
        "mkfs.fat --invariant -r 512 -C " + tavello::testing::Quote(image) + " 1440 >/dev/null");
    // Returns the result instead of asserting here, so the caller's ASSERT_TRUE ends its own test
    // and shows what mkfs.fat wrote on standard error.
    if (made.status != 0) return ::testing::AssertionFailure() << made.err;
    std::vector<DisketteFile> files;
    for (int k = 0; k < 301; ++k) files.emplace_back("N" + std::to_string(1000 + k) + ".TXT");
    tavello::testing::PutFiles(image, files);
    return ::testing::AssertionSuccess();
}

TEST(BatchCommandTest, TavellosFatalReportIsTheRowsStatus) {
    const ScratchFolder scratch;
    // More names than tavello takes: the directory stage writes them all, tavello reports 9.
    ASSERT_TRUE(MakeTooManyNames(scratch.File("big.img")));
    WriteBytes(scratch.File("c.csv"), "image,name,master\r\nbig.img,big,n\r\n");
    // No -o is given, so the message expected below also shows that labels.pdf is the default
    // name.
    const tavello::testing::CapturedRun run = tavello::testing::RunCaptured(
        {TVL_EXECUTABLE, "batch", "c.csv", "--report", "r.csv"}, scratch.path(), "", 120);
    EXPECT_EQ(run.exit.code, 1) << run.err;
    const auto report = ParseCsv(ReadBytes(scratch.File("r.csv")));
    ASSERT_EQ(report.size(), 2u);
    EXPECT_EQ(report[1][16], "tavello fatal error 9 at step 1470");
    // The only row failed, so there is no label at all, and the run says that it wrote no PDF.
    EXPECT_NE(run.err.find("no labels, so nothing was written to labels.pdf"), std::string::npos)
        << run.err;
}

// Every path under `folder`, relative to it: files and folders alike.
std::set<std::string> Entries(const std::string& folder) {
    std::set<std::string> entries;
    // Paths are made relative to the folder, so listings taken before and after a run can be
    // compared as plain sets of text.
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder))
        entries.insert(fs::relative(entry.path(), folder).string());
    return entries;
}

std::set<std::string> NewEntries(const std::set<std::string>& before,
                                 const std::set<std::string>& after) {
    std::set<std::string> added;
    // set_difference needs both ranges in order, which std::set gives. Only additions are found: a
    // file that disappeared or changed its contents between the two listings does not show.
    std::set_difference(after.begin(), after.end(), before.begin(), before.end(),
                        std::inserter(added, added.end()));
    return added;
}

// The example catalogue runs as the README and the manual show it, beside the three diskettes
// the build makes and installs with it: three labels, each row's figures those of its image.
TEST(BatchCommandTest, TheExampleCatalogueLabelsItsThreeDiskettes) {
    const ScratchFolder scratch;
    // The run takes place on copies, so its outputs land in the scratch folder and not beside the
    // samples.
    for (const char* file : {"catalog.csv", "games.img", "tools.img", "letters.img"})
        fs::copy_file(std::string(TAVELLO_SAMPLE_FOLDER) + "/" + file, scratch.File(file));
    const tavello::testing::CapturedRun run = tavello::testing::RunCaptured(
        {TVL_EXECUTABLE, "batch", "catalog.csv", "-j", "4", "-o", "labels.pdf", "--stock",
         "disk35-a4", "--report", "report.csv"},
        scratch.path(), "", 120);
    EXPECT_EQ(run.exit.code, 0) << run.err;
    EXPECT_EQ(run.out,
              "tvl batch: 3 labels of 3 diskettes written to labels.pdf, the report to "
              "report.csv\n");
    const auto rows = ParseCsv(scratch.Read("report.csv"));
    ASSERT_EQ(rows.size(), 4u);
    // The first eight report columns: image, name, master, names, bytes free, bytes used, sides
    // and labels. Free and used add up to the data area: 179200 + 183296 and 353280 + 9216 are
    // both 362496, as games.img and letters.img have the same format.
    const std::vector<std::vector<std::string>> figures = {
        {"games.img", "GAMES", "n", "23", "179200", "183296", "2S", "1"},
        {"tools.img", "TOOLS", "y", "4", "709632", "20480", "2S", "1"},
        {"letters.img", "LETTERS 1987", "n", "3", "353280", "9216", "2S", "1"},
    };
    for (std::size_t i = 0; i < figures.size(); ++i) {
        SCOPED_TRACE(figures[i][0]);
        // Index 16, the status, is read below, so at least 17 columns must be there first.
        ASSERT_GE(rows[i + 1].size(), 17u);
        EXPECT_EQ(std::vector<std::string>(rows[i + 1].begin(), rows[i + 1].begin() + 8),
                  figures[i]);
        EXPECT_EQ(rows[i + 1][16], "ok");
    }
}

// The report replaces only an earlier report or an empty file: a catalogue typed by hand, a
// diskette image or notes named by mistake are left as they are, before any row runs.
TEST(BatchCommandTest, TheReportReplacesOnlyAReport) {
    const ScratchFolder scratch;
    tavello::testing::MakeDiskette(scratch.File("one.img"), 360, {DisketteFile("A.COM", 600)});
    tavello::testing::MakeDiskette(scratch.File("spare.img"), 360, {DisketteFile("B.COM", 600)});
    WriteBytes(scratch.File("c.csv"), "image,name\r\none.img,One\r\n");
    // A catalogue is itself a CSV file whose header starts with image and name, so neither the
    // extension nor the first columns are enough to take it for a report.
    WriteBytes(scratch.File("typed.csv"),
               "image,name,master,comment 1\r\nspare.img,Spare,y,Mine\r\n");
    WriteBytes(scratch.File("notes.txt"), "Shelf 3: the blue box.\n");
    // The four callers below differ in the report's name alone. Labels always go to out.pdf, whose
    // absence in the first loop shows that the run stopped before writing anything.
    const auto batch = [&](const std::string& report) {
        return tavello::testing::RunCaptured(
            {TVL_EXECUTABLE, "batch", "c.csv", "-o", "out.pdf", "--report", report}, scratch.path(),
            "", 120);
    };
    for (const char* kept : {"typed.csv", "spare.img", "notes.txt"}) {
        SCOPED_TRACE(kept);
        const std::string before = scratch.Read(kept);
        const tavello::testing::CapturedRun run = batch(kept);
        EXPECT_EQ(run.exit.code, 2) << run.err;
        // The whole of standard error is compared, so no progress line of a row may come before
        // the refusal.
        EXPECT_EQ(run.err, std::string("tvl batch: cannot write the report: ") + kept +
                               " is there already and is no report of tvl batch, so it is left "
                               "as it is: give the name of a new file\n");
        EXPECT_TRUE(scratch.Read(kept) == before);
        // This holds only while this loop comes first, as the runs of the next one do write
        // out.pdf.
        EXPECT_FALSE(fs::exists(scratch.File("out.pdf")));
    }
    const struct {
        const char* what;
        const char* report;
    } replaced[] = {
        {"an earlier CSV report", "r.csv"},
        {"an earlier JSON report", "r.json"},
        {"an empty file", "empty.csv"},
    };
    WriteBytes(scratch.File("empty.csv"), "");
    for (const auto& c : replaced) {
        SCOPED_TRACE(c.what);
        // For r.csv and r.json the first run makes the file and the second replaces a report. For
        // empty.csv the first run replaces the empty file, so both of its runs meet a file that
        // exists.
        EXPECT_EQ(batch(c.report).exit.code, 0);  // the first run writes it, or replaces it
        EXPECT_EQ(batch(c.report).exit.code, 0);
        EXPECT_NE(scratch.Read(c.report).find("one.img"), std::string::npos);
    }
}

// A batch writes its labels, its report and its index page, and nothing else: no folder nor
// work file of any row, whether the row gave a label or tavello stopped on it.
TEST(BatchCommandTest, WithoutAWorkFolderABatchWritesItsOutputsAndNothingElse) {
    const ScratchFolder scratch;
    fs::create_directories(scratch.File("disks"));
    tavello::testing::MakeDiskette(scratch.File("disks/few.img"), 360,
                                   {DisketteFile("A.COM", 600), DisketteFile("B.EXE", 900)});
    tavello::testing::MakeDiskette(scratch.File("disks/two.img"), 720, {DisketteFile("C.TXT")});
    ASSERT_TRUE(MakeTooManyNames(scratch.File("disks/big.img")));
    WriteBytes(scratch.File("c.csv"),
               "image,name,master\r\ndisks/few.img,few,n\r\ndisks/big.img,big,n\r\n"
               "disks/gone.img,gone,n\r\ndisks/two.img,two,y\r\n");
    const struct {
        const char* what;
        std::vector<std::string> args;
        // The exact set of new paths, folders included. Anything more fails the case just as a
        // missing output does.
        std::set<std::string> written;
        // The default serves the cases that use the catalogue. A folder given in its place cannot
        // list an image that is not there, so that case overrides it with "1 failed".
        const char* failed = "2 failed";  // the big image and, in the catalogue, the gone one
    } cases[] = {
        {"labels and a report",
         {"c.csv", "-o", "out.pdf", "--report", "r.csv"},
         {"out.pdf", "r.csv"}},
        {"the labels' default name", {"c.csv"}, {"labels.pdf"}},
        {"one row at a time", {"c.csv", "-j", "1", "-o", "out.txt"}, {"out.txt"}},
        {"sheets of their own and a JSON report",
         {"c.csv", "-o", "out.svg", "--report", "r.json"},
         {"out.svg", "r.json"}},
        {"a folder of images for a catalogue", {"disks", "-o", "all.pdf"}, {"all.pdf"}, "1 failed"},
        {"an index page: its folder, the page and a picture of each label",
         {"c.csv", "-o", "out.pdf", "--html", "site"},
         {"out.pdf", "site", "site/index.html", "site/labels", "site/labels/0002-1.svg",
          "site/labels/0005-1.svg"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::set<std::string> before = Entries(scratch.path());
        std::vector<std::string> args = {TVL_EXECUTABLE, "batch"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const tavello::testing::CapturedRun run =
            tavello::testing::RunCaptured(args, scratch.path(), "", 120);
        EXPECT_EQ(run.exit.code, 1) << run.err;
        EXPECT_NE(run.err.find(c.failed), std::string::npos) << run.err;
        EXPECT_EQ(NewEntries(before, Entries(scratch.path())), c.written);
        // Clears the way for the next case, since an out.pdf left here would be in its `before`
        // listing and not count as new. A folder sorts ahead of its contents in the set, and
        // remove_all accepts paths that went with their folder.
        for (const std::string& written : c.written) fs::remove_all(scratch.File(written));
    }
}

// An output that is a device is written straight into: nothing is made beside it, in /dev,
// neither a work folder nor a temporary file, and a work folder asked for is where it was asked.
TEST(BatchCommandTest, ADeviceOutputMakesNothingBesideIt) {
    const ScratchFolder scratch;
    tavello::testing::MakeDiskette(scratch.File("one.img"), 360, {DisketteFile("A.COM", 600)});
    tavello::testing::MakeDiskette(scratch.File("two.img"), 720, {DisketteFile("B.COM", 900)});
    WriteBytes(scratch.File("c.csv"), "image,name,master\r\none.img,one,n\r\ntwo.img,two,n\r\n");
    const struct {
        const char* what;
        std::vector<std::string> args;
        // /dev/full fails each write for lack of space, so those runs end with 1, while /dev/null
        // takes everything.
        int status;
        std::set<std::string> written;  // in the scratch folder
    } cases[] = {
        {"text labels to a full device", {"-o", "/dev/full", "--format", "text"}, 1, {}},
        {"a PDF to the null device", {"-o", "/dev/null", "--format", "pdf"}, 0, {}},
        {"the report to the null device",
         {"-o", "out.txt", "--report", "/dev/null"},
         0,
         {"out.txt"}},
        {"sheets of their own to the null device, refused after the first",
         {"-o", "/dev/null", "--format", "svg", "--stock", "70x52"},
         1,
         {}},
        {"a work folder asked for beside a device output",
         {"-o", "/dev/full", "--format", "text", "--work", "w"},
         1,
         {"w", "w/0002-one.img", "w/0003-two.img"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The names directly in /dev before the run. A temporary file made beside the output, to
        // be renamed over it later, would show as a new one.
        std::set<std::string> dev_before;
        for (const fs::directory_entry& entry : fs::directory_iterator("/dev"))
            dev_before.insert(entry.path().filename().string());
        const std::set<std::string> before = Entries(scratch.path());
        std::vector<std::string> args = {TVL_EXECUTABLE, "batch", "c.csv"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const tavello::testing::CapturedRun run =
            tavello::testing::RunCaptured(args, scratch.path(), "", 120);
        EXPECT_EQ(run.exit.code, c.status) << run.err;
        std::set<std::string> dev_after;
        for (const fs::directory_entry& entry : fs::directory_iterator("/dev"))
            dev_after.insert(entry.path().filename().string());
        EXPECT_EQ(NewEntries(dev_before, dev_after), std::set<std::string>());
        // Work files are dropped from the list before the comparison, so the last case names just
        // its work folder and the two row folders.
        std::set<std::string> written = NewEntries(before, Entries(scratch.path()));
        // The work folder's rows hold their work files.
        std::erase_if(written, [](const std::string& path) { return path.ends_with(".ZQW"); });
        EXPECT_EQ(written, c.written);
        // Needed between cases, as a path left over would no longer count as new in a later one.
        for (const std::string& path : c.written) fs::remove_all(scratch.File(path));
    }
}

}  // namespace
}  // namespace tvl::batch

namespace tvl::batch {
namespace {

// Every temporary file left under `folder`: a hidden one, or one of a ".part" name.
std::vector<std::string> HiddenEntries(const std::string& folder) {
    std::vector<std::string> hidden;
    // Throws if the folder does not exist, so callers create it first. Folders are looked at as
    // well as files, so a hidden work folder counts too.
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with(".") || name.ends_with(".part") || name.ends_with(".partial"))
            hidden.push_back(entry.path());
    }
    return hidden;
}

// Gives fractions of a second, which the scaling by a random share below needs.
double Seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// A row run again in the folder an earlier batch left: the earlier diskette's work files, in
// whatever case, are never taken for this row's, whether tavello writes its own record or
// stops before it.
TEST(BatchCommandTest, ARowInAnEarlierBatchsFolderNeverTakesItsFiles) {
    const ScratchFolder scratch;
    tavello::testing::MakeDiskette(scratch.File("few.img"), 360,
                                   {DisketteFile("A.COM", 600), DisketteFile("B.EXE", 900)});
    ASSERT_TRUE(MakeTooManyNames(scratch.File("big.img")));
    // A record with another name and other figures, so if it were taken for this row's, the name
    // and the number of files below would give it away.
    const std::string earlier_record = DosFile(
        "\"EARLIER            \",\" 1\",1024,2048,\"2S\"\r\n\"\"\r\n\"\"\r\n\"\"\r\n\"\"\r\n"
        "\"\"\r\n\"\"\r\n\"\"\r\n\"\"\r\n");
    const struct {
        const char* what;
        const char* image;
        std::string status;  // "" for a label of this row's diskette
    } cases[] = {
        {"tavello writes its own record", "few.img", ""},
        {"tavello stops before its record", "big.img", "tavello fatal error 9 at step 1470"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string folder = scratch.File(std::string("work-") + c.image);
        fs::create_directories(folder);
        // Written in lower and mixed case on purpose. DOS names have no case, so a lookup that
        // ignores case would find these beside, or instead of, the upper-case files of the new
        // row.
        WriteBytes(folder + "/namedisk.zqw", earlier_record);
        WriteBytes(folder + "/TempFile.Zqw", DosFile("OLD.TXT\r\n"));
        WriteBytes(folder + "/templib.zqw", DosFile("OLD.TXT\r\n<END>\r\n"));
        // The row is built by hand and passed to RunRow directly, without the executable or a
        // catalogue, so the test can choose the folder and look into the outcome itself.
        CatalogRow row;
        row.line = 2;
        row.image = c.image;
        row.name = "this one";
        const RowOutcome outcome = RunRow(row, scratch.File(c.image), folder, BatchOptions{});
        // Only upper-case names pass, so the three older files must be gone from the folder, or
        // replaced, whichever way the row ended.
        for (const auto& entry : fs::directory_iterator(folder)) {
            const std::string name = entry.path().filename().string();
            EXPECT_TRUE(name == "DISKLTR.ZQW" || name == "TEMPLIB.ZQW" || name == "TEMPSTAT.ZQW" ||
                        name == "TEMPFILE.ZQW" || name == "NAMEDISK.ZQW")
                << name;
        }
        if (c.status.empty()) {
            EXPECT_TRUE(outcome.report.status.ok()) << outcome.report.status.message();
            EXPECT_EQ(outcome.report.name, "THIS ONE");
            // A.COM and B.EXE of few.img, and not anything read from the earlier files.
            EXPECT_EQ(outcome.report.files, 2);
        } else {
            EXPECT_EQ(StatusText(outcome.report.status), c.status);
            // Although the folder held a complete record when the row began, a row that tavello
            // stopped gives no label and no file count.
            EXPECT_TRUE(outcome.labels.empty());
            EXPECT_FALSE(outcome.report.files.has_value());
        }
    }
}

// A batch of many rows on 16 threads (and on 1 and 4), ended by SIGTERM or SIGHUP at random
// moments from its start to past its end: no hidden temporary file of a work file, the labels
// or the report may be left, whatever the moment.
TEST(BatchCommandTest, TerminationAtAnyMomentLeavesNoTemporaryFile) {
    const ScratchFolder scratch;
    fs::create_directories(scratch.File("disks"));
    tavello::testing::MakeDiskette(scratch.File("disks/d0.img"), 360,
                                   {DisketteFile("A.COM", 600), DisketteFile("B.EXE", 900)});
    std::string catalogue = "image,name,master,comment 1\r\n";
    constexpr int kImages = 48;
    for (int i = 0; i < kImages; ++i) {
        const std::string image = "disks/d" + std::to_string(i) + ".img";
        // Copies of one image are separate files, so the rows are not refused as repeats of the
        // same image.
        if (i > 0) fs::copy_file(scratch.File("disks/d0.img"), scratch.File(image));
        catalogue += image + ",disk " + std::to_string(i) + ",n,a comment\r\n";
    }
    WriteBytes(scratch.File("catalog.csv"), catalogue);
    // The fifth element, args[4], is the number of jobs, which the kill loop rewrites. Putting
    // anything in front of it means changing that index too.
    std::vector<std::string> args = {TVL_EXECUTABLE,
                                     "batch",
                                     scratch.File("catalog.csv"),
                                     "-j",
                                     "16",
                                     "-o",
                                     scratch.File("out/labels.pdf"),
                                     "--report",
                                     scratch.File("out/report.csv"),
                                     "--work",
                                     scratch.File("out/work")};
    // All outputs and the work folders go below this one folder, so a single search of it finds
    // whatever a killed run left.
    fs::create_directories(scratch.File("out"));
    // Starts the program without waiting, so the caller can time it or signal it. It captures
    // `args` by reference and therefore uses the job count set just before the call. The caller
    // has to reap the child with waitpid.
    const auto spawn = [&] {
        const pid_t pid = ::fork();
        if (pid == 0) {
            // The pointers lead into the strings of `args`, which live until execv replaces the
            // process. If execv fails, _exit ends the child at once, so it cannot go on running
            // the tests as a second copy.
            std::vector<char*> argv;
            for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 1);
            ::dup2(null, 2);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        return pid;
    };
    // Whole runs give the span that the kills are spread over: the quickest of three, so that
    // a first run slowed by cold caches or a busy machine does not put most kills past the end.
    int status = 0;
    double whole = 0;
    for (int run = 0; run < 3; ++run) {
        const auto start = std::chrono::steady_clock::now();
        ::waitpid(spawn(), &status, 0);
        const double took = Seconds(std::chrono::steady_clock::now() - start);
        whole = run == 0 ? took : std::min(whole, took);
        // Checks that a run left alone labels all its rows. If it failed early, its time would be
        // too short to spread the kills over.
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        ASSERT_TRUE(HiddenEntries(scratch.File("out")).empty());
    }

    // A fixed seed gives the same shares in each run of the test, though the moments still follow
    // the measured time.
    std::mt19937 random(20);
    // Up to 1.2 times the measured span, so about one kill in six is planned for after the
    // expected end, which covers the last writes and the finished state.
    std::uniform_real_distribution<double> share(0, 1.2);
    int ended_by_signal = 0;
    for (int round = 0; round < 100; ++round) {
        // The signal alternates every round and the job count follows a cycle of five, so over ten
        // rounds each of the three job counts meets both signals.
        const int signal = round % 2 == 0 ? SIGTERM : SIGHUP;
        // True for the rounds with 16 jobs, like the runs measured above. Rounds with 1 or 4 jobs
        // take a different time and must not shorten the span.
        const bool whole_jobs = round % 5 != 1 && round % 5 != 3;
        args[4] = round % 5 == 1 ? "1" : round % 5 == 3 ? "4" : "16";
        const pid_t pid = spawn();
        const double moment = share(random) * whole;
        // The child is not reaped until after the kill. Even if it ended during this sleep its
        // process number cannot have passed to another process, so the signal reaches no stranger.
        std::this_thread::sleep_for(std::chrono::duration<double>(moment));
        ::kill(pid, signal);
        ::waitpid(pid, &status, 0);
        // Counts the runs that died of the signal. One that finished first reports a normal exit
        // and is not counted.
        if (WIFSIGNALED(status)) ++ended_by_signal;
        // A run of the measured kind that ended before its moment was quicker than the span:
        // the kills after it are spread over the quicker run, as the machine's load eases.
        if (WIFEXITED(status) && whole_jobs) whole = std::min(whole, moment);
        const std::vector<std::string> left = HiddenEntries(scratch.File("out"));
        // Stops at the first leftover, because the folder is not emptied between rounds and the
        // same file would be blamed on each later round. The message is built only on failure, so
        // front() is never called on an empty list.
        ASSERT_TRUE(left.empty()) << "round " << round << ": " << left.size() << " left, "
                                  << left.front();
    }
    // Most rounds must really have been cut short, or the loop proves nothing.
    EXPECT_GT(ended_by_signal, 50);
}

}  // namespace
}  // namespace tvl::batch
