// `tvl SOURCE` in a real terminal emulator (a private tmux server) on images made by mtools:
// the keys typed into tavello, the label printed below its last screen, and the ends that give
// no label (Ctrl+C at a prompt, the fatal report, a termination signal), none of which ever
// prints another diskette's label.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/disk_images.hpp"
#include "support/shell_job.hpp"
#include "support/tmux_session.hpp"

namespace tavello::testing {
namespace {

namespace fs = std::filesystem;

std::vector<DisketteFile> Names(int count) {
    std::vector<DisketteFile> files;
    for (int k = 0; k < count; ++k)
        files.emplace_back("GAME" + std::to_string(1000 + k) + ".EXE", 900);
    return files;
}

// tvl in a pane tall enough to keep tavello's 25 rows and the label below them; the shell
// records tvl's pid and exit status and then keeps the pane as it was.
class SuiteRun {
  public:
    explicit SuiteRun(const std::string& image) {
        fs::create_directories(scratch_.File("work"));
        // Another diskette's label files, which must never be printed for this one.
        WriteBytes(
            scratch_.File("work/NAMEDISK.ZQW"),
            DosFile("\"OLDDISK            \",\" 1\",1,1,\"2S\"\r\n\"stale\"\r\n\"\"\r\n\"\"\r\n"
                    "\"\"\r\n\"\"\r\n\"\"\r\n\"\"\r\n\"\"\r\n"));
        WriteBytes(scratch_.File("work/tempfile.zqw"), DosFile("OLD.COM\r\n"));
        const std::string command =
            "cd " + Quote(scratch_.path()) +
            " && stty -g > before && env TERM=xterm-256color LC_ALL= LC_CTYPE= LANG=C.UTF-8 sh -c "
            "'echo $$ > pid; exec " +
            TVL_BINARY + " \"$0\" -C work' " + Quote(image) +
            "; echo $? > status; stty -g > after; touch done; exec sleep 60";
        tmux_ = std::make_unique<TmuxSession>(80, 60, command);
    }

    TmuxSession& tmux() { return *tmux_; }
    const ScratchFolder& scratch() const { return scratch_; }
    bool WaitText(const std::string& text, double seconds = 10.0) {
        return tmux_->WaitForText(text, seconds);
    }
    bool WaitDone() {
        return WaitUntil([&] { return scratch_.Has("done"); }, 10.0);
    }
    int Status() const { return std::atoi(ReadBytes(scratch_.File("status")).c_str()); }
    bool ModesRestored() const {
        const std::string before = ReadBytes(scratch_.File("before"));
        return !before.empty() && before == ReadBytes(scratch_.File("after"));
    }
    pid_t Pid() const { return std::atoi(ReadBytes(scratch_.File("pid")).c_str()); }
    std::vector<std::string> Lines() { return tmux_->Lines(); }
    std::string Screen() { return tmux_->Capture(); }

