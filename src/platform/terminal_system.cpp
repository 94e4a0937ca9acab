#include "platform/terminal_system.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/signals.hpp"

namespace platform {

namespace {

// At most this much input is read at a time, so that signals are looked at again soon while
// a long paste comes in.
constexpr int kReadsAtATime = 64;

class PosixSystem final : public TerminalSystem {
  public:
    PosixSystem(int in_fd, int out_fd) : in_fd_(in_fd), out_fd_(out_fd), write_fd_(out_fd) {}
    ~PosixSystem() override {
        if (write_fd_ != out_fd_) close(write_fd_);
    }
    PosixSystem(const PosixSystem&) = delete;
    PosixSystem& operator=(const PosixSystem&) = delete;

    bool Attach(std::string_view crash_restore, std::string& error) override {
        if (tcgetattr(in_fd_, &saved_) != 0) {
            error = std::string("cannot read the terminal modes: ") + std::strerror(errno);
            return false;
        }
        OpenOutput();
        DiscardPendingSignals();
        InstallSignalHandlers(SignalSet::kTerminal);
        ArmCrashRestore(write_fd_, saved_, crash_restore);
        return true;
    }

    void Detach() override {
        DisarmCrashRestore();
        RemoveSignalHandlers(SignalSet::kTerminal);
    }

    void SetRawModes() override {
        termios raw = saved_;
        raw.c_iflag &=
            ~static_cast<tcflag_t>(BRKINT | ICRNL | INLCR | IGNCR | ISTRIP | IXON | PARMRK);
        raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
        raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
        raw.c_cflag |= CS8;
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        tcsetattr(in_fd_, TCSANOW, &raw);
    }

    void SetSavedModes() override { tcsetattr(in_fd_, TCSANOW, &saved_); }

    TerminalSize Size() override {
        winsize ws = {};
        if (ioctl(out_fd_, TIOCGWINSZ, &ws) != 0) return {};
        return {ws.ws_row, ws.ws_col};
    }

    Wake WaitFor(Await what, int timeout_ms) override {
        pollfd fds[2] = {{SignalPipeFd(), POLLIN, 0}, {-1, 0, 0}};
        nfds_t count = 1;
        if (what != Await::kSignals) {
            fds[1] =
                what == Await::kInput ? pollfd{in_fd_, POLLIN, 0} : pollfd{write_fd_, POLLOUT, 0};
            count = 2;
        }
        const int ready = poll(fds, count, timeout_ms);
        if (ready < 0) return errno == EINTR ? Wake::kSignal : Wake::kTimeout;
        if (ready == 0) return Wake::kTimeout;
        if (fds[0].revents != 0) return Wake::kSignal;
        return Wake::kReady;
    }

    Read ReadInput(std::string& buffer) override {
        bool any = false;
        for (int reads = 0; reads < kReadsAtATime; ++reads) {
            pollfd in = {in_fd_, POLLIN, 0};
            const int ready = poll(&in, 1, 0);
            if (ready < 0 && errno == EINTR) continue;
            if (ready <= 0) break;
            char chunk[1024];
            const ssize_t n = read(in_fd_, chunk, sizeof chunk);
            if (n > 0) {
                buffer.append(chunk, static_cast<std::size_t>(n));
                any = true;
                if (static_cast<std::size_t>(n) < sizeof chunk) break;
                continue;
            }
            if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) break;
            // The end of the input or a read error: the terminal has gone. What came before
            // is given first.
            return any ? Read::kBytes : Read::kGone;
        }
        return any ? Read::kBytes : Read::kNothing;
    }

    long WriteOutput(std::string_view bytes) override {
        const ssize_t n = write(write_fd_, bytes.data(), bytes.size());
        if (n >= 0) return n;
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return 0;
        return -1;
    }

    int TakeSignal() override { return TakePendingSignal(); }
    void StopLikeSigtstp() override { platform::StopLikeSigtstp(); }
    void StopJob() override { platform::StopJobLikeSigtstp(); }
    void EndBySignal(int signal) override { RaiseWithDefaultAction(signal); }

  private:
    // The screen is written through a description of the terminal's own that does not block,
    // so that a terminal nobody reads (a stalled connection) never holds the program in a
    // write where a signal could not reach it. The descriptor it was given is shared with the
    // shell and stays as it is; when no such description can be had, that one is used.
    void OpenOutput() {
        if (write_fd_ != out_fd_) return;
        const char* name = ttyname(out_fd_);
        if (name == nullptr) return;
        const int fd = open(name, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) return;
        struct stat mine = {};
        struct stat given = {};
        if (fstat(fd, &mine) != 0 || fstat(out_fd_, &given) != 0 || mine.st_rdev != given.st_rdev) {
            close(fd);
            return;
        }
        write_fd_ = fd;
    }

    int in_fd_;
    int out_fd_;
    int write_fd_;
    termios saved_ = {};
};

}  // namespace

std::unique_ptr<TerminalSystem> PosixTerminalSystem(int in_fd, int out_fd) {
    return std::make_unique<PosixSystem>(in_fd, out_fd);
}

}  // namespace platform
