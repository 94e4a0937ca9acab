#include "platform/posix_dos_disk.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>

#include "console/keyboard.hpp"
#include "platform/dos_names.hpp"
#include "platform/signals.hpp"

namespace platform {

namespace {

// Large enough that a huge file costs few system calls, small enough that a request to end is
// looked at often.
constexpr std::size_t kReadBlock = 64 * 1024;

}  // namespace

int DosErrorFromErrno(int err, FileOp op) {
    const bool reading = op == FileOp::kOpenRead || op == FileOp::kRead;
    switch (err) {
        case ENOENT:
            return op == FileOp::kOpenRead ? dos::dos_error::kFileNotFound
                                           : dos::dos_error::kPathError;
        case ENOSPC:
        case EDQUOT:
            // No room for another file is a full directory; no room for its records a full disk.
            return op == FileOp::kCreate ? dos::dos_error::kCannotCreate
                                         : dos::dos_error::kDiskFull;
        case EFBIG: return dos::dos_error::kDiskFull;
        case EMFILE:
        case ENFILE: return dos::dos_error::kCannotCreate;
        case EROFS: return dos::dos_error::kWriteProtected;
        case EACCES:
        case EPERM: return reading ? dos::dos_error::kPathError : dos::dos_error::kWriteProtected;
        case ENXIO:
        case ENODEV:
        case ENOMEDIUM: return dos::dos_error::kNotReady;
        case EIO: return dos::dos_error::kDiskFault;
        default: return dos::dos_error::kPathError;
    }
}

PosixDosDisk::PosixDosDisk(std::string folder) : folder_(std::move(folder)) {}

PosixDosDisk::~PosixDosDisk() {
    if (fd_ >= 0) ::close(fd_);
}

std::string PosixDosDisk::Path(const std::string& entry) const { return folder_ + "/" + entry; }

int PosixDosDisk::OpenForReading(std::string_view name) {
    if (IsOpen()) Close();
    // The exact upper-case name is the one read when it is there; only without it is the
    // folder searched for another spelling.
    std::string entry = dos::DosName(name);
    struct stat exact {};
    if (::lstat(Path(entry).c_str(), &exact) != 0) {
        const std::vector<std::string> entries = platform::DosNameEntries(folder_, name);
        if (entries.empty()) return dos::dos_error::kFileNotFound;
        entry = entries.front();
    }
    const int fd = ::open(Path(entry).c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return DosErrorFromErrno(errno, FileOp::kOpenRead);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        // A folder, a device or a pipe where a work file should be.
        ::close(fd);
        return dos::dos_error::kPathError;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    fd_ = fd;
    // Not zero-filled: only the bytes read into it are ever looked at.
    if (!buffer_) buffer_ = std::make_unique_for_overwrite<std::uint8_t[]>(kReadBlock);
    buffer_pos_ = buffer_end_ = 0;
    at_end_ = false;
    return 0;
}

int PosixDosDisk::Refill() {
    if (pending_signal_) {
        if (const int signal = pending_signal_(); signal != 0)
            throw console::TerminationRequested{signal};
    }
    buffer_pos_ = buffer_end_ = 0;
    for (;;) {
        const ssize_t n = ::read(fd_, buffer_.get(), kReadBlock);
        if (n < 0) {
            if (errno == EINTR) continue;
            return DosErrorFromErrno(errno, FileOp::kRead);
        }
        if (n == 0) at_end_ = true;
        buffer_end_ = static_cast<std::size_t>(n);
        return 0;
    }
}

int PosixDosDisk::ReadRecord(dos::Record& record, bool& got) {
    record.fill(0);
    got = false;
    if (fd_ < 0) return dos::dos_error::kPathError;
    std::size_t filled = 0;
    while (filled < dos::kRecordSize) {
        if (buffer_pos_ == buffer_end_) {
            if (at_end_) break;
            if (const int error = Refill(); error != 0) {
                record.fill(0);
                return error;
            }
            continue;
        }
        const std::size_t n = std::min(dos::kRecordSize - filled, buffer_end_ - buffer_pos_);
        std::memcpy(record.data() + filled, buffer_.get() + buffer_pos_, n);
        buffer_pos_ += n;
        filled += n;
    }
    got = filled > 0;
    return 0;
}

int PosixDosDisk::OpenForWriting(std::string_view name) {
    if (IsOpen()) Close();
    const std::string target = dos::DosName(name);
    const std::vector<std::string> entries = platform::DosNameEntries(folder_, name);
    // Everything that would refuse the new file is found before anything is deleted.
    std::optional<platform::KeptAttributes> kept;
    for (const std::string& entry : entries) {
        struct stat st {};
        if (::lstat(Path(entry).c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode)) return dos::dos_error::kPathError;
        if (const std::optional<platform::KeptAttributes> file =
                platform::RegularFileAttributes(Path(entry))) {
            if (!platform::MayReplace(*file)) return dos::dos_error::kWriteProtected;
            if (!kept) kept = file;
        }
    }
    // The old file goes first, so that its space and its directory entry are free for the
    // new one; from here on no earlier content is left under this name.
    for (const std::string& entry : entries) {
        if (::unlink(Path(entry).c_str()) != 0 && errno != ENOENT)
            return DosErrorFromErrno(errno, FileOp::kCreate);
    }
    // Hidden beside it; a replaced file's bytes stay private until its own mode is set.
    if (const int error = output_.Open(Path(target), Path("." + target), 0666, kept))
        return DosErrorFromErrno(error, FileOp::kCreate);
    write_failed_ = false;
    return 0;
}

int PosixDosDisk::WriteRecord(const dos::Record& record) {
    if (!output_.IsOpen()) return dos::dos_error::kPathError;
    const int error = output_.Write(
        std::string_view(reinterpret_cast<const char*>(record.data()), dos::kRecordSize));
    if (error == 0) return 0;
    write_failed_ = true;
    return DosErrorFromErrno(error, FileOp::kWrite);
}

int PosixDosDisk::Close() {
    buffer_pos_ = buffer_end_ = 0;
    if (output_.IsOpen()) {
        if (write_failed_) {
            // The failure has been reported to the trap; the name stays free rather than
            // holding a broken file.
            output_.Abandon();
            return 0;
        }
        // No flush to the device here: the rename already makes the file appear whole or
        // not at all whatever way the program ends, and a sync per work file would cost a
        // batch of hundreds of diskettes seconds of waiting on the disk.
        const int error = output_.Commit();
        return error == 0 ? 0 : DosErrorFromErrno(error, FileOp::kClose);
    }
    if (fd_ < 0) return 0;
    int error = 0;
    if (::close(fd_) != 0 && errno != EINTR) error = DosErrorFromErrno(errno, FileOp::kRead);
    fd_ = -1;
    return error;
}

}  // namespace platform
