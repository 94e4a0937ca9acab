/*
 * Repeats a write call that may take only part of the bytes until none are left, or gives the
 * errno value that stopped it.
 */
#include "platform/write_all.hpp"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

long SystemWrite(int fd, const char* bytes, std::size_t count) { return ::write(fd, bytes, count); }

int WriteAllOrErrno(int fd, std::string_view bytes, WhenFull when_full, WriteCall call) {
    while (!bytes.empty()) {
        const long n = call(fd, bytes.data(), bytes.size());
        if (n > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(n));
        } else if (n == 0) {
            // A zero return sets no errno, and trying again could loop forever.
            return EIO;
        } else if (errno == EINTR) {
            continue;
        } else if ((errno == EAGAIN || errno == EWOULDBLOCK) && when_full == WhenFull::kWait) {
            // The result of the poll is not needed: the next write tells what happened.
            pollfd out = {fd, POLLOUT, 0};
            ::poll(&out, 1, -1);
        } else {
            return errno;
        }
    }
    return 0;
}

bool WriteAll(int fd, std::string_view bytes) { return WriteAllOrErrno(fd, bytes) == 0; }

bool IsTerminal(int fd) { return ::isatty(fd) == 1; }

}  // namespace platform
