/*
 * Reads input from a descriptor while staying responsive to termination signals, and turns a
 * screen into plain UTF-8 text. The reader's signal handlers last as long as the object. Each pass
 * empties the signal pipe, waits on pipe and input together, then reads one chunk.
 */
#include "platform/piped.hpp"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "dos/cp437.hpp"
#include "platform/signals.hpp"

namespace platform {

FdByteSource::FdByteSource(int fd) : fd_(fd) { InstallSignalHandlers(SignalSet::kTermination); }

FdByteSource::~FdByteSource() { RemoveSignalHandlers(SignalSet::kTermination); }

bool FdByteSource::Read(std::string& buffer) {
    for (;;) {
        // A termination signal is honoured before more input, even when input is waiting.
        while (const int signal = TakePendingSignal()) {
            if (IsTerminationSignal(signal)) throw console::TerminationRequested{signal};
        }
        // Without a signal pipe its descriptor is -1, which poll skips, leaving its revents 0.
        pollfd fds[2] = {{fd_, POLLIN, 0}, {SignalPipeFd(), POLLIN, 0}};
        const int ready = poll(fds, 2, -1);
        if (ready < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            return false;
        }
        // Back to the top to take the signal out of the pipe; left there, it would wake every
        // later poll.
        if (fds[1].revents != 0) continue;
        if (fds[0].revents == 0) continue;
        char chunk[4096];
        const ssize_t n = read(fd_, chunk, sizeof chunk);
        if (n > 0) {
            buffer.append(chunk, static_cast<std::size_t>(n));
            return true;
        }
        if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
        return false;  // the end of the input, or an input that cannot be read any more
    }
}

std::string ScreenText(const console::Screen& screen) {
    std::string text;
    text.reserve(console::Screen::kRows * (console::Screen::kColumns + 1));
    for (int row = 1; row <= console::Screen::kRows; ++row) {
        // Column of the last visible character: "AB" followed by blanks gives 2, an empty row 0
        // and so a bare newline.
        int last = 0;
        for (int col = 1; col <= console::Screen::kColumns; ++col) {
            const std::uint8_t ch = screen.At(row, col).ch;
            if (ch != ' ' && ch != 0) last = col;
        }
        for (int col = 1; col <= last; ++col)
            dos::AppendUtf8(text, dos::Cp437ToUnicode(screen.At(row, col).ch));
        text += '\n';
    }
    return text;
}

}  // namespace platform
