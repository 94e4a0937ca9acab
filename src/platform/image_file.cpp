/*
 * Tells what kind of thing a path names, and reads regular files and block devices at given
 * offsets. InspectSource looks at the path alone, while ImageFile::Open checks the type again on
 * the descriptor it holds, as the path may lead elsewhere by then. Open fixes the size once, and
 * ReadAt then works on that same descriptor.
 */
#include "platform/image_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "platform/read_all.hpp"

namespace platform {

SourceInspection InspectSource(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        const int err = errno;
        // Only ENOENT counts as missing; a refused search of a parent folder, for one, gives
        // kUnreadable.
        return {err == ENOENT ? SourceKind::kMissing : SourceKind::kUnreadable, std::strerror(err)};
    }
    if (S_ISREG(st.st_mode)) return {SourceKind::kRegularFile, {}};
    if (S_ISBLK(st.st_mode)) return {SourceKind::kBlockDevice, {}};
    if (S_ISDIR(st.st_mode)) return {SourceKind::kFolder, {}};
    if (S_ISFIFO(st.st_mode)) return {SourceKind::kFifo, {}};
    if (S_ISCHR(st.st_mode)) return {SourceKind::kCharDevice, {}};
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
    // Right for a regular file; stat gives no usable length for a block device, so that case
    // replaces it below.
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
    // From here the ImageFile owns the descriptor and its destructor closes it; each failure above
    // had to close it itself.
    return std::unique_ptr<ImageFile>(new ImageFile(fd, size));
}

ImageFile::~ImageFile() { ::close(fd_); }

long long ImageFile::ReadAt(std::uint64_t offset, std::span<std::uint8_t> out, std::string& error) {
    // Subtracting avoids a sum that could wrap: for 16 bytes, the last offset let through is
    // INT64_MAX - 16. Beyond that the result is 0 with `error` untouched, not a failure.
    if (offset > static_cast<std::uint64_t>(INT64_MAX) - out.size()) return 0;
    const ReadOutcome got = ReadFull(
        fd_, std::span(reinterpret_cast<char*>(out.data()), out.size()), offset, SystemReadAt);
    // An error part way gives -1, and the count of bytes already read is dropped.
    if (got.error != 0) {
        error = std::strerror(got.error);
        return -1;
    }
    return static_cast<long long>(got.bytes);
}

}  // namespace platform
