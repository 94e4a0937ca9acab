#include "platform/terminal.hpp"

#include <cmath>
#include <csignal>
#include <cstdlib>
#include <deque>
#include <string_view>
#include <vector>

#include "console/key_decoder.hpp"
#include "console/screen_writer.hpp"
#include "platform/signals.hpp"
#include "platform/steady_clock.hpp"
#include "platform/write_all.hpp"

namespace platform {

namespace {

using Await = TerminalSystem::Await;
using Wake = TerminalSystem::Wake;

// Once the program is to end by a signal, a terminal that takes no output is given this long
// for the last screen and the restore sequences; its modes are put back in any case.
constexpr double kGiveUpSeconds = 0.03;

// Autowrap off while the program runs: a terminal without the pending-wrap rule would
// otherwise scroll the whole screen when the bottom right cell is written.
constexpr std::string_view kEnterModes = "\x1b[?7l";
constexpr std::string_view kLeaveModes = "\x1b[?7h";
// Written by the crash handler: colours reset, autowrap back, cursor shown, below the screen.
constexpr std::string_view kCrashRestore = "\x1b[0m\x1b[?7h\x1b[?25h\x1b[25;1H\r\n";
// Cancels an escape sequence that was cut off half written.
constexpr char kCancel = '\x18';

// A terminal that does not tell its size is taken at its word of being a terminal: the PC
// screen is shown on it.
bool LargeEnough(TerminalSize size) {
    if (size.rows == 0 && size.cols == 0) return true;
    return size.rows >= console::Screen::kRows && size.cols >= console::Screen::kColumns;
}

// `text` in lines of at most `width` characters, broken at blanks (a longer word is cut).
void Wrap(std::string_view text, std::size_t width, std::vector<std::string>& lines) {
    std::string line;
    auto flush = [&] {
        if (!line.empty()) lines.push_back(line);
        line.clear();
    };
    while (!text.empty()) {
        const std::size_t blank = text.find(' ');
        std::string_view word = text.substr(0, blank);
        text = blank == std::string_view::npos ? std::string_view() : text.substr(blank + 1);
        while (word.size() > width) {
            flush();
            lines.emplace_back(word.substr(0, width));
            word.remove_prefix(width);
        }
        if (word.empty()) continue;
        if (!line.empty() && line.size() + 1 + word.size() > width) flush();
        if (!line.empty()) line += ' ';
        line += word;
    }
    flush();
}

// The notice that asks for a larger terminal, laid out to fit the terminal it is shown on, each
// line placed by itself so that nothing wraps or scrolls.
std::string NoticeBytes(TerminalSize size) {
    const std::string now =
        "(now " + std::to_string(size.cols) + "x" + std::to_string(size.rows) + ").";
    const auto width = static_cast<std::size_t>(size.cols > 0 ? size.cols : 1);
    const auto rows = static_cast<std::size_t>(size.rows > 0 ? size.rows : 1);
    std::vector<std::string> lines;
    Wrap("Please enlarge the terminal", width, lines);
    Wrap("to at least 80x25 " + now, width, lines);
    if (lines.size() > rows) {
        lines.clear();
        Wrap("Enlarge to 80x25", width, lines);
    }
    if (lines.size() > rows) lines.assign(1, std::string("80x25").substr(0, width));
    std::string out = "\x1b[0m\x1b[?25l\x1b[H\x1b[2J";
    for (std::size_t i = 0; i < lines.size() && i < rows; ++i) {
        out += "\x1b[" + std::to_string(i + 1) + ";1H";
        out += lines[i];
    }
    return out;
}

class SystemTerminal;

class TerminalKeyboard final : public console::Keyboard {
  public:
    explicit TerminalKeyboard(SystemTerminal& terminal) : terminal_(terminal) {}
    console::KeyRead ReadKey() override;
    console::KeyDecoder& decoder() { return decoder_; }
    // Reads the bytes waiting and keeps them for later, but for a Ctrl+Z among them, which it
    // takes out: whether there was one. For a wait in which no key is read.
    bool TakeSuspendKey();

  private:
    console::KeyDecoder::Result DecodeWaiting();

