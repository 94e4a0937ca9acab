#include "platform/terminal.hpp"

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "console/key_decoder.hpp"
#include "console/screen_writer.hpp"
#include "platform/signals.hpp"
#include "platform/steady_clock.hpp"
#include "platform/terminfo.hpp"
#include "platform/write_all.hpp"

namespace tavello {

namespace {

// The rest of an escape sequence follows its ESC within a few milliseconds; an ESC with
// nothing after it for this long is the Esc key.
constexpr int kEscWaitMs = 25;

// Autowrap off while the program runs: a terminal without the pending-wrap rule would
// otherwise scroll the whole screen when the bottom right cell is written.
constexpr std::string_view kEnterModes = "\x1b[?7l";
constexpr std::string_view kLeaveModes = "\x1b[?7h";
// Written by the crash handler: colours reset, autowrap back, cursor shown, below the screen.
constexpr std::string_view kCrashRestore = "\x1b[0m\x1b[?7h\x1b[?25h\x1b[25;1H\r\n";

struct Size {
    int rows = 0;
    int cols = 0;
};

Size TerminalSize(int fd) {
    winsize ws = {};
    if (ioctl(fd, TIOCGWINSZ, &ws) != 0) return {};
    return {ws.ws_row, ws.ws_col};
}

// A terminal that does not tell its size is taken at its word of being a terminal: the PC
// screen is shown on it.
bool LargeEnough(Size size) {
    if (size.rows == 0 && size.cols == 0) return true;
    return size.rows >= Screen::kRows && size.cols >= Screen::kColumns;
}

std::string NoticeBytes(Size size) {
    std::string out = "\x1b[0m\x1b[?25l\x1b[H\x1b[2J";
    out += "Please enlarge the terminal";
    out += "\x1b[2;1H";
    out += "to at least 80x25 (now " + std::to_string(size.cols) + "x" + std::to_string(size.rows) +
           ").";
    return out;
}

class RealTerminal;

class TerminalKeyboard final : public Keyboard {
  public:
    explicit TerminalKeyboard(RealTerminal& terminal) : terminal_(terminal) {}
    KeyRead ReadKey() override;
    KeyDecoder& decoder() { return decoder_; }

  private:
    KeyDecoder::Result DecodeWaiting();

    RealTerminal& terminal_;
    KeyDecoder decoder_;
    std::string pending_;
};

class RealTerminal final : public Terminal {
  public:
    enum class Wake { kInput, kSignal, kTimeout };

    RealTerminal(const Screen& screen, int in_fd, int out_fd, const termios& saved,
                 const TerminalTraits& traits, bool utf8)
        : screen_(screen),
          in_fd_(in_fd),
          out_fd_(out_fd),
          saved_(saved),
          color_(traits.colors >= 8),
          writer_(DepthForColors(traits.colors), utf8),
          keyboard_(*this),
          speaker_(clock_, [this] { Bell(); }) {
        for (const auto& [bytes, key] : traits.keys) keyboard_.decoder().AddSequence(bytes, key);
    }
    ~RealTerminal() override { Close(); }

    bool ColorDisplay() const override { return color_; }
    Keyboard& keyboard() override { return keyboard_; }
    Speaker& speaker() override { return speaker_; }

    void Present() override {
        if (!open_ || too_small_) return;
        Write(writer_.Frame(screen_));
    }

    void Close() override {
        if (!open_) return;
        open_ = false;
        GiveBack();
        DisarmCrashRestore();
        RemoveSignalHandlers(SignalSet::kTerminal);
    }

    // Takes the terminal over and shows the screen; waits first while the terminal is too
    // small. Throws TerminationRequested (the terminal put back) when asked to end meanwhile.
    void Start() {
        DiscardPendingSignals();
        InstallSignalHandlers(SignalSet::kTerminal);
        ArmCrashRestore(out_fd_, saved_, kCrashRestore);
        open_ = true;
        EnterRaw();
        WaitUntilLargeEnough();
        std::string out(kEnterModes);
        out += writer_.Redraw(screen_);
        Write(out);
    }

    // Deals with every signal that has arrived: a termination signal throws; a stop, a
    // continue or a new size redraws the whole screen.
    void HandleSignals() {
        bool redraw = false;
        while (const int signal = TakePendingSignal()) {
            if (IsTerminationSignal(signal)) throw TerminationRequested{signal};
            if (signal == SIGTSTP) Suspend();
            if (signal == SIGCONT) EnterRaw();  // whoever stopped us may have changed the modes
            redraw = true;
        }
        if (!redraw) return;
        WaitUntilLargeEnough();
        std::string out(kEnterModes);
        out += writer_.Redraw(screen_);
        Write(out);
    }

    // Appends the bytes already waiting, without blocking; false when there were none.
    // Throws TerminationRequested{SIGHUP} when the terminal has gone away.
    bool ReadAvailable(std::string& pending) {
        bool any = false;
        for (;;) {
            pollfd in = {in_fd_, POLLIN, 0};
            const int ready = poll(&in, 1, 0);
            if (ready < 0 && errno == EINTR) continue;
            if (ready <= 0) return any;
            char chunk[1024];
            const ssize_t n = read(in_fd_, chunk, sizeof chunk);
            if (n > 0) {
                pending.append(chunk, static_cast<std::size_t>(n));
                any = true;
                if (static_cast<std::size_t>(n) < sizeof chunk) return true;
                continue;
            }
            if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) return any;
            throw TerminationRequested{SIGHUP};
        }
    }