  private:
    ScratchFolder scratch_;
    std::unique_ptr<TmuxSession> tmux_;
};

#define REQUIRE_TMUX()                                                 \
    do {                                                               \
        if (!TmuxInstalled()) GTEST_SKIP() << "tmux is not installed"; \
    } while (0)

// Types the name and master screens of tavello.
void TypeNameAndMaster(SuiteRun& run, const std::string& name, const std::string& master) {
    ASSERT_TRUE(run.WaitText("Hit any key")) << run.Screen();
    run.tmux().SendText("x");
    ASSERT_TRUE(run.WaitText("DISKETTE NAME:")) << run.Screen();
    run.tmux().SendText(name);
    run.tmux().SendKeys({"Enter"});
    ASSERT_TRUE(run.WaitText("IS THIS A MASTER DISK")) << run.Screen();
    run.tmux().SendText(master);
    ASSERT_TRUE(run.WaitText("COMMENTS:")) << run.Screen();
}

TEST(SuiteInTerminal, TypedKeysGiveTheLabelBelowTavellosLastScreen) {
    REQUIRE_TMUX();
    const ScratchFolder images;
    MakeDiskette(images.File("games.img"), 360, Names(7));
    SuiteRun run(images.File("games.img"));
    ASSERT_TRUE(run.tmux().started()) << run.tmux().error();
    TypeNameAndMaster(run, "games", "y");
    run.tmux().SendText("Arcade and adventure");
    run.tmux().SendKeys({"Enter"});
    run.tmux().SendKeys({"Enter"});
    ASSERT_TRUE(run.WaitDone()) << run.Screen();
    EXPECT_EQ(run.Status(), 0) << run.Screen();

    const std::vector<std::string> lines = run.Lines();
    // tavello's comment screen stays at the top: the name centred on row 3, the comment on row 5.
    ASSERT_GT(lines.size(), 30u);
    EXPECT_NE(lines[2].find("GAMES"), std::string::npos) << run.Screen();
    EXPECT_EQ(lines[4].rfind("COMMENTS: Arcade and adventure", 0), 0u) << run.Screen();
    // The label follows from row 16, where tavello left the cursor: heading, names, comment.
    std::string below;
    for (std::size_t i = 15; i < lines.size(); ++i) below += lines[i] + "\n";
    const auto heading = below.find("GAMES");
    ASSERT_NE(heading, std::string::npos) << run.Screen();
    EXPECT_NE(below.find("M", heading), std::string::npos);
    EXPECT_NE(below.find("7 FILES", heading), std::string::npos) << below;
    std::size_t at = heading;
    for (int k = 0; k < 7; ++k) {
        const auto name = below.find("GAME" + std::to_string(1000 + k) + ".EXE", at);
        ASSERT_NE(name, std::string::npos) << k << "\n" << below;
        at = name;
    }
    EXPECT_NE(below.find("Arcade and adventure", at), std::string::npos);
    EXPECT_EQ(run.Screen().find("OLDDISK"), std::string::npos);
    EXPECT_TRUE(run.ModesRestored());
}

TEST(SuiteInTerminal, CtrlCAtAPromptGivesNoLabel) {
    REQUIRE_TMUX();
    const ScratchFolder images;
    MakeDiskette(images.File("many.img"), 720, Names(21));
    SuiteRun run(images.File("many.img"));
    ASSERT_TRUE(run.tmux().started()) << run.tmux().error();
    TypeNameAndMaster(run, "many", "n");
    // Five lines of names and eight comments do not fit on one label: tavello asks.
    for (int k = 1; k <= 8; ++k) {
        run.tmux().SendText("line " + std::to_string(k));
        run.tmux().SendKeys({"Enter"});
    }
    ASSERT_TRUE(run.WaitText("Do you want to limit it to ONE label (Y/N)")) << run.Screen();
    run.tmux().SendKeys({"C-c"});
    ASSERT_TRUE(run.WaitDone()) << run.Screen();
    EXPECT_NE(run.Status(), 0);
    const std::string screen = run.Screen();
    EXPECT_NE(screen.find("*Break*"), std::string::npos) << screen;
    EXPECT_NE(screen.find("tvl: no label: tavello was ended with Ctrl+C at a prompt"),
              std::string::npos)
        << screen;
    EXPECT_EQ(screen.find("OLDDISK"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("stale"), std::string::npos) << screen;
    EXPECT_FALSE(fs::exists(run.scratch().File("work/NAMEDISK.ZQW")));
    EXPECT_TRUE(run.ModesRestored());
}

TEST(SuiteInTerminal, FatalReportGivesNoLabel) {
    REQUIRE_TMUX();
    const ScratchFolder images;
    // More names than tavello takes: it reports error 9 while reading them.
    const ShellResult made = RunShell("mkfs.fat --invariant -r 512 -C " +
                                      Quote(images.File("full.img")) + " 1440 >/dev/null");
    ASSERT_EQ(made.status, 0) << made.err;
    PutFiles(images.File("full.img"), Names(301));
    SuiteRun run(images.File("full.img"));
    ASSERT_TRUE(run.tmux().started()) << run.tmux().error();
    ASSERT_TRUE(run.WaitText("Hit any key")) << run.Screen();
    run.tmux().SendText("x");
    ASSERT_TRUE(run.WaitText("fatal error")) << run.Screen();
    if (!WaitUntil([&] { return fs::exists(run.scratch().File("done")); }, 1.0)) {
        run.tmux().SendKeys({"Enter"});  // a prompt after the report, if any
    }
    ASSERT_TRUE(run.WaitDone()) << run.Screen();
    EXPECT_NE(run.Status(), 0);
    const std::string screen = run.Screen();
    EXPECT_NE(screen.find("fatal error  9  occurred at line  1470"), std::string::npos) << screen;
    EXPECT_NE(
        screen.find("tvl: no label: tavello stopped with its fatal report while reading the names"),
        std::string::npos)
        << screen;
    EXPECT_EQ(screen.find("OLDDISK"), std::string::npos) << screen;
}

TEST(SuiteInTerminal, TerminationSignalReachesTavelloAndEndsTheRunnerTheSameWay) {
    REQUIRE_TMUX();
    const ScratchFolder images;
    MakeDiskette(images.File("games.img"), 360, Names(3));
    SuiteRun run(images.File("games.img"));
    ASSERT_TRUE(run.tmux().started()) << run.tmux().error();
    ASSERT_TRUE(run.WaitText("Hit any key")) << run.Screen();
    run.tmux().SendText("x");
    ASSERT_TRUE(run.WaitText("DISKETTE NAME:")) << run.Screen();
    // Sent to the runner alone, as `kill` from another terminal would.
    ASSERT_GT(run.Pid(), 0);
    ASSERT_EQ(::kill(run.Pid(), SIGTERM), 0);
    ASSERT_TRUE(run.WaitDone()) << run.Screen();
    EXPECT_EQ(run.Status(), 128 + SIGTERM);
    const std::string screen = run.Screen();
    EXPECT_NE(screen.find("tvl: no label: tavello was ended by Terminated"), std::string::npos)
        << screen;
    // On a line of its own, not after tavello's field.
    const std::vector<std::string> lines = run.Lines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
        return line.starts_with("tvl: no label: tavello was ended by Terminated");
    })) << screen;
    EXPECT_EQ(screen.find("OLDDISK"), std::string::npos);
    EXPECT_TRUE(run.ModesRestored());
}

}  // namespace
}  // namespace tavello::testing