    SystemTerminal& terminal_;
    console::KeyDecoder decoder_{console::KeySource::kTerminal};
    console::PendingBytes pending_;
};

class SystemTerminal final : public Terminal {
  public:
    SystemTerminal(const console::Screen& screen, TerminalSystem& system, console::Clock& clock,
                   const TerminalTraits& traits, bool utf8)
        : screen_(screen),
          system_(system),
          clock_(clock),
          color_(traits.colors >= 8),
          writer_(console::DepthForColors(traits.colors), utf8),
          keyboard_(*this),
          speaker_(clock, [this] { Bell(); }) {
        for (const auto& [bytes, key] : traits.keys) keyboard_.decoder().AddSequence(bytes, key);
    }
    ~SystemTerminal() override {
        // Once closing, no write throws; a failure to allocate must not escape a destructor.
        try {
            Close();
        } catch (...) {
        }
    }
    SystemTerminal(const SystemTerminal&) = delete;
    SystemTerminal& operator=(const SystemTerminal&) = delete;

    // For Open: the real system and clock, which live as long as the terminal.
    void Own(std::unique_ptr<TerminalSystem> system, std::unique_ptr<console::Clock> clock) {
        owned_system_ = std::move(system);
        owned_clock_ = std::move(clock);
    }

    bool ColorDisplay() const override { return color_; }
    console::Keyboard& keyboard() override { return keyboard_; }
    console::Speaker& speaker() override { return speaker_; }
    console::Clock& clock() { return clock_; }

    void Present() override {
        if (!open_ || too_small_) return;
        Write(writer_.Frame(screen_));
    }

    void Close() override {
        if (!open_) return;
        ending_ = true;
        // Ending by a signal, a terminal that takes no output is given a short while only.
        if (terminating_) give_up_at_ = clock_.Now() + kGiveUpSeconds;
        GiveBack();
        open_ = false;
        system_.Detach();
        if (late_signal_ != 0) system_.EndBySignal(late_signal_);
    }

    // Takes the terminal over and shows the screen; waits first while the terminal is too
    // small. Throws TerminationRequested when asked to end meanwhile.
    bool Start(std::string& error) {
        if (!system_.Attach(kCrashRestore, error)) return false;
        open_ = true;
        system_.SetRawModes();
        WaitUntilLargeEnough();
        RedrawAll();
        return true;
    }

    // The whole screen again, as the terminal is taken to show nothing known.
    void RedrawAll() {
        std::string out(kEnterModes);
        out += writer_.Redraw(screen_);
        Write(out);
    }

    // What a signal asks of the terminal, wherever the program waits: a termination signal
    // throws, a stop suspends, and a continue takes the modes back, since whoever stopped the
    // program may have changed them.
    void Act(int signal) {
        if (IsTerminationSignal(signal)) Terminate(signal);
        if (signal == SIGTSTP) Suspend();
        if (signal == SIGCONT) system_.SetRawModes();
    }

    // Deals with every signal that has arrived: a termination signal throws; a stop, a
    // continue or a new size redraws the whole screen, and so does `redraw`.
    void HandleSignals(bool redraw = false) {
        while (const int signal = NextSignal()) {
            Act(signal);
            redraw = true;
        }
        if (!redraw) return;
        WaitUntilLargeEnough();
        RedrawAll();
    }

    // Ctrl+Z, which the raw terminal sends as a byte: what SIGTSTP does, but for the whole
    // job, to which the terminal itself would have sent the signal. Continued, the screen is
    // drawn again (once, with the SIGCONT that continued the job).
    void SuspendJob() {
        GiveBack();
        system_.StopJob();
        system_.SetRawModes();
        writer_.Forget();
        HandleSignals(true);
    }

    // Appends the bytes already waiting, without blocking; false when there were none.
    // Throws TerminationRequested{SIGHUP} when the terminal has gone away.
    bool ReadAvailable(std::string& pending) {
        switch (system_.ReadInput(pending)) {
            case TerminalSystem::Read::kBytes: return true;
            case TerminalSystem::Read::kNothing: return false;
            case TerminalSystem::Read::kGone: break;
        }
        Terminate(SIGHUP);
    }

    // Blocks until input or a signal arrives, or `timeout_ms` passes (-1: no limit).
    Wake WaitForInput(int timeout_ms) {
        if (!deferred_.empty()) return Wake::kSignal;
        return system_.WaitFor(Await::kInput, timeout_ms);
    }

  private:
    [[noreturn]] void Terminate(int signal) {
        terminating_ = true;
        throw console::TerminationRequested{signal};
    }

    int NextSignal() {
        if (deferred_.empty()) return system_.TakeSignal();
        const int signal = deferred_.front();
        deferred_.pop_front();
        return signal;
    }

