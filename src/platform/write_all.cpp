/*
 * Writes a whole buffer to a descriptor, going on after partial writes and interruptions and
 * waiting without limit while a non-blocking descriptor is full. An empty buffer succeeds at once;
 * another error, or a write of nothing, gives false.
 */
#include "platform/write_all.hpp"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>

namespace platform {

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(n));
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd out = {fd, POLLOUT, 0};
            ::poll(&out, 1, -1);
        } else {
            return false;
        }
    }
    return true;
}

bool IsTerminal(int fd) { return ::isatty(fd) == 1; }

}  // namespace platform
