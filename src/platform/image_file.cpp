/*
 * Classifies a path by its stat mode, and opens regular files and block devices for reading by
 * offset. InspectSource opens nothing; Open checks the type again on the descriptor itself, so its
 * answer holds for what was really opened. The ImageFile then owns that descriptor until its
 * destructor closes it.
 */
#include "platform/image_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace platform {

SourceInspection InspectSource(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        // Saved at once, since strerror may itself change errno.
        const int err = errno;
        return {err == ENOENT ? SourceKind::kMissing : SourceKind::kUnreadable, std::strerror(err)};
    }
    if (S_ISREG(st.st_mode)) return {SourceKind::kRegularFile, {}};
    if (S_ISBLK(st.st_mode)) return {SourceKind::kBlockDevice, {}};
    if (S_ISDIR(st.st_mode)) return {SourceKind::kFolder, {}};
    if (S_ISFIFO(st.st_mode)) return {SourceKind::kFifo, {}};
    if (S_ISCHR(st.st_mode)) return {SourceKind::kCharDevice, {}};
    // stat follows links, so a socket is the POSIX type left over.
    return {SourceKind::kSocket, {}};
}

std::unique_ptr<ImageFile> ImageFile::Open(const std::string& path, std::string& error) {
    // Non-blocking so that a pipe swapped in after the inspection cannot hold the open.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        error = std::strerror(errno);
        return nullptr;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        error = std::strerror(errno);
        ::close(fd);
        return nullptr;
    }
    const bool block = S_ISBLK(st.st_mode);
    if (!block && !S_ISREG(st.st_mode)) {
        error = "neither an image file nor a block device";
        ::close(fd);
        return nullptr;
    }
    std::uint64_t size = static_cast<std::uint64_t>(st.st_size);
    if (block) {
        // A block device's size is where its end is.
        const off_t end = ::lseek(fd, 0, SEEK_END);
        if (end < 0) {
            error = std::strerror(errno);
            ::close(fd);
            return nullptr;
        }
        size = static_cast<std::uint64_t>(end);
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // From here the destructor closes fd; every earlier return has closed it by hand.
    return std::unique_ptr<ImageFile>(new ImageFile(fd, size));
}

ImageFile::~ImageFile() { ::close(fd_); }

long long ImageFile::ReadAt(std::uint64_t offset, std::span<std::uint8_t> out, std::string& error) {
    // Keeps offset + done within a signed 64-bit offset: for a 512-byte span, anything above
    // INT64_MAX - 512 reads as the end, 0 bytes.
    if (offset > static_cast<std::uint64_t>(INT64_MAX) - out.size()) return 0;
    std::size_t done = 0;
    // pread may give less than asked: after 1000 of 4096 bytes, the next turn asks for 3096 at
    // offset + 1000.
    while (done < out.size()) {
        const ssize_t n =
            ::pread(fd_, out.data() + done, out.size() - done, static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR) continue;
            error = std::strerror(errno);
            // Bytes read by earlier turns stay in `out` but are not reported.
            return -1;
        }
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    return static_cast<long long>(done);
}

}  // namespace platform
