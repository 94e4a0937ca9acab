// Prints the time a large paste takes: letters pasted into the 17-cell name field, and a
// sequence introducer followed by digits, through the piped keyboard and through the real
// terminal on a pty. Both must grow with the size of the paste, not with its square.
//
//   tavello_paste_bench [MiB]     (16 when not given)
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "console/console.hpp"
#include "console/field_editor.hpp"
#include "console/keyboard.hpp"
#include "platform/terminal.hpp"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Hands out a text in pieces of `piece` bytes, as a pipe or a terminal read would.
class TextSource : public console::ByteSource {
  public:
    TextSource(const std::string& text, std::size_t piece) : text_(text), piece_(piece) {}
    bool Read(std::string& buffer) override {
        if (next_ >= text_.size()) return false;
        const std::size_t n = std::min(piece_, text_.size() - next_);
        buffer.append(text_, next_, n);
        next_ += n;
        return true;
    }

  private:
    const std::string& text_;
    std::size_t piece_;
    std::size_t next_ = 0;
};

// The name field fed with `keys`; the seconds until it ends and the text it holds.
double FieldSeconds(const std::string& keys, std::size_t piece, std::string& text) {
    console::Screen screen;
    TextSource source(keys, piece);
    console::ByteKeyboard keyboard(source);
    console::SilentSpeaker speaker;
    console::Console console{screen, keyboard, speaker};
    console::FieldState field;
    field.width = 17;
    field.column = 27;
    field.row = 9;
    screen.Locate(9, 27);
    const auto start = Clock::now();
    console::FieldEditor(console, field);
    const double seconds = Seconds(Clock::now() - start);
    text = field.text;
    return seconds;
}

void PipedFigure(const char* what, const std::string& keys, std::size_t piece, double mib) {
    std::string text;
    const double seconds = FieldSeconds(keys, piece, text);
    std::printf("  %-52s %8.3f s  (%.1f MiB/s; field holds \"%s\")\n", what, seconds, mib / seconds,
                text.c_str());
}

// The real terminal on a pty, in a child process: the parent types `keys` into the pty as fast
// as the child takes them and drains the screen; the child reports how long the field took.
void TerminalFigure(const char* what, const std::string& keys, double mib) {
    int master = -1;
    int slave = -1;
    winsize size = {};
    size.ws_row = 25;
    size.ws_col = 80;
    if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) {
        std::printf("  %-52s (no pty)\n", what);
        return;
    }
    int report[2];
    if (pipe(report) != 0) return;
    const pid_t child = fork();
    if (child == 0) {
        close(master);
        close(report[0]);
        console::Screen screen;
        std::string error;
        double seconds = -1;
        if (auto terminal = platform::Terminal::Open(screen, slave, slave, error)) {
            console::Console console{screen, terminal->keyboard(), terminal->speaker()};
            console::FieldState field;
            field.width = 17;
            field.column = 27;
            field.row = 9;
            screen.Locate(9, 27);
            const auto start = Clock::now();
            try {
                console::FieldEditor(console, field);
                seconds = Seconds(Clock::now() - start);
            } catch (const console::TerminationRequested&) {
                // Given up on by the parent: no figure.
            }
            terminal->Close();
        }
        [[maybe_unused]] const ssize_t n = write(report[1], &seconds, sizeof seconds);
        _exit(0);
    }
    close(report[1]);
    close(slave);
    std::size_t sent = 0;
    double seconds = -1;
    char drain[65536];
    for (;;) {
        pollfd fds[2] = {
            {master, static_cast<short>(POLLIN | (sent < keys.size() ? POLLOUT : 0)), 0},
            {report[0], POLLIN, 0}};
        if (poll(fds, 2, 10000) <= 0) break;
        if (fds[0].revents & POLLIN) {
            if (read(master, drain, sizeof drain) <= 0) break;
        }
        if ((fds[0].revents & POLLOUT) && sent < keys.size()) {
            const ssize_t n =
                write(master, keys.data() + sent, std::min<std::size_t>(4096, keys.size() - sent));
            if (n > 0) sent += static_cast<std::size_t>(n);
        }
        if (fds[1].revents & POLLIN) {
            [[maybe_unused]] const ssize_t r = read(report[0], &seconds, sizeof seconds);
            break;
        }
    }
    kill(child, SIGTERM);
    waitpid(child, nullptr, 0);
    close(report[0]);
    close(master);
    if (seconds < 0) {
        std::printf("  %-52s (did not finish)\n", what);
    } else {
        std::printf("  %-52s %8.3f s  (%.1f MiB/s)\n", what, seconds, mib / seconds);
    }
}

}  // namespace

int main(int argc, char** argv) {
    const double mib = argc > 1 ? std::atof(argv[1]) : 16.0;
    const auto bytes = static_cast<std::size_t>(mib * 1024 * 1024);
    if (std::getenv("TERM") == nullptr || *std::getenv("TERM") == '\0')
        setenv("TERM", "xterm-256color", 1);
    if (std::getenv("LANG") == nullptr) setenv("LANG", "C.UTF-8", 1);

    std::string letters(bytes, 'a');
    letters += '\r';
    std::string digits = "\x1b[" + std::string(bytes, '1') + "~abc\r";

    std::printf("paste of %g MiB into the name field:\n", mib);
    PipedFigure("letters, piped in 4 KiB reads:", letters, 4096, mib);
    PipedFigure("letters, all in one read:", letters, letters.size(), mib);
    PipedFigure("ESC [ and digits, piped in 4 KiB reads:", digits, 4096, mib);
    PipedFigure("ESC [ and digits, all in one read:", digits, digits.size(), mib);
    TerminalFigure("letters, typed into the real terminal on a pty:", letters, mib);
    TerminalFigure("ESC [ and digits, into the real terminal on a pty:", digits, mib);
    return 0;
}
