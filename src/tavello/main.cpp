// tavello: keys from the terminal when there is one, from standard input when it is piped.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/piped.hpp"
#include "platform/posix_dos_disk.hpp"
#include "platform/signals.hpp"
#include "platform/standard_descriptors.hpp"
#include "platform/terminal.hpp"
#include "platform/write_all.hpp"
#include "tavello/driver.hpp"

namespace {

constexpr int kStdin = 0;
constexpr int kStdout = 1;
constexpr int kStderr = 2;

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

// Standard output refused `what` (a full disk, a closed descriptor): said on standard error,
// and the run has failed.
int OutputFailed(const char* what) {
    // Copied before anything else, since building the message or writing it may change errno.
    const int error = errno;
    platform::WriteAll(kStderr, std::string("tavello: cannot write ") + what +
                                    " to standard output: " + std::strerror(error) + "\n");
    return 1;
}

// Ends the process by the signal itself, so that the parent sees a death by signal and not an
// ordinary exit. If the raise comes back, the status follows the shell's custom: signal 15 gives
// 143.
[[noreturn]] void EndBySignal(int signal) {
    platform::RaiseWithDefaultAction(signal);
    std::_Exit(128 + signal);
}

}  // namespace

int main(int argc, char** argv) {
    // Comes before any file is opened: a new file takes the lowest free descriptor, so with
    // descriptor 1 closed a work file could receive the screen text.
    platform::FillClosedStandardDescriptors();
    // The first known option wins: "x --version --help" prints the version alone.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) {
            if (!platform::WriteAll(kStdout, kUsage)) return OutputFailed("the help text");
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            const std::string version = std::string("tavello ") + TAVELLO_VERSION + "\n";
            if (!platform::WriteAll(kStdout, version)) return OutputFailed("the version");
            return 0;
        }
        // Anything else is ignored, as the program has no use for arguments.
    }

    platform::PosixDosDisk disk(".");
    disk.EndOnTermination(platform::PendingTerminationSignal);
    console::Screen screen;

    // Both ends must be terminals. With only the output redirected, keys are still read from
    // descriptor 0, but as plain bytes, and the screen is printed once at the end.
    if (platform::IsTerminal(kStdin) && platform::IsTerminal(kStdout)) {
        std::string error;
        auto terminal = platform::Terminal::Open(screen, kStdin, kStdout, error);
        if (!terminal) {
            platform::WriteAll(kStderr, "tavello: " + error + "\n");
            return 1;
        }
        console::Console console{screen, terminal->keyboard(), terminal->speaker()};
        const auto outcome = tavello::RunTavello(console, disk, {terminal->ColorDisplay()});
        // Closed by hand because EndBySignal never returns, so the destructor of terminal would
        // not run on that path.
        terminal->Close();
        if (outcome.signal != 0) EndBySignal(outcome.signal);
        return outcome.exit_status;
    }

    platform::FdByteSource source(kStdin);
    console::ByteKeyboard keyboard(source);
    console::SilentSpeaker speaker;
    console::Console console{screen, keyboard, speaker};
    // There is no terminal to ask here, so a colour display is assumed.
    const auto outcome = tavello::RunTavello(console, disk, {true});
    // Goes to standard error so that standard output holds the screen text alone.
    if (outcome.keyboard_ended) platform::WriteAll(kStderr, "tavello: keyboard input ended\n");
    // Printed however the run ended, and before EndBySignal, after which nothing more could be
    // written.
    const bool written = platform::WriteAll(kStdout, platform::ScreenText(screen));
    if (!written) OutputFailed("the last screen");
    if (outcome.signal != 0) EndBySignal(outcome.signal);
    // A failed write turns status 0 into 1, while a higher status from the run is kept.
    return written ? outcome.exit_status : std::max(outcome.exit_status, 1);
}
