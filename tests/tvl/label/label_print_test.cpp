// Labels straight to the printer: `tvl label --print` and `tvl batch --print` against a real
// CUPS scheduler that the test starts on its own (tests/support/cups_scheduler.hpp). The job's
// bytes are the PDF that -o writes, the sheet's media and print-scaling=none reach the
// printer, and each way printing can fail gives its message and a failing status.
#include "label/label_print.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "label_samples.hpp"
#include "platform/child_process.hpp"
#include "support/cups_scheduler.hpp"

namespace tvl::label {
namespace {

using namespace tavello::testing;
using testing::Names;
using testing::NamesFile;
using testing::Record;
using testing::RecordFile;

// What a run of tvl gave: its status (-1 when a signal ended it) and its two streams.
using Result = tavello::testing::ShellResult;

// GoogleTest builds a new fixture for each test, so each starts its own scheduler and scratch
// folder. A queue added or a default printer set in one test is therefore never seen by another.
class PrintTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so a scheduler that did not
        // start gives one failure here and not a trail of misleading ones.
        ASSERT_EQ(cups_.error(), "");
        ASSERT_EQ(cups_.AddQueue("labels"), "");
        work_.Put("NAMEDISK.ZQW",
                  RecordFile(Record("GAMES", 23, {"Arcade and adventure", "Shareware, 1986"})));
        work_.Put("TEMPFILE.ZQW", NamesFile(Names(23)));
        std::filesystem::create_directories(work_.File("suite"));
    }

    // Runs tvl through env so that one run can have its own environment while the test process
    // keeps its own. EXPECT is used for the start error because the ASSERT macros cannot stand in
    // a function that returns a value. The -1 given for a signal matches neither of the statuses
    // the tests expect, 0 and 1.
    Result Tvl(std::vector<std::string> args, const std::string& path = "",
               const std::string& keys = "", const std::vector<std::string>& env = {}) {
        // env reads its options first, then NAME=value pairs, then the program and its arguments,
        // so the pushes below must stay in this order. Unsetting the variable keeps a date fixed
        // in the caller's environment from reaching tvl.
        std::vector<std::string> argv = {"-u", "SOURCE_DATE_EPOCH"};
        // Skipped when empty, since "PATH=" with nothing after it would replace the inherited
        // search path instead of leaving it alone.
        if (!path.empty()) argv.push_back("PATH=" + path);
        argv.insert(argv.end(), env.begin(), env.end());
        argv.push_back(TVL_EXECUTABLE);
        argv.insert(argv.end(), args.begin(), args.end());
        const platform::CapturedRun run = RunProgram("/usr/bin/env", argv, work_.path(), keys);
        EXPECT_EQ(run.error, "");
        return {run.exit.signaled ? -1 : run.exit.code, run.out, run.err};
    }

    CupsScheduler cups_;
    ScratchFolder work_;
};

// Runs the same label twice for each stock, to a file and then to the queue, and compares the
// bytes. This holds only as long as two separate runs draw identical PDFs.
TEST_F(PrintTest, TheJobIsThePdfAtActualSizeOnTheSheetsMedia) {
    struct Case {
        const char* stock;
        const char* media;
    };
    // Both ways of naming media are covered: sheets of a standard size go by their standard name,
    // and a size typed as 70x52 gets a custom name made from its own width and height.
    const Case cases[] = {
        {"disk35-letter", "media=na_letter_8.5x11in"},
        {"Avery L7664", "media=iso_a4_210x297mm"},
        {"70x52", "media=custom_70x52mm_70x52mm"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stock);
        const Result file = Tvl({"label", "--stock", c.stock, "-o", "label.pdf"});
        ASSERT_EQ(file.status, 0) << file.err;
        const Result printed = Tvl({"label", "--stock", c.stock, "--print=labels"});
        ASSERT_EQ(printed.status, 0) << printed.err;
        // The text stops before the job number, which the scheduler hands out and which differs on
        // each pass.
        EXPECT_NE(printed.out.find("tvl label: 1 label sent to the printer as job labels-"),
                  std::string::npos)
            << printed.out;
        // lp returns once the job is queued, so tvl can exit before the document has reached the
        // printer; hence a wait and not a plain read.
        EXPECT_EQ(cups_.WaitForDocument("labels"), work_.Read("label.pdf"));
        // Both searches want a space on each side so that an option matches only as a whole. The
        // space added in front lets the first option match too.
        const std::string options = " " + cups_.Options("labels");
        EXPECT_NE(options.find(std::string(" ") + c.media + " "), std::string::npos) << options;
        EXPECT_NE(options.find(" print-scaling=none "), std::string::npos) << options;
        EXPECT_EQ(cups_.Title("labels"), "GAMES");
    }
}

