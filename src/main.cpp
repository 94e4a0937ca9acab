// tavello: keys from the terminal when there is one, from standard input when it is piped.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "console/piped.hpp"
#include "console/signals.hpp"
#include "console/terminal.hpp"
#include "flow/driver.hpp"
#include "workfiles/dos_disk.hpp"

namespace {

constexpr const char* kUsage =
    "Usage: tavello\n"
    "Prepares the contents of a diskette label from the work files of the current folder:\n"
    "sorts the names of TEMPLIB.ZQW into TEMPFILE.ZQW, asks for the diskette name, the master\n"
    "flag and up to eight comment lines, and writes the label record NAMEDISK.ZQW.\n"
    "Runs full-screen in a terminal of at least 80x25; with standard input not a terminal,\n"
    "keys are read from it and the last screen is printed when the program ends.\n"
    "\n"
    "  --help     show this text\n"
    "  --version  show the version\n";

// Repeats the write because one call may take just part of the text; gives up silently at the
// first error.
void WriteAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

// Lets the signal itself end the process, so that the parent sees a death by signal. Should the
// raise return, the status follows the shell's convention: 143 for SIGTERM, which is 15.
[[noreturn]] void EndBySignal(int signal) {
    tavello::RaiseWithDefaultAction(signal);
    std::_Exit(128 + signal);
}

}  // namespace

int main(int argc, char** argv) {
    // The first known option wins and ends the program before the disk or the screen is made.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) {
            WriteAll(STDOUT_FILENO, kUsage);
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            WriteAll(STDOUT_FILENO, std::string("tavello ") + TAVELLO_VERSION + "\n");
            return 0;
        }
        // Anything else is ignored, as the program has no use for arguments.
    }

    tavello::PosixDosDisk disk(".");
    tavello::Screen screen;

    // Both ends must be terminals: with just the output redirected, the run takes the piped path
    // below.
    if (::isatty(STDIN_FILENO) && ::isatty(STDOUT_FILENO)) {
        std::string error;
        auto terminal = tavello::Terminal::Open(screen, STDIN_FILENO, STDOUT_FILENO, error);
        if (!terminal) {
            WriteAll(STDERR_FILENO, "tavello: " + error + "\n");
            return 1;
        }
        tavello::Console console{screen, terminal->keyboard(), terminal->speaker()};
        const auto outcome = tavello::RunTavello(console, disk, {terminal->ColorDisplay()});
        // Closed by hand, since EndBySignal does not return and would leave the terminal's
        // destructor unrun.
        terminal->Close();
        if (outcome.signal != 0) EndBySignal(outcome.signal);
        return outcome.exit_status;
    }

    tavello::FdByteSource source(STDIN_FILENO);
    tavello::ByteKeyboard keyboard(source);
    tavello::SilentSpeaker speaker;
    tavello::Console console{screen, keyboard, speaker};
    const auto outcome = tavello::RunTavello(console, disk, {true});
    if (outcome.keyboard_ended) WriteAll(STDERR_FILENO, "tavello: keyboard input ended\n");
    // Printed before the signal is raised, as nothing after EndBySignal runs; a run cut short by a
    // signal still shows its last screen.
    WriteAll(STDOUT_FILENO, tavello::ScreenText(screen));
    if (outcome.signal != 0) EndBySignal(outcome.signal);
    return outcome.exit_status;
}