    // Blocks until input or a signal arrives, or `timeout_ms` passes (-1: no limit).
    Wake Wait(int timeout_ms) {
        pollfd fds[2] = {{in_fd_, POLLIN, 0}, {SignalPipeFd(), POLLIN, 0}};
        const int ready = poll(fds, 2, timeout_ms);
        if (ready < 0) return Wake::kSignal;  // EINTR: the handler has written to the pipe
        if (ready == 0) return Wake::kTimeout;
        if (fds[1].revents != 0) return Wake::kSignal;
        return Wake::kInput;
    }

  private:
    void Write(std::string_view bytes) {
        if (!bytes.empty()) WriteAll(out_fd_, bytes);
    }

    void Bell() {
        if (!open_) return;
        std::string out = too_small_ ? std::string() : writer_.Frame(screen_);
        out += '\x07';
        Write(out);
    }

    // Keys come byte by byte as typed, Ctrl+C and Ctrl+Z among them, with no echo. The
    // change applies at once: input typed ahead stays waiting.
    void EnterRaw() {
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

    // The last screen shown, colours reset, the cursor shown where the PC cursor stands, and
    // the terminal's own modes back.
    void GiveBack() {
        std::string out;
        if (!too_small_) out += writer_.Frame(screen_);
        out += writer_.Leave(screen_);
        out += kLeaveModes;
        Write(out);
        tcsetattr(in_fd_, TCSANOW, &saved_);
    }

    // SIGTSTP: the terminal as the shell expects it, then stopped; on continuing, raw again
    // (the caller redraws).
    void Suspend() {
        GiveBack();
        StopLikeSigtstp();
        EnterRaw();
        writer_.Forget();
    }

    // While the terminal is smaller than the PC screen, a notice asks for more room; only
    // signals are waited for (typed keys stay waiting for later).
    void WaitUntilLargeEnough() {
        for (Size size = TerminalSize(out_fd_); !LargeEnough(size); size = TerminalSize(out_fd_)) {
            too_small_ = true;
            writer_.Forget();
            Write(NoticeBytes(size));
            bool changed = false;
            while (!changed) {
                pollfd sig = {SignalPipeFd(), POLLIN, 0};
                if (poll(&sig, 1, -1) < 0 && errno != EINTR) break;
                while (const int signal = TakePendingSignal()) {
                    if (IsTerminationSignal(signal)) throw TerminationRequested{signal};
                    if (signal == SIGTSTP) Suspend();
                    if (signal == SIGCONT) EnterRaw();
                    changed = true;
                }
            }
        }
        too_small_ = false;
    }

    const Screen& screen_;
    int in_fd_;
    int out_fd_;
    termios saved_;
    bool color_;
    ScreenWriter writer_;
    TerminalKeyboard keyboard_;
    SteadyClock clock_;
    TimedSpeaker speaker_;
    bool open_ = false;
    bool too_small_ = false;
};

KeyRead TerminalKeyboard::ReadKey() {
    bool waited = false;
    for (;;) {
        terminal_.HandleSignals();
        terminal_.ReadAvailable(pending_);
        while (!pending_.empty()) {
            const KeyDecoder::Result result = DecodeWaiting();
            pending_.erase(0, result.consumed);
            if (result.kind == KeyDecoder::Result::Kind::kKey) return result.key;
        }
        // Input arrived but made no key (an ignored sequence), or a signal was dealt with:
        // the program's loop asks again.
        if (waited) return KeyRead::None();
        terminal_.Present();
        terminal_.Wait(-1);
        waited = true;
    }
}

KeyDecoder::Result TerminalKeyboard::DecodeWaiting() {
    using Clock = std::chrono::steady_clock;
    KeyDecoder::Result result = decoder_.Decode(pending_, false);
    auto deadline = Clock::now() + std::chrono::milliseconds(kEscWaitMs);
    while (result.kind == KeyDecoder::Result::Kind::kNeedMore) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        const auto wake =
            left > 0 ? terminal_.Wait(static_cast<int>(left)) : RealTerminal::Wake::kTimeout;
        if (wake == RealTerminal::Wake::kInput && terminal_.ReadAvailable(pending_)) {
            result = decoder_.Decode(pending_, false);
            deadline = Clock::now() + std::chrono::milliseconds(kEscWaitMs);
        } else if (wake == RealTerminal::Wake::kSignal) {
            terminal_.HandleSignals();
        } else if (wake == RealTerminal::Wake::kTimeout) {
            result = decoder_.Decode(pending_, true);
        }
    }
    return result;
}

}  // namespace

std::unique_ptr<Terminal> Terminal::Open(const Screen& screen, int in_fd, int out_fd,
                                         std::string& error) {
    if (!isatty(in_fd)) {
        error = "the keyboard input is not a terminal";
        return nullptr;
    }
    if (!isatty(out_fd)) {
        error = "the screen output is not a terminal";
        return nullptr;
    }
    termios saved = {};
    if (tcgetattr(in_fd, &saved) != 0) {
        error = std::string("cannot read the terminal modes: ") + std::strerror(errno);
        return nullptr;
    }
    const TerminalTraits traits = ReadTerminalTraits(std::getenv("TERM"), out_fd);
    const bool utf8 =
        LocaleIsUtf8(std::getenv("LC_ALL"), std::getenv("LC_CTYPE"), std::getenv("LANG"));
    auto terminal = std::make_unique<RealTerminal>(screen, in_fd, out_fd, saved, traits, utf8);
    try {
        terminal->Start();
    } catch (const TerminationRequested& request) {
        // Asked to end while waiting for a larger terminal: the program has done nothing yet,
        // so the terminal is put back and the signal takes its course at once.
        terminal.reset();
        RaiseWithDefaultAction(request.signal);
        error = "ended by signal " + std::to_string(request.signal);
        return nullptr;
    }
    return terminal;
}

}  // namespace tavello