    // Writes all of `bytes`, waiting while the terminal takes no more. A termination signal
    // meanwhile throws (the bytes cut off where they stand); other signals wait their turn.
    // While the program ends, the wait is cut short once it is ending by a signal.
    void Write(std::string_view bytes) {
        while (!bytes.empty() && !output_gone_) {
            const long n = system_.WriteOutput(bytes);
            if (n > 0) {
                bytes.remove_prefix(static_cast<std::size_t>(n));
                continue;
            }
            if (n < 0) {
                output_gone_ = true;  // nobody will see anything more
                break;
            }
            int timeout_ms = -1;
            if (give_up_at_ > 0) {
                timeout_ms = static_cast<int>(std::lround((give_up_at_ - clock_.Now()) * 1000));
                if (timeout_ms <= 0) {
                    Cut();
                    break;
                }
            }
            if (system_.WaitFor(Await::kOutput, timeout_ms) == Wake::kSignal) SignalWhileWriting();
        }
    }

    void SignalWhileWriting() {
        while (const int signal = system_.TakeSignal()) {
            if (!IsTerminationSignal(signal)) {
                deferred_.push_back(signal);
            } else if (ending_) {
                // Already putting the terminal back: briefly, then the signal ends the program.
                if (late_signal_ == 0) late_signal_ = signal;
                give_up_at_ = clock_.Now() + kGiveUpSeconds;
            } else {
                Cut();
                Terminate(signal);
            }
        }
    }

    // What the terminal shows is not known any more, and it may stand inside a sequence.
    void Cut() {
        cut_ = true;
        writer_.Forget();
    }

    void Bell() {
        if (!open_) return;
        std::string out = too_small_ ? std::string() : writer_.Frame(screen_);
        out += '\x07';
        Write(out);
    }

    // The last screen shown, colours reset, the cursor shown where the PC cursor stands, and
    // the terminal's own modes back.
    void GiveBack() {
        std::string out;
        if (cut_) out += kCancel;
        if (!too_small_) out += writer_.Frame(screen_);
        out += writer_.Leave(screen_);
        out += kLeaveModes;
        cut_ = false;
        Write(out);
        system_.SetSavedModes();
    }

    // SIGTSTP: the terminal as the shell expects it, then stopped; on continuing, raw again
    // (the caller redraws).
    void Suspend() {
        GiveBack();
        system_.StopLikeSigtstp();
        system_.SetRawModes();
        writer_.Forget();
    }

    // While the terminal is smaller than the PC screen, a notice asks for more room. Typed
    // keys stay waiting for later, but Ctrl+Z stops the job there and then, as it does at every
    // screen, rather than once the terminal has been enlarged.
    void WaitUntilLargeEnough() {
        for (TerminalSize size = system_.Size(); !LargeEnough(size); size = system_.Size()) {
            too_small_ = true;
            writer_.Forget();
            Write(NoticeBytes(size));
            bool changed = false;
            while (!changed) {
                const Wake wake =
                    deferred_.empty() ? system_.WaitFor(Await::kInput, -1) : Wake::kSignal;
                if (wake == Wake::kTimeout) break;  // the wait failed: look at the size again
                if (wake == Wake::kReady && keyboard_.TakeSuspendKey()) {
                    GiveBack();
                    system_.StopJob();
                    system_.SetRawModes();
                    changed = true;  // the notice again, on continuing
                }
                while (const int signal = NextSignal()) {
                    Act(signal);
                    changed = true;
                }
            }
        }
        too_small_ = false;
    }

