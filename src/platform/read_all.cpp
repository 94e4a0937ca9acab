/*
 * Reads a descriptor to its end in chunks of 65536 bytes; the ReadCall passed in decides whether
 * the running offset is used (pread) or ignored (read).
 */
#include "platform/read_all.hpp"

#include <sys/types.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

long SystemRead(int fd, char* into, std::size_t count, std::uint64_t /*offset*/) {
    return ::read(fd, into, count);
}

long SystemReadAt(int fd, char* into, std::size_t count, std::uint64_t offset) {
    return ::pread(fd, into, count, static_cast<off_t>(offset));
}

ReadOutcome ReadFull(int fd, std::span<char> out, std::uint64_t offset, ReadCall call) {
    ReadOutcome got;
    while (got.bytes < out.size()) {
        const long n = call(fd, out.data() + got.bytes, out.size() - got.bytes, offset + got.bytes);
        if (n > 0) {
            got.bytes += static_cast<std::size_t>(n);
        } else if (n == 0) {
            break;
        } else if (errno != EINTR) {
            got.error = errno;
            break;
        }
    }
    return got;
}

int ReadAll(int fd, std::size_t max_bytes, std::string& bytes, ReadCall call) {
    char chunk[65536];
    for (std::uint64_t offset = 0;; offset += sizeof chunk) {
        const ReadOutcome got = ReadFull(fd, chunk, offset, call);
        bytes.append(chunk, got.bytes);
        if (got.error != 0) return got.error;
        // Checked after the append, so on EFBIG the string already holds more than the limit;
        // whatever it held on entry counts too.
        if (bytes.size() > max_bytes) return EFBIG;
        // A short chunk without an error means end of input: a file of exactly 65536 bytes takes a
        // second pass, which gets 0.
        if (got.bytes < sizeof chunk) return 0;
    }
}

}  // namespace platform
