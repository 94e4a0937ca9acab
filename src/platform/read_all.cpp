/*
 * Collects a descriptor's bytes up to its end, giving up on a read error or an oversized total.
 */
#include "platform/read_all.hpp"

#include <unistd.h>

#include <cerrno>

namespace platform {

bool ReadAll(int fd, std::size_t max_bytes, std::string& bytes) {
    char chunk[65536];
    while (true) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n == 0) return true;
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.append(chunk, static_cast<std::size_t>(n));
        // Counts what `bytes` held on entry too; exactly `max_bytes` still passes.
        if (bytes.size() > max_bytes) return false;
    }
}

}  // namespace platform
