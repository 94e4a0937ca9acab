#include "platform/posix_dos_disk.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace tavello {

int DosErrorFromErrno(int err, bool reading) {
    switch (err) {
        case ENOENT: return reading ? dos_error::kFileNotFound : dos_error::kPathError;
        case ENOSPC:
        case EDQUOT:
        case EFBIG: return dos_error::kDiskFull;
        case EMFILE:
        case ENFILE: return dos_error::kCannotCreate;
        case EROFS:
        case EACCES:
        case EPERM: return dos_error::kWriteProtected;
        case ENXIO:
        case ENODEV:
        case ENOMEDIUM: return dos_error::kNotReady;
        case EIO: return dos_error::kDiskFault;
        default: return dos_error::kPathError;
    }
}

PosixDosDisk::PosixDosDisk(std::string folder) : folder_(std::move(folder)) {}

PosixDosDisk::~PosixDosDisk() {
    if (fd_ >= 0) ::close(fd_);
    if (!temp_path_.empty()) ::unlink(temp_path_.c_str());
}

std::string PosixDosDisk::Path(const std::string& entry) const { return folder_ + "/" + entry; }

std::string PosixDosDisk::FindEntry(std::string_view dos_name) const {
    // The exact upper-case name first; any other spelling of it only when that is missing.
    const std::string upper = DosName(dos_name);
    struct stat st {};
    if (::lstat(Path(upper).c_str(), &st) == 0) return upper;
    std::string found;
    if (DIR* dir = ::opendir(folder_.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            if (DosName(entry->d_name) == upper) {
                found = entry->d_name;
                break;
            }
        }
        ::closedir(dir);
    }
    return found;
}

int PosixDosDisk::OpenForReading(std::string_view name) {
    if (fd_ >= 0) Close();
    const std::string entry = FindEntry(name);
    if (entry.empty()) return dos_error::kFileNotFound;
    const int fd = ::open(Path(entry).c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return DosErrorFromErrno(errno, true);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        // A folder, a device or a pipe where a work file should be.
        ::close(fd);
        return dos_error::kPathError;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    fd_ = fd;
    writing_ = false;
    return 0;
}

int PosixDosDisk::ReadRecord(Record& record, bool& got) {
    record.fill(0);
    got = false;
    if (fd_ < 0 || writing_) return dos_error::kPathError;
    std::size_t filled = 0;
    while (filled < kRecordSize) {
        const ssize_t n = ::read(fd_, record.data() + filled, kRecordSize - filled);
        if (n < 0) {
            if (errno == EINTR) continue;
            return DosErrorFromErrno(errno, true);
        }
        if (n == 0) break;
        filled += static_cast<std::size_t>(n);
    }
    got = filled > 0;
    return 0;
}

int PosixDosDisk::OpenForWriting(std::string_view name) {
    if (fd_ >= 0) Close();
    target_ = DosName(name);
    const std::string existing = FindEntry(name);
    if (!existing.empty()) {
        struct stat st {};
        if (::lstat(Path(existing).c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            return dos_error::kPathError;
    }
    std::string pattern = Path("." + target_ + ".XXXXXX");
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    const int fd = ::mkostemp(buffer.data(), O_CLOEXEC);
    if (fd < 0) return DosErrorFromErrno(errno, false);
    ::fchmod(fd, 0644);
    fd_ = fd;
    writing_ = true;
    write_failed_ = false;
    temp_path_ = buffer.data();
    return 0;
}

int PosixDosDisk::WriteRecord(const Record& record) {
    if (fd_ < 0 || !writing_) return dos_error::kPathError;
    std::size_t done = 0;
    while (done < kRecordSize) {
        const ssize_t n = ::write(fd_, record.data() + done, kRecordSize - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            write_failed_ = true;
            return DosErrorFromErrno(errno, false);
        }
        done += static_cast<std::size_t>(n);
    }
    return 0;
}

int PosixDosDisk::Close() {
    if (fd_ < 0) return 0;
    int error = 0;
    if (writing_ && ::fsync(fd_) != 0 && errno != EINVAL) error = DosErrorFromErrno(errno, false);
    if (::close(fd_) != 0 && error == 0 && errno != EINTR)
        error = DosErrorFromErrno(errno, !writing_);
    fd_ = -1;
    if (writing_) {
        writing_ = false;
        const std::string old = FindEntry(target_);
        if (write_failed_ || error != 0) {
            // The failed write has already been reported to the trap; the old file stays.
            ::unlink(temp_path_.c_str());
        } else if (::rename(temp_path_.c_str(), Path(target_).c_str()) != 0) {
            if (error == 0) error = DosErrorFromErrno(errno, false);
            ::unlink(temp_path_.c_str());
        } else if (!old.empty() && old != target_) {
            ::unlink(Path(old).c_str());  // the same file under a spelling of another case
        }
        temp_path_.clear();
    }
    return error;
}

}  // namespace tavello
