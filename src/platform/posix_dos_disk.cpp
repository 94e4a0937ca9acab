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

PosixDosDisk::PosixDosDisk(std::string folder)
    : own_folder_(std::in_place, std::move(folder)), folder_(*own_folder_) {}

PosixDosDisk::PosixDosDisk(WorkFolder& folder) : folder_(folder) {}

PosixDosDisk::~PosixDosDisk() {
    if (fd_ >= 0) ::close(fd_);
}

int PosixDosDisk::OpenForReading(std::string_view name) {
    if (IsOpen()) Close();
    if (const std::string* kept = folder_.Written(name)) {
        kept_ = kept;
        kept_pos_ = 0;
        return 0;
    }
    const int fd = folder_.OpenToRead(name);
    if (fd < 0) return DosErrorFromErrno(errno, FileOp::kOpenRead);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        // A folder, a device or a pipe where a work file should be.
        ::close(fd);
        return dos::dos_error::kPathError;
    }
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
    if (kept_ != nullptr) {
        const std::size_t n = std::min(dos::kRecordSize, kept_->size() - kept_pos_);
        std::memcpy(record.data(), kept_->data() + kept_pos_, n);
        kept_pos_ += n;
        got = n > 0;
        return 0;
    }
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
    const std::vector<DosEntry> entries = folder_.Find(name);
    // Everything that would refuse the new file is found before anything is deleted.
    std::optional<platform::KeptAttributes> kept;
    for (const DosEntry& entry : entries) {
        if (entry.folder) return dos::dos_error::kPathError;
        if (entry.file) {
            if (!folder_.MayReplace(*entry.file)) return dos::dos_error::kWriteProtected;
            if (!kept) kept = entry.file;
        }
    }
    // The old file goes first, so that its space and its directory entry are free for the
    // new one; from here on no earlier content is left under this name.
    for (const DosEntry& entry : entries) {
        if (const int error = folder_.Remove(entry.name); error != 0)
            return DosErrorFromErrno(error, FileOp::kCreate);
    }
    // Hidden beside it, never open to anyone the replaced file was not.
    if (const int error = folder_.Create(output_, dos::DosName(name), kept))
        return DosErrorFromErrno(error, FileOp::kCreate);
    write_failed_ = false;
    held_.clear();
    written_.clear();
    return 0;
}

int PosixDosDisk::WriteRecord(const dos::Record& record) {
    if (!output_.IsOpen()) return dos::dos_error::kPathError;
    const std::string_view bytes(reinterpret_cast<const char*>(record.data()), dos::kRecordSize);
    if (hold_records_) {
        held_ += bytes;
        return 0;
    }
    const int error = output_.Write(bytes);
    if (error == 0) {
        if (folder_.keeps_written()) written_ += bytes;
        return 0;
    }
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
            written_.clear();
            return 0;
        }
        if (!held_.empty()) {
            const int error = output_.Write(held_);
            if (error != 0) {
                held_.clear();
                output_.Abandon();
                return DosErrorFromErrno(error, FileOp::kWrite);
            }
            if (folder_.keeps_written()) written_ = std::move(held_);
            held_.clear();
        }
        // No flush to the device here: the rename already makes the file appear whole or
        // not at all whatever way the program ends, and a sync per work file would cost a
        // batch of hundreds of diskettes seconds of waiting on the disk.
        const std::string name = output_.target();
        const int error = folder_.Commit(output_);
        if (error == 0) folder_.Wrote(name, std::move(written_));
        written_.clear();
        return error == 0 ? 0 : DosErrorFromErrno(error, FileOp::kClose);
    }
    if (kept_ != nullptr) {
        kept_ = nullptr;
        return 0;
    }
    if (fd_ < 0) return 0;
    int error = 0;
    if (::close(fd_) != 0 && errno != EINTR) error = DosErrorFromErrno(errno, FileOp::kRead);
    fd_ = -1;
    return error;
}

}  // namespace platform
