// Prints figures of the terminal layer: the bytes a typed character costs, the processor time
// an idle wait for a key takes, and the time from opening the terminal to its first frame.
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "console/screen_writer.hpp"
#include "platform/terminal.hpp"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// User and system time are added together, each split by getrusage into whole seconds and
// microseconds. RUSAGE_SELF counts every thread of the calling process but no child, so a caller
// takes the difference of two calls inside the process it wants to measure.
double CpuSeconds() {
    rusage usage = {};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The entry screen's situation: a prompt, then a bar of 17 filled squares, cursor hidden.
void DrawField(console::Screen& screen, int row, int col, int width) {
    screen.SetColors(14, 1);
    screen.Locate(row, 2);
    screen.Print("Name of the diskette:");
    screen.SetColors(0, 7);
    screen.Locate(row, col);
    screen.Print(std::string(static_cast<std::size_t>(width), '\xfe'));
    // Back to the first cell, so a frame taken with the cursor shown has it at the start of the
    // bar and not behind it.
    screen.Locate(row, col);
}

// One writer serves the whole run, and each size is that of the text Frame returns after a single
// change to the screen.
void TypingFigures(console::ColorDepth depth, bool utf8, bool cursor_shown, const char* label) {
    constexpr int kRow = 12;
    constexpr int kCol = 24;
    constexpr int kWidth = 17;
    console::Screen screen;
    console::ScreenWriter writer(depth, utf8);
    // The result is dropped on purpose: the first full redraw belongs to neither figure, and
    // having it done here keeps it out of field_frame.
    writer.Redraw(screen);
    DrawField(screen, kRow, kCol, kWidth);
    screen.ShowCursor(cursor_shown);
    const std::size_t field_frame = writer.Frame(screen).size();
    std::vector<std::size_t> sizes;
    // Types A to Q into columns 24 to 40, with one Frame per letter; taking a frame after several
    // letters would merge their costs.
    for (int i = 0; i < kWidth; ++i) {
        screen.Locate(kRow, kCol + i);
        screen.Print(std::string(1, static_cast<char>('A' + i)));
        sizes.push_back(writer.Frame(screen).size());
    }
    // sizes holds kWidth entries, so front, max_element and the division below have something to
    // work on.
    std::size_t total = 0;
    for (std::size_t s : sizes) total += s;
    std::printf("  %-34s field drawn %4zu B; per character: first %zu B, max %zu B, mean %.2f B\n",
                label, field_frame, sizes.front(), *std::max_element(sizes.begin(), sizes.end()),
                static_cast<double>(total) / static_cast<double>(sizes.size()));
}

// Builds two screens that differ in every cell printed: a holds codes 0xB0 to 0xD7, b the letters
// a to z. Neither prints row 25, column 80. The writer is then switched between them, and
// afterwards given the same screen over and over.
void FrameFigures() {
    console::Screen a;
    console::Screen b;
    for (int row = 1; row <= console::Screen::kRows; ++row) {
        for (int col = 1; col <= console::Screen::kColumns; ++col) {
            a.SetColors((row + col) % 16, row % 8);
            a.Locate(row, col);
            if (!(row == 25 && col == 80))
                a.Print(std::string(1, static_cast<char>(0xB0 + (col % 40))));
            b.SetColors((row * col) % 16, (row + 1) % 8);
            b.Locate(row, col);
            if (!(row == 25 && col == 80))
                b.Print(std::string(1, static_cast<char>('a' + (col % 26))));
        }
    }
    console::ScreenWriter writer(console::ColorDepth::kSixteen, true);
    const std::size_t redraw = writer.Redraw(a).size();
    constexpr int kFrames = 2000;
    std::size_t bytes = 0;
    const auto start = Clock::now();
    // The redraw above left the writer at a, so the even turns must show b first. The last turn,
    // 1999, is odd and ends on a, which is what makes the next loop's frames of a unchanged ones
    // from its first call.
    for (int i = 0; i < kFrames; ++i) bytes += writer.Frame(i % 2 ? a : b).size();
    const double elapsed = Seconds(Clock::now() - start);
    std::printf(
        "  full redraw of a busy screen: %zu B; every cell changing: %zu B per frame, "
        "%.1f us to compute\n",
        redraw, bytes / kFrames, elapsed / kFrames * 1e6);
    const auto unchanged_start = Clock::now();
    std::size_t unchanged = 0;
    // Two frames a turn, hence the division by 2 * kFrames below.
    for (int i = 0; i < kFrames; ++i) unchanged += writer.Frame(a).size() + writer.Frame(a).size();
    std::printf("  unchanged frame: %zu B, %.2f us to compute\n", unchanged / (2 * kFrames),
                Seconds(Clock::now() - unchanged_start) / (2 * kFrames) * 1e6);
}

// Throws away what the terminal side has written, and returns as soon as nothing is waiting, since
// poll is given no time to wait. A pty buffers only a limited amount, so without this a program
// writing to the slave could block.
void Drain(int master) {
    char buffer[65536];
    for (;;) {
        pollfd fd = {master, POLLIN, 0};
        if (poll(&fd, 1, 0) <= 0 || !(fd.revents & POLLIN)) return;
        if (read(master, buffer, sizeof buffer) <= 0) return;
    }
}

// On success the caller owns both descriptors and has to close them.
bool OpenPty(int& master, int& slave) {
    winsize size = {};
    size.ws_row = 25;
    size.ws_col = 80;
    return openpty(&master, &slave, nullptr, nullptr, &size) == 0;
}

// The real keyboard waiting for a key that comes after `wait` seconds, in a child process with
// a pty; the child reports the processor time of the wait.
void IdleFigures(double wait) {
    int master = -1;
    int slave = -1;
    if (!OpenPty(master, slave)) {
        std::printf("  (no pty: %s)\n", "openpty failed");
        return;
    }
    int report[2];
    if (pipe(report) != 0) return;
    // The wait runs in a process of its own so that its processor time does not include the
    // parent's draining loop.
    const pid_t child = fork();
    if (child == 0) {
        close(master);
        close(report[0]);
        console::Screen screen;
        std::string error;
        auto terminal = platform::Terminal::Open(screen, slave, slave, error);
        // Stays at -1 when the terminal cannot be opened, and is sent all the same, so the parent
        // is not left waiting for a report.
        double figures[2] = {-1, -1};
        if (terminal) {
            const double cpu0 = CpuSeconds();
            const auto wall0 = Clock::now();
            const console::KeyRead key = terminal->keyboard().ReadKey();
            figures[0] = CpuSeconds() - cpu0;
            figures[1] = Seconds(Clock::now() - wall0);
            (void)key;
            terminal->Close();
        }
        [[maybe_unused]] const ssize_t n = write(report[1], figures, sizeof figures);
        // _exit skips the stdio flush: text still buffered from before the fork would otherwise be
        // printed twice.
        _exit(0);
    }
    // With the parent's copy of the write end closed, a child that dies without reporting shows up
    // as end of file, and figures keeps its -1 values.
    close(report[1]);
    const auto until = Clock::now() + std::chrono::milliseconds(static_cast<int>(wait * 1000));
    while (Clock::now() < until) {
        Drain(master);
        usleep(10000);
    }
    // A byte written to the master arrives at the slave as if typed, which ends the child's
    // ReadKey.
    [[maybe_unused]] const ssize_t w = write(master, "x", 1);
    double figures[2] = {-1, -1};
    // Waits up to 500 times 10 ms, about 5 s, draining between polls so that the child's closing
    // output cannot hold it up.
    for (int i = 0; i < 500; ++i) {
        Drain(master);
        pollfd fd = {report[0], POLLIN, 0};
        if (poll(&fd, 1, 10) > 0) {
            [[maybe_unused]] const ssize_t r = read(report[0], figures, sizeof figures);
            break;
        }
    }
    Drain(master);
    waitpid(child, nullptr, 0);
    close(report[0]);
    close(master);
    close(slave);
    // For example, 0.002 s of processor time over 1.0 s prints as 2.000 ms and 0.200%. Without a
    // report figures[1] is -1, and the test keeps the share at 0.
    std::printf(
        "  blocking wait for a key: %.3f ms of processor time over %.2f s (%.3f%% of one core)\n",
        figures[0] * 1e3, figures[1], figures[1] > 0 ? figures[0] / figures[1] * 100 : 0.0);

    // For comparison: asking "is a key there?" without blocking, over and over.
    if (!OpenPty(master, slave)) return;
    // Measured in this process, as the loop is all it does meanwhile. Nothing is written to the
    // master, so each poll finds no key; the time includes reading the clock on every turn.
    const double cpu0 = CpuSeconds();
    const auto wall0 = Clock::now();
    long polls = 0;
    while (Seconds(Clock::now() - wall0) < wait) {
        pollfd fd = {slave, POLLIN, 0};
        poll(&fd, 1, 0);
        ++polls;
    }
    const double cpu = CpuSeconds() - cpu0;
    const double wall = Seconds(Clock::now() - wall0);
    std::printf(
        "  polling without blocking:  %.1f ms of processor time over %.2f s (%.1f%% of one "
        "core, %ld polls)\n",
        cpu * 1e3, wall, cpu / wall * 100, polls);
    close(master);
    close(slave);
}

// Every run gets a new pty, screen and terminal, and only the Open call is timed. A failure
// returns before the summary, so times has all 30 entries when it is sorted.
void OpenFigures() {
    constexpr int kRuns = 30;
    std::vector<double> times;
    std::size_t bytes = 0;
    for (int i = 0; i < kRuns; ++i) {
        int master = -1;
        int slave = -1;
        if (!OpenPty(master, slave)) return;
        console::Screen screen;
        std::string error;
        const auto start = Clock::now();
        auto terminal = platform::Terminal::Open(screen, slave, slave, error);
        const double elapsed = Seconds(Clock::now() - start);
        if (!terminal) {
            std::printf("  (cannot open the pty: %s)\n", error.c_str());
            return;
        }
        times.push_back(elapsed);
        char buffer[65536];
        // Reset for each run, so the size printed is that of the last one. The count must come
        // before Close, whose output would otherwise be added to it.
        bytes = 0;
        for (;;) {
            pollfd fd = {master, POLLIN, 0};
            if (poll(&fd, 1, 0) <= 0) break;
            const ssize_t n = read(master, buffer, sizeof buffer);
            if (n <= 0) break;
            bytes += static_cast<std::size_t>(n);
        }
        terminal->Close();
        Drain(master);
        close(master);
        close(slave);
    }
    // After sorting, the ends are the best and worst, and the median is entry 15 of 0 to 29, the
    // upper of the two middle ones.
    std::sort(times.begin(), times.end());
    std::printf(
        "  Terminal::Open to the first frame on a pty: median %.0f us, best %.0f us, worst "
        "%.0f us (%d runs); first frame %zu B\n",
        times[times.size() / 2] * 1e6, times.front() * 1e6, times.back() * 1e6, kRuns, bytes);
}

}  // namespace

int main() {
    // Set before any terminal is opened, and inherited by the forked child. The overwrite flag
    // matters for a TERM that exists but is empty.
    if (std::getenv("TERM") == nullptr || *std::getenv("TERM") == '\0')
        setenv("TERM", "xterm-256color", 1);
    if (std::getenv("LANG") == nullptr) setenv("LANG", "C.UTF-8", 1);
    std::printf("terminal layer (TERM=%s)\n", std::getenv("TERM"));
    std::printf("bytes per character typed into a 17-cell field:\n");
    TypingFigures(console::ColorDepth::kSixteen, true, false, "16 colours, UTF-8, cursor hidden:");
    TypingFigures(console::ColorDepth::kSixteen, true, true, "16 colours, UTF-8, cursor shown:");
    TypingFigures(console::ColorDepth::kEight, true, false, "8 colours, cursor hidden:");
    TypingFigures(console::ColorDepth::kMonochrome, false, false,
                  "monochrome, ASCII, cursor hidden:");
    std::printf("whole frames:\n");
    FrameFigures();
    std::printf("idle waiting (about 1 s each):\n");
    IdleFigures(1.0);
    std::printf("start:\n");
    OpenFigures();
    return 0;
}