namespace tavello::testing {
namespace {

// The job of `tvl SOURCE` in a shell with job control, stopped twenty times over and continued
// with `fg`: by the key a user presses, or as a signal (tavello reads its keys raw), to tvl
// alone or to the whole job as `kill -TSTP %1` sends it. tvl and tavello stop and go on as one
// job, so after every `fg` tavello has the terminal back and a key typed lands in its field.
struct StopCase {
    const char* what;
    bool key;  // Ctrl+Z typed; else SIGTSTP, to tvl and to its job by turns
};

class SuiteStop : public ::testing::TestWithParam<StopCase> {};

TEST_P(SuiteStop, TakesTvlAndTavelloTogether) {
    REQUIRE_TMUX();
    const ScratchFolder scratch;
    MakeDiskette(scratch.File("games.img"), 360, Names(3));
    fs::create_directories(scratch.File("work"));
    const std::unique_ptr<TmuxSession> shell = ShellInPane(scratch.path(), 80, 30);
    TmuxSession& tmux = *shell;
    ASSERT_TRUE(tmux.started()) << tmux.error();
    ASSERT_TRUE(tmux.WaitForText("shell>")) << tmux.Capture();
    tmux.SendText("sh -c 'echo $$ > pid; exec " + std::string(TVL_BINARY) + " games.img -C work'");
    tmux.SendKeys({"Enter"});
    ASSERT_TRUE(tmux.WaitForText("Hit any key", 10)) << tmux.Capture();
    tmux.SendText("x");
    ASSERT_TRUE(tmux.WaitForText("DISKETTE NAME:")) << tmux.Capture();
    const pid_t tvl = std::atoi(ReadBytes(scratch.File("pid")).c_str());
    ASSERT_GT(tvl, 0);
    ASSERT_NO_FATAL_FAILURE(StopAndContinueRounds(tmux, 20, [&](int round) {
        if (GetParam().key) {
            tmux.SendKeys({"C-z"});
        } else {
            // tvl leads its job's process group.
            ASSERT_EQ(::kill(round % 2 == 0 ? tvl : -tvl, SIGTSTP), 0);
        }
    }));
    tmux.SendText("games");
    tmux.SendKeys({"Enter"});
    ASSERT_TRUE(tmux.WaitForText("IS THIS A MASTER DISK")) << tmux.Capture();
    tmux.SendText("n");
    ASSERT_TRUE(tmux.WaitForText("COMMENTS:")) << tmux.Capture();
    tmux.SendKeys({"Enter"});
    ASSERT_TRUE(tmux.WaitForText("3 FILES", 10)) << tmux.Capture();
    // The shell's `$?` after `fg` is the job's exit status.
    tmux.SendText("echo \"status $?\"");
    tmux.SendKeys({"Enter"});
    EXPECT_TRUE(tmux.WaitForText("status 0")) << tmux.Capture();
}

INSTANTIATE_TEST_SUITE_P(SuiteInTerminal, SuiteStop,
                         ::testing::Values(StopCase{"the Ctrl+Z key", true},
                                           StopCase{"SIGTSTP to tvl or to its job", false}),
                         [](const auto& test_info) {
                             return std::string(test_info.param.key ? "CtrlZ" : "Sigtstp");
                         });

}  // namespace
}  // namespace tavello::testing