TEST_F(PrintTest, WithAFileTheFileIsWrittenFirstAndTheDefaultPrinterTakesABarePrint) {
    // No default printer yet: a clear message, and the file is there all the same.
    const Result no_default = Tvl({"label", "-o", "kept.pdf", "--print"});
    EXPECT_EQ(no_default.status, 1);
    EXPECT_NE(no_default.err.find("cannot print: there is no default printer; give "
                                  "--print=PRINTER"),
              std::string::npos)
        << no_default.err;
    // rfind with position 0 can match only at the very start, so this asks whether the file begins
    // with %PDF, even though the run itself failed.
    EXPECT_EQ(work_.Read("kept.pdf").rfind("%PDF", 0), 0u);

    // Must come after the run above, which depends on there being no default printer.
    ASSERT_EQ(cups_.SetDefault("labels"), "");
    const Result printed = Tvl({"label", "-o", "sent.pdf", "--print"});
    ASSERT_EQ(printed.status, 0) << printed.err;
    EXPECT_EQ(cups_.WaitForDocument("labels"), work_.Read("sent.pdf"));
}

TEST_F(PrintTest, ARefusedJobOrNoLpFailsWithItsReason) {
    ASSERT_EQ(cups_.AddQueue("closed", false), "");
    const Result refused = Tvl({"label", "--print=closed"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("tvl label: cannot print: "), std::string::npos) << refused.err;
    EXPECT_NE(refused.err.find("not accepting jobs"), std::string::npos) << refused.err;

    const Result unknown = Tvl({"label", "--print=nowhere"});
    EXPECT_EQ(unknown.status, 1);
    EXPECT_NE(unknown.err.find("cannot print: "), std::string::npos) << unknown.err;

    // The search path is the work folder alone, which holds no lp, so this case works the same on
    // a machine where lp is installed.
    const Result no_lp = Tvl({"label", "--print=labels"}, work_.path());
    EXPECT_EQ(no_lp.status, 1);
    EXPECT_NE(no_lp.err.find("cannot print: lp is not installed (Debian package cups-client)"),
              std::string::npos)
        << no_lp.err;
}

// lp's failures in tvl's words: lp's name and its "Error - " left out, and no scheduler said
// as such, not as a printer that does not exist.
TEST_F(PrintTest, LpsFailuresAreToldInAPlainLine) {
    ASSERT_EQ(cups_.AddQueue("closed", false), "");
    // CUPS's client side takes its server from CUPS_SERVER. Nothing creates this socket, so lp
    // finds no scheduler although the fixture's own is still running.
    const std::string no_cups = "CUPS_SERVER=" + work_.File("no-scheduler.sock");
    const struct {
        const char* what;
        const char* print;
        std::vector<std::string> env;
        const char* says;
    } cases[] = {
        {"a printer that is not there",
         "--print=nowhere",
         {},
         "tvl label: cannot print: The printer or class does not exist.\n"},
        {"a queue that takes no jobs",
         "--print=closed",
         {},
         "tvl label: cannot print: Destination \"closed\" is not accepting jobs.\n"},
        {"no scheduler, a printer named",
         "--print=labels",
         {no_cups},
         "tvl label: cannot print: no print service is running (CUPS's scheduler, cupsd, is not "
         "started)\n"},
        {"no scheduler, the default printer",
         "--print",
         {no_cups},
         "tvl label: cannot print: no print service is running (CUPS's scheduler, cupsd, is not "
         "started)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Result run = Tvl({"label", c.print}, "", "", c.env);
        EXPECT_EQ(run.status, 1);
        // The whole of standard error is compared, so a stray line passed on from lp fails the
        // case. No default printer is set in this test, so the last row also shows that the absent
        // scheduler is what gets reported there.
        EXPECT_EQ(run.err, c.says);
    }
}

// A print cut short by a signal ends lp with tvl, so that a job half handed over is never
// printed later. The lp here records that it started and how it ended.
TEST_F(PrintTest, ASignalThatEndsTvlEndsLp) {
    std::filesystem::create_directories(work_.File("bin"));
    // The sleep runs in the background because a shell runs a trap only after its foreground
    // command ends, while `wait` is interrupted at once. "started" is written after the trap is
    // set, so whoever reads it knows the trap is ready. Only TERM is trapped: whichever signal
    // ends tvl, this lp must get TERM to record "ended". 143 is 128 + 15, the shell's status for
    // SIGTERM.
    work_.Put("bin/lp",
              "#!/bin/sh\n"
              "trap 'echo ended >> \"$LP_RECORD\"; kill $sleeper; exit 143' TERM\n"
              "sleep 60 & sleeper=$!\n"
              "echo \"started $$\" >> \"$LP_RECORD\"\n"
              "wait $sleeper\n");
    std::filesystem::permissions(work_.File("bin/lp"), std::filesystem::perms::owner_all);
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        // One record for each signal, as an "ended" left from the pass before would satisfy the
        // wait at once.
        const std::string record = work_.File("lp-" + std::to_string(signal) + ".txt");
        int pid = 0;
        // Started without waiting, unlike Tvl(), because the signal has to arrive while tvl is
        // still running. env replaces itself with tvl, so pid is tvl's own. The script's folder
        // comes first in PATH and so hides a real lp.
        ASSERT_EQ(
            platform::StartChild({"/usr/bin/env", "PATH=" + work_.File("bin") + ":/usr/bin:/bin",
                                  "LP_RECORD=" + record, TVL_EXECUTABLE, "label", "--print=labels"},
                                 work_.path(), {-1, -1, -1}, pid),
            0);
        // Reads the record afresh on each call. A file that does not exist yet reads as empty text
        // and gives false.
        const auto holds = [&](const char* word) {
            std::ifstream in(record);
            const std::string text((std::istreambuf_iterator<char>(in)), {});
            return text.find(word) != std::string::npos;
        };
        // Gives up after 200 pauses of 50 ms, about 10 seconds.
        const auto wait_for = [&](const char* word) {
            for (int tries = 0; tries < 200 && !holds(word); ++tries)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            return holds(word);
        };
        // Without this wait the signal could land before tvl has started lp, and nothing would be
        // tested.
        ASSERT_TRUE(wait_for("started"));
        ::kill(pid, signal);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        // tvl has to die of the signal itself; an ordinary exit with a status such as 143 does not
        // pass.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
        // lp is tvl's child and not the test's, so waitpid cannot collect it, and its record is
        // watched instead.
        const bool ended = wait_for("ended");
        EXPECT_TRUE(ended);
        if (!ended) {
            // The lp that outlived tvl is ended here, by the pid it gave.
            std::ifstream in(record);
            std::string word;
            int lp = 0;
            in >> word >> lp;
            // The record's "started 1234" gives lp = 1234. A failed read leaves 0, and kill with
            // pid 0 would signal the test's own process group.
            if (lp > 0) ::kill(lp, SIGTERM);
        }
    }
}

TEST_F(PrintTest, TheSuiteAndTheBatchPrintWhatTheyWrite) {
    for (const char* image : {"one.img", "two.img"})
        tavello::testing::MakeDiskette(work_.File(image), 360,
                                       {{"ZORK.COM", 700}, {"README.TXT", 90}});
    work_.Put("games.csv", "image,name,master\r\none.img,first,n\r\ntwo.img,second,y\r\n");
    const Result batch = Tvl({"batch", "games.csv", "-o", "batch.pdf", "--print=labels"});
    ASSERT_EQ(batch.status, 0) << batch.err;
    EXPECT_NE(batch.out.find("tvl batch: 2 labels sent to the printer as job labels-"),
              std::string::npos)
        << batch.out;
    EXPECT_EQ(cups_.WaitForDocument("labels"), work_.Read("batch.pdf"));
    EXPECT_EQ(cups_.Title("labels"), "games");  // the catalogue's name

    // The whole suite on one image, tavello's keys piped, the label to the printer alone.
    const Result suite = Tvl({"one.img", "-C", "suite", "--print=labels"}, "", "xzork\rn\r");
    ASSERT_EQ(suite.status, 0) << suite.err;
    EXPECT_NE(suite.out.find("tvl: 1 label sent to the printer as job labels-"), std::string::npos)
        << suite.out;
    const std::string pdf = cups_.WaitForDocument("labels");
    EXPECT_EQ(pdf.rfind("%PDF", 0), 0u);
    // The queue has already printed the batch, so this shows that the document is the suite's job
    // and not the earlier one again.
    EXPECT_NE(pdf, work_.Read("batch.pdf"));
    // The piped keys spell zork in small letters; the title carries the name in capitals.
    EXPECT_EQ(cups_.Title("labels"), "ZORK");
}

// Checks the argument list alone, with no scheduler. An empty printer, title or media drops its
// option altogether, while print-scaling=none stays. The final "-" makes lp read standard input,
// and "--" ends the options, so a file called -labels.pdf is not taken for one.
TEST(PrintCommand, NamesThePrinterTitleMediaAndActualSize) {
    EXPECT_EQ(
        PrintCommand({"lab", "GAMES", "iso_a4_210x297mm"}),
        (std::vector<std::string>{"lp", "-d", "lab", "-t", "GAMES", "-o", "media=iso_a4_210x297mm",
                                  "-o", "print-scaling=none", "--", "-"}));
    EXPECT_EQ(PrintCommand({"", "", ""}, "-labels.pdf"),
              (std::vector<std::string>{"lp", "-o", "print-scaling=none", "--", "-labels.pdf"}));
}

}  // namespace
}  // namespace tvl::label