    const console::Screen& screen_;
    TerminalSystem& system_;
    console::Clock& clock_;
    std::unique_ptr<TerminalSystem> owned_system_;
    std::unique_ptr<console::Clock> owned_clock_;
    bool color_;
    console::ScreenWriter writer_;
    TerminalKeyboard keyboard_;
    console::TimedSpeaker speaker_;
    std::deque<int> deferred_;  // signals that came while a write waited
    bool open_ = false;
    bool too_small_ = false;
    bool terminating_ = false;  // a termination signal is ending the program
    bool ending_ = false;       // Close is putting the terminal back
    bool cut_ = false;          // a write was cut off
    bool output_gone_ = false;  // the terminal takes no output any more
    double give_up_at_ = 0;     // when a terminal that takes no output is given up; 0: never
    int late_signal_ = 0;       // a termination signal that came while Close waited
};

console::KeyRead TerminalKeyboard::ReadKey() {
    bool waited = false;
    for (;;) {
        // Keys already read are decoded without asking the system: a paste costs no system
        // call per key. Signals are dealt with whenever input is read.
        if (pending_.Empty()) {
            terminal_.HandleSignals();
            terminal_.ReadAvailable(pending_.ForAppend());
        }
        while (!pending_.Empty()) {
            const console::KeyDecoder::Result result = DecodeWaiting();
            pending_.Consume(result.consumed);
            if (result.kind == console::KeyDecoder::Result::Kind::kKey) return result.key;
            if (result.kind == console::KeyDecoder::Result::Kind::kSuspend) terminal_.SuspendJob();
        }
        // Input arrived but made no key (an ignored sequence), or a signal was dealt with:
        // the program's loop asks again.
        if (waited) return console::KeyRead::None();
        terminal_.Present();
        terminal_.WaitForInput(-1);
        waited = true;
    }
}

bool TerminalKeyboard::TakeSuspendKey() {
    std::string read;
    if (!terminal_.ReadAvailable(read)) return false;
    const std::size_t at = read.find(static_cast<char>(console::key::kSuspend));
    if (at != std::string::npos) read.erase(at, 1);
    pending_.ForAppend() += read;
    return at != std::string::npos;
}

console::KeyDecoder::Result TerminalKeyboard::DecodeWaiting() {
    console::Clock& clock = terminal_.clock();
    console::KeyDecoder::Result result = decoder_.Decode(pending_.View(), false);
    double deadline = clock.Now() + kEscWaitSeconds;
    while (result.kind == console::KeyDecoder::Result::Kind::kNeedMore) {
        const auto left_ms = static_cast<int>(std::lround((deadline - clock.Now()) * 1000));
        const Wake wake = left_ms > 0 ? terminal_.WaitForInput(left_ms) : Wake::kTimeout;
        if (wake == Wake::kReady && terminal_.ReadAvailable(pending_.ForAppend())) {
            result = decoder_.Decode(pending_.View(), false);
            deadline = clock.Now() + kEscWaitSeconds;
        } else if (wake == Wake::kSignal) {
            terminal_.HandleSignals();
        } else if (wake == Wake::kTimeout) {
            result = decoder_.Decode(pending_.View(), true);
        }
    }
    return result;
}

}  // namespace

std::unique_ptr<Terminal> Terminal::Start(const console::Screen& screen, TerminalSystem& system,
                                          console::Clock& clock, const TerminalTraits& traits,
                                          bool utf8, std::string& error) {
    if (traits.known && !traits.cursor_addressing) {
        error = "the terminal type cannot place the cursor, which a full-screen program needs";
        return nullptr;
    }
    if (traits.known && !traits.ansi_sequences) {
        error =
            "the terminal type does not take the ANSI sequences (ESC [ ...) the screen is "
            "drawn with";
        return nullptr;
    }
    auto terminal = std::make_unique<SystemTerminal>(screen, system, clock, traits, utf8);
    if (!terminal->Start(error)) return nullptr;
    return terminal;
}

std::unique_ptr<Terminal> Terminal::Open(const console::Screen& screen, int in_fd, int out_fd,
                                         std::string& error) {
    if (!IsTerminal(in_fd)) {
        error = "the keyboard input is not a terminal";
        return nullptr;
    }
    if (!IsTerminal(out_fd)) {
        error = "the screen output is not a terminal";
        return nullptr;
    }
    const char* term = std::getenv("TERM");
    const TerminalTraits traits = ReadTerminalTraits(term, out_fd);
    const bool utf8 =
        LocaleIsUtf8(std::getenv("LC_ALL"), std::getenv("LC_CTYPE"), std::getenv("LANG"));
    auto system = PosixTerminalSystem(in_fd, out_fd);
    auto clock = std::make_unique<SteadyClock>();
    try {
        auto terminal = Start(screen, *system, *clock, traits, utf8, error);
        if (!terminal) {
            if (traits.known && (!traits.cursor_addressing || !traits.ansi_sequences))
                error = "TERM=" + std::string(term) + ": " + error;
            return nullptr;
        }
        static_cast<SystemTerminal&>(*terminal).Own(std::move(system), std::move(clock));
        return terminal;
    } catch (const console::TerminationRequested& request) {
        // Asked to end while waiting for a larger terminal: the program has done nothing yet,
        // the terminal is put back, and the signal takes its course at once.
        RaiseWithDefaultAction(request.signal);
        error = "ended by signal " + std::to_string(request.signal);
        return nullptr;
    }
}

}  // namespace platform
