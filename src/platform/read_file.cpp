/*
 * Reads a whole regular file into a FileRead, whose kind tells a missing path, a folder, another
 * non-regular file and a failure apart. The type is checked on the open descriptor rather than the
 * path, so the file examined is the one read.
 */
#include "platform/read_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>

#include "platform/read_all.hpp"

namespace platform {

namespace {

FileRead Failed(ReadKind kind, std::string error) {
    FileRead read;
    read.kind = kind;
    read.error = std::move(error);
    return read;
}

}  // namespace

FileRead ReadRegularFile(const std::string& path) {
    // Not blocking on a named pipe nobody writes to, and never taking a terminal as its own.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return Failed(errno == ENOENT ? ReadKind::kMissing : ReadKind::kFailed,
                      std::strerror(errno));
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        // Kept before close, which may change errno.
        const int error = errno;
        ::close(fd);
        return Failed(ReadKind::kFailed, std::strerror(error));
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        if (S_ISDIR(st.st_mode)) return Failed(ReadKind::kFolder, "a folder");
        return Failed(ReadKind::kNotAFile, S_ISCHR(st.st_mode)    ? "a character device"
                                           : S_ISBLK(st.st_mode)  ? "a block device"
                                           : S_ISFIFO(st.st_mode) ? "a named pipe"
                                                                  : "a socket");
    }
    FileRead read;
    read.kind = ReadKind::kRead;
    // Only a hint: ReadAll goes on to end of file, so a file that reports 0 or grows meanwhile
    // still fits.
    read.bytes.reserve(static_cast<std::size_t>(st.st_size));
    // With the largest size_t as limit, ReadAll's size check never triggers. On an error the bytes
    // read so far are dropped, as Failed starts a fresh FileRead.
    if (const int error = ReadAll(fd, std::numeric_limits<std::size_t>::max(), read.bytes);
        error != 0) {
        ::close(fd);
        return Failed(ReadKind::kFailed, std::strerror(error));
    }
    ::close(fd);
    return read;
}

}  // namespace platform
