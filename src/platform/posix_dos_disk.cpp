#include "platform/posix_dos_disk.hpp"

#include <dirent.h>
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

bool InGroup(gid_t gid) {
    if (::getegid() == gid) return true;
    const int count = ::getgroups(0, nullptr);
    if (count <= 0) return false;
    std::vector<gid_t> groups(static_cast<std::size_t>(count));
    const int got = ::getgroups(count, groups.data());
    return got > 0 && std::find(groups.begin(), groups.begin() + got, gid) != groups.begin() + got;
}

// Whether the file's own permission bits let this user write it. Checked by hand: the
// superuser may write anything, yet a file marked read-only is still not to be replaced.
bool MayWrite(const struct stat& st) {
    const uid_t uid = ::geteuid();
    if (uid == 0) return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
    if (uid == st.st_uid) return (st.st_mode & S_IWUSR) != 0;
    if (InGroup(st.st_gid)) return (st.st_mode & S_IWGRP) != 0;
    return (st.st_mode & S_IWOTH) != 0;
}

// A name beside the target that no other writer uses, created exclusively.
int CreateTemporary(const std::string& stem, mode_t mode, std::string& path) {
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        path = stem + "." + std::to_string(::getpid()) + "." + std::to_string(counter++);
        const int fd =
            ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, mode);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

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
    DropTemporary();
}

std::string PosixDosDisk::Path(const std::string& entry) const { return folder_ + "/" + entry; }

std::vector<std::string> PosixDosDisk::FindEntries(std::string_view dos_name) const {
    const std::string upper = dos::DosName(dos_name);
    std::vector<std::string> found;
    struct stat st {};
    if (::lstat(Path(upper).c_str(), &st) == 0) found.push_back(upper);
    if (DIR* dir = ::opendir(folder_.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != upper && dos::DosName(name) == upper) found.push_back(name);
        }
        ::closedir(dir);
    }
    return found;
}

void PosixDosDisk::DropTemporary() {
    if (temp_path_.empty()) return;
    ::unlink(temp_path_.c_str());
    UnmarkForRemoval(removal_slot_);
    removal_slot_ = -1;
    temp_path_.clear();
}

int PosixDosDisk::OpenForReading(std::string_view name) {
    if (fd_ >= 0) Close();
    // The exact upper-case name is the one read when it is there; only without it is the
    // folder searched for another spelling.
    std::string entry = dos::DosName(name);
    struct stat exact {};
    if (::lstat(Path(entry).c_str(), &exact) != 0) {
        const std::vector<std::string> entries = FindEntries(name);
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
    writing_ = false;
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
    if (fd_ < 0 || writing_) return dos::dos_error::kPathError;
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
    if (fd_ >= 0) Close();
    // A file-size limit is a full disk here, not the end of the program.
    IgnoreFileSizeSignal();
    target_ = dos::DosName(name);
    const std::vector<std::string> entries = FindEntries(name);
    // Everything that would refuse the new file is found before anything is deleted.
    struct stat kept {};
    bool replacing = false;
    for (const std::string& entry : entries) {
        struct stat st {};
        if (::lstat(Path(entry).c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode)) return dos::dos_error::kPathError;
        if (S_ISREG(st.st_mode)) {
            if (!MayWrite(st)) return dos::dos_error::kWriteProtected;
            if (!replacing) kept = st;
            replacing = true;
        }
    }
    // The old file goes first, so that its space and its directory entry are free for the
    // new one; from here on no earlier content is left under this name.
    for (const std::string& entry : entries) {
        if (::unlink(Path(entry).c_str()) != 0 && errno != ENOENT)
            return DosErrorFromErrno(errno, FileOp::kCreate);
    }
    // A replaced file's bytes stay private until its own mode is set.
    std::string path;
    const int fd = CreateTemporary(Path("." + target_), replacing ? 0600 : 0666, path);
    if (fd < 0) return DosErrorFromErrno(errno, FileOp::kCreate);
    temp_path_ = path;
    removal_slot_ = MarkForRemovalOnSignal(temp_path_);
    if (replacing) {
        // The owner first: a change of owner may clear the set-id bits that fchmod then sets.
        if (::fchown(fd, kept.st_uid, kept.st_gid) != 0) {
            [[maybe_unused]] const int ignored = ::fchown(fd, static_cast<uid_t>(-1), kept.st_gid);
        }
        ::fchmod(fd, kept.st_mode & 07777);
    }
    fd_ = fd;
    writing_ = true;
    write_failed_ = false;
    return 0;
}

int PosixDosDisk::WriteRecord(const dos::Record& record) {
    if (fd_ < 0 || !writing_) return dos::dos_error::kPathError;
    std::size_t done = 0;
    while (done < dos::kRecordSize) {
        const ssize_t n = ::write(fd_, record.data() + done, dos::kRecordSize - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            write_failed_ = true;
            return DosErrorFromErrno(errno, FileOp::kWrite);
        }
        done += static_cast<std::size_t>(n);
    }
    return 0;
}

int PosixDosDisk::Close() {
    if (fd_ < 0) return 0;
    int error = 0;
    // No flush to the device here: the rename below already makes the file appear whole or
    // not at all whatever way the program ends, and a sync per work file would cost a batch
    // of hundreds of diskettes seconds of waiting on the disk.
    if (::close(fd_) != 0 && errno != EINTR)
        error = DosErrorFromErrno(errno, writing_ ? FileOp::kClose : FileOp::kRead);
    fd_ = -1;
    buffer_pos_ = buffer_end_ = 0;
    if (writing_) {
        writing_ = false;
        if (write_failed_ || error != 0) {
            // The failure has been reported to the trap; the name stays free rather than
            // holding a broken file.
            DropTemporary();
        } else if (::rename(temp_path_.c_str(), Path(target_).c_str()) != 0) {
            error = DosErrorFromErrno(errno, FileOp::kClose);
            DropTemporary();
        } else {
            UnmarkForRemoval(removal_slot_);
            removal_slot_ = -1;
            temp_path_.clear();
        }
    }
    return error;
}

}  // namespace platform
