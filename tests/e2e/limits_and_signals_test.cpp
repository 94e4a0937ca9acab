// The real executable on a real folder, with piped keys or on a pseudo-terminal of the test's
// own: a file-size limit while TEMPFILE.ZQW is written, huge work files and the termination
// signals, and the other signals that end the process.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/disk_images.hpp"
#include "support/scripted_run.hpp"
#include "support/tmux_session.hpp"

namespace tavello::testing {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The bound within which a signal that ends the program must have ended it; generous for a
// machine under load, it is a limit and not a measurement.
constexpr auto kSignalBound = std::chrono::milliseconds(100);

// A file of `size` zero bytes that takes no room on the disk.
void PutZeros(const SampleFolder& folder, const std::string& name, long long size) {
    folder.Put(name, "");
    fs::resize_file(folder.File(name), static_cast<std::uintmax_t>(size));
}

// The position of `pid`'s descriptor open on `path`; -1 while it has none.
long long PositionIn(pid_t pid, const fs::path& path) {
    const fs::path fds = "/proc/" + std::to_string(pid) + "/fd";
    std::error_code error;
    for (fs::directory_iterator it(fds, error), end; !error && it != end; it.increment(error)) {
        std::error_code link_error;
        if (fs::read_symlink(it->path(), link_error) != path) continue;
        std::ifstream info("/proc/" + std::to_string(pid) + "/fdinfo/" +
                           it->path().filename().string());
        for (std::string key; info >> key;) {
            long long pos = -1;
            if (key == "pos:" && info >> pos) return pos;
        }
    }
    return -1;
}

// Waits for the child to end, at most `limit`; its wait status, or -1 (then it is killed).
int WaitForEnd(pid_t pid, std::chrono::milliseconds limit, Clock::duration* took = nullptr) {
    const auto start = Clock::now();
    for (;;) {
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            if (took) *took = Clock::now() - start;
            return status;
        }
        if (Clock::now() - start > limit) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

// The termination signals back to their default in the child: the test may itself have been
// started with some ignored, and an ignored one stays ignored in the program.
void DefaultSignals() {
    for (int signal : {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGPIPE, SIGUSR1, SIGUSR2, SIGALRM})
        ::signal(signal, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
}

// tavello in `folder` with its keys from a pipe the test holds open, output dropped.
struct PipedProgram {
    pid_t pid = -1;
    int keys = -1;

    PipedProgram(const SampleFolder& folder, const std::string& typed) {
        int fds[2];
        if (::pipe(fds) != 0) return;
        pid = ::fork();
        if (pid == 0) {
            DefaultSignals();
            ::dup2(fds[0], 0);
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 1);
            ::dup2(null, 2);
            ::close(fds[0]);
            ::close(fds[1]);
            if (::chdir(folder.path().c_str()) != 0) ::_exit(126);
            ::execl(TAVELLO_BINARY, TAVELLO_BINARY, static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(fds[0]);
        keys = fds[1];
        [[maybe_unused]] const ssize_t n = ::write(keys, typed.data(), typed.size());
    }
    ~PipedProgram() {
        if (keys >= 0) ::close(keys);
    }
};

// Runs a shell command line and gives its standard output.
ProcessResult Shell(const std::string& line) { return RunProcess({"sh", "-c", line}, 30.0); }

// The names make TEMPFILE.ZQW far larger than the limit below (1024 bytes at least).
struct LimitCase {
    const char* what;
    const char* shell_setup;
};

TEST(FileSizeLimit, AFailedWriteOfTempFileLeavesNoFileOfThatNameAndReportsDiskFull) {
    for (const LimitCase& c :
         {LimitCase{"SIGXFSZ ignored by the caller", "trap '' XFSZ; ulimit -f 2"},
          LimitCase{"SIGXFSZ in its default action", "ulimit -f 0"}}) {
        SCOPED_TRACE(c.what);
        SampleFolder folder;
        folder.Put("TEMPLIB.ZQW", TempLib(ManyNames(200)));
        folder.Put("TEMPFILE.ZQW", DosFile("OTHER.COM\r\nDISK.COM\r\n"));
        const ProcessResult result =
            Shell("cd '" + folder.path() + "' && " + c.shell_setup +
                  "; printf 'xgames\\rn\\r' | '" + TAVELLO_BINARY + "'; echo \"status $?\"");
        // Every record fails, the last one written by the close too, and the last error is
        // the one reported.
        EXPECT_NE(result.out.find("fatal error  61  occurred at line  450"), std::string::npos)
            << result.out;
        EXPECT_NE(result.out.find("status 0"), std::string::npos) << result.out;
        // Neither the earlier diskette's names, nor a part of the new ones, nor a temporary
        // file; the label record was never begun.
        EXPECT_EQ(folder.Entries(),
                  (std::vector<std::string>{"DISKLTR.ZQW", "TEMPLIB.ZQW", "TEMPSTAT.ZQW"}));
    }
}

struct HugeFileCase {
    const char* file;
    long long size;
    const char* keys;  // the keys that bring the run to the reading of the file
};

// However large a work file is, a termination signal ends the run while it is read. The time
// from the signal to the end also holds the kernel's tearing down of the process, which a loaded
// machine can stretch past the bound once; a program that does not heed the signal while it
// reads misses it on every try, so the best of three tries is held to the bound.
TEST(HugeWorkFile, ATerminationSignalEndsTheRunWithinTheBound) {
    const HugeFileCase files[] = {
        {"TEMPLIB.ZQW", 8LL << 30, "x"},
        {"TEMPSTAT.ZQW", 1LL << 30, "xgames\rn\r"},
    };
    for (const HugeFileCase& c : files) {
        for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
            SCOPED_TRACE(std::string(c.file) + " " + strsignal(signal));
            Clock::duration best = Clock::duration::max();
            for (int attempt = 0; attempt < 3 && best > kSignalBound; ++attempt) {
                SampleFolder folder;
                PutZeros(folder, c.file, c.size);
                const fs::path big = fs::canonical(folder.File(c.file));
                PipedProgram program(folder, c.keys);
                ASSERT_GT(program.pid, 0);
                // Until the program is well into the file.
                const auto deadline = Clock::now() + std::chrono::seconds(10);
                while (PositionIn(program.pid, big) < (1 << 20) && Clock::now() < deadline)
                    std::this_thread::sleep_for(std::chrono::microseconds(200));
                ASSERT_GE(PositionIn(program.pid, big), 1 << 20) << "the reading never began";
                ASSERT_EQ(::kill(program.pid, signal), 0);
                Clock::duration took{};
                const int status = WaitForEnd(program.pid, std::chrono::seconds(5), &took);
                ASSERT_NE(status, -1) << "still running 5 s after the signal";
                ASSERT_TRUE(WIFSIGNALED(status)) << status;
                EXPECT_EQ(WTERMSIG(status), signal);
                best = std::min(best, took);
            }
            EXPECT_LE(best, kSignalBound)
                << std::chrono::duration_cast<std::chrono::milliseconds>(best).count() << " ms";
        }
    }
}

// tavello on a pseudo-terminal of 80x25; everything it writes is read and kept.
class PtyProgram {
  public:
    PtyProgram(const SampleFolder& folder) {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) return;
        const char* name = ::ptsname(master_);
        if (name == nullptr) return;
        slave_ = ::open(name, O_RDWR | O_NOCTTY);
        if (slave_ < 0) return;
        winsize size = {};
        size.ws_row = 25;
        size.ws_col = 80;
        ::ioctl(master_, TIOCSWINSZ, &size);
        ::tcgetattr(slave_, &before_);
        pid_ = ::fork();
        if (pid_ == 0) {
            DefaultSignals();
            ::setsid();
            const int tty = ::open(name, O_RDWR);
            ::ioctl(tty, TIOCSCTTY, 0);
            for (int fd = 0; fd <= 2; ++fd) ::dup2(tty, fd);
            if (::chdir(folder.path().c_str()) != 0) ::_exit(126);
            ::setenv("TERM", "xterm-256color", 1);
            ::setenv("LANG", "C.UTF-8", 1);
            ::unsetenv("LC_ALL");
            ::unsetenv("LC_CTYPE");
            ::execl(TAVELLO_BINARY, TAVELLO_BINARY, static_cast<char*>(nullptr));
            ::_exit(127);
        }
        reader_ = std::thread([this] {
            char chunk[4096];
            for (;;) {
                const ssize_t n = ::read(master_, chunk, sizeof chunk);
                if (n <= 0) {
                    if (n < 0 && errno == EINTR) continue;
                    if (done_) return;
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                    continue;
                }
                const std::lock_guard lock(mutex_);
                output_.append(chunk, static_cast<std::size_t>(n));
            }
        });
    }
    ~PtyProgram() {
        if (pid_ > 0 && !ended_) WaitForEnd(pid_, std::chrono::milliseconds(0));
        done_ = true;
        if (slave_ >= 0) ::close(slave_);
        if (master_ >= 0) ::close(master_);
        if (reader_.joinable()) reader_.join();
    }

    pid_t pid() const { return pid_; }
    void Type(const std::string& keys) {
        [[maybe_unused]] const ssize_t n = ::write(master_, keys.data(), keys.size());
    }
    bool WaitOutput(const std::string& text) {
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        while (Clock::now() < deadline) {
            {
                const std::lock_guard lock(mutex_);
                if (output_.find(text) != std::string::npos) return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    int End(Clock::duration* took) {
        ended_ = true;
        return WaitForEnd(pid_, std::chrono::seconds(5), took);
    }
    // The terminal's modes are as they were before the program took it over.
    bool ModesRestored() const {
        termios after = {};
        if (::tcgetattr(slave_, &after) != 0) return false;
        return after.c_iflag == before_.c_iflag && after.c_oflag == before_.c_oflag &&
               after.c_lflag == before_.c_lflag && after.c_cflag == before_.c_cflag &&
               std::memcmp(after.c_cc, before_.c_cc, sizeof after.c_cc) == 0;
    }
    std::string Output() {
        const std::lock_guard lock(mutex_);
        return output_;
    }

  private:
    int master_ = -1;
    int slave_ = -1;
    pid_t pid_ = -1;
    termios before_ = {};
    std::thread reader_;
    std::mutex mutex_;
    std::string output_;
    std::atomic<bool> done_{false};
    bool ended_ = false;
};

TEST(HugeWorkFile, OnTheTerminalTheSignalEndsTheRunWithinTheBoundAndRestoresTheModes) {
    // The best of three tries is held to the bound, as for the piped run above.
    Clock::duration best = Clock::duration::max();
    for (int attempt = 0; attempt < 3 && best > kSignalBound; ++attempt) {
        SampleFolder folder;
        PutZeros(folder, "TEMPLIB.ZQW", 8LL << 30);
        const fs::path big = fs::canonical(folder.File("TEMPLIB.ZQW"));
        PtyProgram program(folder);
        ASSERT_GT(program.pid(), 0);
        ASSERT_TRUE(program.WaitOutput("Hit any key to continue")) << program.Output();
        program.Type("x");
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        while (PositionIn(program.pid(), big) < (1 << 20) && Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        ASSERT_GE(PositionIn(program.pid(), big), 1 << 20) << "the reading never began";
        ASSERT_EQ(::kill(program.pid(), SIGTERM), 0);
        Clock::duration took{};
        const int status = program.End(&took);
        ASSERT_NE(status, -1) << "still running 5 s after the signal";
        ASSERT_TRUE(WIFSIGNALED(status)) << status;
        EXPECT_EQ(WTERMSIG(status), SIGTERM);
        EXPECT_TRUE(program.ModesRestored());
        best = std::min(best, took);
    }
    EXPECT_LE(best, kSignalBound)
        << std::chrono::duration_cast<std::chrono::milliseconds>(best).count() << " ms";
}

// Signals the program has no use for still end it by their default action, but only after the
// terminal has been put back: its modes, the cursor shown.
TEST(OtherSignals, EndTheProgramOnTheTerminalWithTheTerminalRestored) {
    for (int signal : {SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGPIPE, SIGRTMIN + 2}) {
        SCOPED_TRACE(strsignal(signal));
        SampleFolder folder;
        PtyProgram program(folder);
        ASSERT_GT(program.pid(), 0);
        ASSERT_TRUE(program.WaitOutput("Hit any key to continue")) << program.Output();
        program.Type("x");
        ASSERT_TRUE(program.WaitOutput("DISKETTE NAME:"));
        ASSERT_EQ(::kill(program.pid(), signal), 0);
        Clock::duration took{};
        const int status = program.End(&took);
        ASSERT_NE(status, -1);
        ASSERT_TRUE(WIFSIGNALED(status)) << status;
        EXPECT_EQ(WTERMSIG(status), signal);
        EXPECT_TRUE(program.ModesRestored());
        EXPECT_TRUE(program.WaitOutput("\x1b[?25h")) << "the cursor is shown again";
        // TEMPFILE.ZQW was written whole before the name screen; nothing else is left.
        EXPECT_EQ(folder.Entries(), (std::vector<std::string>{"DISKLTR.ZQW", "TEMPFILE.ZQW",
                                                              "TEMPLIB.ZQW", "TEMPSTAT.ZQW"}));
    }
}

}  // namespace
}  // namespace tavello::testing
