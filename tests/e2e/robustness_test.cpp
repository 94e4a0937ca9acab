// The executable where users and their surroundings are hostile: closed standard descriptors,
// an output that cannot be written, a terminal nobody reads, huge pastes, a terminal type that
// cannot place the cursor and a terminal far too small. The program runs on a pty of the
// test's own (or in tmux, or piped), in a scratch folder holding the sample work files.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "support/disk_images.hpp"
#include "support/tmux_session.hpp"

namespace tavello::testing {
namespace {

namespace fs = std::filesystem;
using SteadyTime = std::chrono::steady_clock;

double Since(SteadyTime::time_point start) {
    return std::chrono::duration<double>(SteadyTime::now() - start).count();
}

// A shell command run in `folder`, its standard error joined to its output and its exit status
// printed last as "status N".
ProcessResult Shell(const SampleFolder& folder, const std::string& command, double seconds = 30.0) {
    return RunProcess(
        {"sh", "-c", "cd '" + folder.path() + "' && " + command + "; echo \"status $?\""}, seconds);
}

// tavello on a pty of the test's own, as the controlling terminal of a session of its own.
// The test holds the pty's other side: it types, reads what the program shows, stops the
// output as a stalled connection would, and looks at the terminal's modes.
class PtyRun {
  public:
    PtyRun(const SampleFolder& folder, const std::string& term, int cols = 80, int rows = 25) {
        winsize size = {};
        size.ws_col = static_cast<unsigned short>(cols);
        size.ws_row = static_cast<unsigned short>(rows);
        if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) return;
        tcgetattr(slave_, &before_);
        pid_ = fork();
        if (pid_ == 0) {
            setsid();
            ioctl(slave_, TIOCSCTTY, 0);
            for (int fd = 0; fd <= 2; ++fd) dup2(slave_, fd);
            close(master_);
            close(slave_);
            if (chdir(folder.path().c_str()) != 0) _exit(126);
            setenv("TERM", term.c_str(), 1);
            setenv("LANG", "C.UTF-8", 1);
            unsetenv("LC_ALL");
            unsetenv("LC_CTYPE");
            execl(TAVELLO_BINARY, TAVELLO_BINARY, static_cast<char*>(nullptr));
            _exit(127);
        }
        fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    }
    ~PtyRun() {
        if (pid_ > 0 && !ended_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (slave_ >= 0) tcflow(slave_, TCOON);
        if (master_ >= 0) close(master_);
        if (slave_ >= 0) close(slave_);
    }
    PtyRun(const PtyRun&) = delete;
    PtyRun& operator=(const PtyRun&) = delete;

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    const std::string& shown() const { return shown_; }

    // Types `keys`, reading the screen meanwhile so that the program never waits for it.
    bool Type(const std::string& keys, double seconds = 60.0) {
        const auto start = SteadyTime::now();
        std::size_t sent = 0;
        while (sent < keys.size()) {
            if (Since(start) > seconds) return false;
            pollfd fd = {master_, POLLIN | POLLOUT, 0};
            poll(&fd, 1, 50);
            Drain();
            if (fd.revents & POLLOUT) {
                const ssize_t n = write(master_, keys.data() + sent,
                                        std::min<std::size_t>(4096, keys.size() - sent));
                if (n > 0) sent += static_cast<std::size_t>(n);
            }
        }
        return true;
    }

    // Reads the screen until `text` shows.
    bool WaitShown(const std::string& text, double seconds = 10.0) {
        const auto start = SteadyTime::now();
        while (shown_.find(text) == std::string::npos) {
            if (Since(start) > seconds) return false;
            pollfd fd = {master_, POLLIN, 0};
            poll(&fd, 1, 20);
            Drain();
        }
        return true;
    }

    // Waits for the program's end (reading the screen meanwhile); its wait status, or -1.
    int WaitEnd(double seconds) {
        const auto start = SteadyTime::now();
        for (;;) {
            int status = 0;
            const pid_t done = waitpid(pid_, &status, WNOHANG);
            if (done == pid_) {
                ended_ = true;
                if (!output_stopped_) Drain();  // what it wrote last
                return status;
            }
            if (Since(start) > seconds) return -1;
            if (!output_stopped_) Drain();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    // The terminal takes no more output: the program's writes do not drain.
    void StopOutput() {
        tcflow(slave_, TCOOFF);
        output_stopped_ = true;
    }

    // Whether the terminal's modes are those it had before the program.
    bool ModesRestored() const {
        termios now = {};
        if (tcgetattr(slave_, &now) != 0) return false;
        return now.c_lflag == before_.c_lflag && now.c_iflag == before_.c_iflag &&
               now.c_oflag == before_.c_oflag;
    }

  private:
    void Drain() {
        char chunk[65536];
        for (;;) {
            const ssize_t n = read(master_, chunk, sizeof chunk);
            if (n <= 0) return;
            shown_.append(chunk, static_cast<std::size_t>(n));
        }
    }

    int master_ = -1;
    int slave_ = -1;
    pid_t pid_ = -1;
    bool ended_ = false;
    bool output_stopped_ = false;
    termios before_ = {};
    std::string shown_;
};

// A closed standard input is no terminal and no keys: the program says so and fails, instead
// of reading its own signal pipe for ever.
TEST(ClosedDescriptors, ClosedStandardInputIsAnInputWithNoKeys) {
    SampleFolder folder;
    const ProcessResult result = Shell(folder, "'" + std::string(TAVELLO_BINARY) + "' <&- 2>&1");
    EXPECT_NE(result.out.find("tavello: keyboard input ended"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("status 1"), std::string::npos) << result.out;
}

// Output that cannot be written is a failure the user hears of, as with any Unix tool.
TEST(OutputFailures, UnwritableOutputIsReportedWithStatusOne) {
    struct Case {
        const char* what;
        std::string command;  // after the program's path
        const char* message;
    };
    const std::vector<Case> cases = {
        {"help to a full disk", " --help >/dev/full",
         "tavello: cannot write the help text to standard output: No space left on device"},
        {"version to a closed output", " --version >&-",
         "tavello: cannot write the version to standard output: Bad file descriptor"},
        {"the last screen to a full disk", " >/dev/full",
         "tavello: cannot write the last screen to standard output: No space left on device"},
        {"the last screen to a closed output", " >&-",
         "tavello: cannot write the last screen to standard output: Bad file descriptor"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SampleFolder folder;
        // Standard error to a file of its own, shown after the run; the run's status last.
        const ProcessResult result =
            Shell(folder, "printf 'xgames\\rn\\r\\r' | '" + std::string(TAVELLO_BINARY) + "'" +
                              c.command + " 2>err; s=$?; cat err; (exit $s)");
        EXPECT_NE(result.out.find(c.message), std::string::npos) << result.out;
        EXPECT_NE(result.out.find("status 1"), std::string::npos) << result.out;
    }
    // The run itself was done: the label record is written whatever became of the screen.
    SampleFolder folder;
    Shell(folder, "printf 'xgames\\rn\\r\\r' | '" + std::string(TAVELLO_BINARY) + "' >/dev/full");
    EXPECT_EQ(folder.Read("NAMEDISK.ZQW").substr(0, 21), "\"GAMES              \"");
}

// The program, held in a write its stopped terminal never drains, does not end by itself;
// `signal` then ends it within 100 ms, by that signal, with the terminal's modes put back.
void ExpectHeldUntilSignalled(PtyRun& run, int signal, const char* ended_early) {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_EQ(run.WaitEnd(0), -1) << ended_early;
    const auto start = SteadyTime::now();
    ASSERT_EQ(kill(run.pid(), signal), 0);
    const int status = run.WaitEnd(5.0);
    const double seconds = Since(start);
    ASSERT_NE(status, -1) << "still running 5 s after SIG" << sigabbrev_np(signal);
    EXPECT_LT(seconds, 0.100);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
    EXPECT_TRUE(run.ModesRestored());
}

// Nobody reads the terminal: the program is held in its write. A termination signal still
// ends it within 100 ms (a generous limit: it gives the terminal 30 ms), with the terminal's
// modes put back.
TEST(StalledTerminal, TerminationSignalEndsTheRunWithin100ms) {
    SampleFolder folder;
    PtyRun run(folder, "xterm-256color");
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(run.WaitShown("Hit any key to continue")) << run.shown();
    run.StopOutput();
    ASSERT_TRUE(run.Type("x"));  // the name screen is drawn into a terminal that takes nothing
    ASSERT_NO_FATAL_FAILURE(ExpectHeldUntilSignalled(run, SIGTERM, "ended before the signal"));
    // The work file written before the stall is whole.
    const std::string tempfile = folder.Read("TEMPFILE.ZQW");
    EXPECT_EQ(tempfile.size() % 128, 0u);
    EXPECT_NE(tempfile.find('\x1A'), std::string::npos);
}

// The program has ended normally, but its last screen does not drain: a termination signal
// ends the wait within 100 ms and the program ends by it.
TEST(StalledTerminal, TerminationSignalEndsTheLastWriteWithin100ms) {
    SampleFolder folder;
    PtyRun run(folder, "xterm-256color");
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(run.WaitShown("Hit any key to continue")) << run.shown();
    ASSERT_TRUE(run.Type("xgames\r"));
    ASSERT_TRUE(run.WaitShown("IS THIS A MASTER DISK")) << run.shown();
    ASSERT_TRUE(run.Type("n"));
    ASSERT_TRUE(run.WaitShown("COMMENTS:")) << run.shown();
    run.StopOutput();
    ASSERT_TRUE(run.Type("\r"));  // the end: the label record, then the last screen
    ASSERT_NO_FATAL_FAILURE(ExpectHeldUntilSignalled(run, SIGHUP, "ended with its output stopped"));
    EXPECT_EQ(folder.Read("NAMEDISK.ZQW").substr(0, 21), "\"GAMES              \"");
}

// A paste of 4 MiB into the name field of the real terminal: the field takes its first 17
// characters and the run goes on. (The time it takes is the paste benchmark's; here only the
// harness's bound on any wait applies.)
TEST(Pastes, ALargePasteIntoTheTerminalNameField) {
    SampleFolder folder;
    PtyRun run(folder, "xterm-256color");
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(run.WaitShown("Hit any key to continue")) << run.shown();
    ASSERT_TRUE(run.Type("x"));
    ASSERT_TRUE(run.WaitShown("DISKETTE NAME:"));
    std::string paste = "games";
    paste += std::string(4 << 20, 'z');
    ASSERT_TRUE(run.Type(paste + "\r"));
    ASSERT_TRUE(run.WaitShown("IS THIS A MASTER DISK", 60.0));
    ASSERT_TRUE(run.Type("n\r"));
    const int status = run.WaitEnd(60.0);
    ASSERT_NE(status, -1);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(folder.Read("NAMEDISK.ZQW").substr(0, 21), "\"GAMESZZZZZZZZZZZZ  \"");
    EXPECT_TRUE(run.ModesRestored());
}

// Piped, a sequence introducer followed by 16 MiB of digits is no key: it is dropped whole and
// the keys after it are read.
TEST(Pastes, AnEndlessSequenceFromAPipeIsDroppedWhole) {
    SampleFolder folder;
    const ProcessResult result =
        Shell(folder,
              "{ printf 'x\\033['; head -c 16777216 /dev/zero | tr '\\0' 1; "
              "printf '~games\\rn\\r\\r'; } | '" +
                  std::string(TAVELLO_BINARY) + "' 2>&1",
              30.0);
    EXPECT_NE(result.out.find("status 0"), std::string::npos) << result.out.substr(0, 2000);
    EXPECT_EQ(folder.Read("NAMEDISK.ZQW").substr(0, 21), "\"GAMES              \"");
}

// A terminal type that cannot place the cursor is refused in one line, the terminal untouched;
// an unknown type still gets the common ANSI sequences.
TEST(TerminalTypes, DumbIsRefusedUnknownRuns) {
    const struct {
        const char* term;
        const char* shown;
    } refused[] = {
        {"dumb",
         "tavello: TERM=dumb: the terminal type cannot place the cursor, which a full-screen "
         "program needs\r\n"},
        {"vt52",
         "tavello: TERM=vt52: the terminal type does not take the ANSI sequences (ESC [ ...) the "
         "screen is drawn with\r\n"},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.term);
        SampleFolder folder;
        PtyRun run(folder, r.term);
        ASSERT_TRUE(run.started());
        const int status = run.WaitEnd(10.0);
        ASSERT_NE(status, -1);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
        EXPECT_EQ(run.shown(), r.shown);
        EXPECT_TRUE(run.ModesRestored());
    }
    {
        SampleFolder folder;
        PtyRun run(folder, "no-such-terminal-type");
        ASSERT_TRUE(run.started());
        EXPECT_TRUE(run.WaitShown("Hit any key to continue")) << run.shown();
        EXPECT_NE(run.shown().find("\x1b[23;"), std::string::npos) << "cursor addressing";
    }
}

// Down to 20x5 the notice asking for a larger terminal is whole and readable.
TEST(SmallTerminal, TheNoticeIsReadableAt20x5) {
    if (!TmuxInstalled()) GTEST_SKIP() << "tmux is not installed";
    SampleFolder folder;
    TmuxSession tmux(20, 5,
                     "cd '" + folder.path() + "' && env TERM=xterm-256color LANG=C.UTF-8 '" +
                         TAVELLO_BINARY + "'; exec sleep 60");
    ASSERT_TRUE(tmux.started()) << tmux.error();
    ASSERT_TRUE(tmux.WaitForText("(now 20x5).")) << tmux.Capture();
    const std::vector<std::string> lines = tmux.Lines();
    ASSERT_GE(lines.size(), 4u) << tmux.Capture();
    EXPECT_EQ(lines[0], "Please enlarge the");
    EXPECT_EQ(lines[1], "terminal");
    EXPECT_EQ(lines[2], "to at least 80x25");
    EXPECT_EQ(lines[3], "(now 20x5).");
    ASSERT_TRUE(tmux.Resize(80, 25));
    EXPECT_TRUE(tmux.WaitForText("Hit any key to continue")) << tmux.Capture();
}

}  // namespace
}  // namespace tavello::testing
