/*
 * Sorts paths by kind, makes folders through open descriptors and turns local calendar time into
 * seconds. A FolderHandle opened by path can be the parent for MakeIn, which resolves the next
 * name against that descriptor instead of walking the path again. Open, MakeIn and SetModified
 * return 0 or an errno value.
 */
#include "platform/file_tree.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

namespace platform {

PathKind LookAt(const std::string& path) {
    struct stat st {};
    // Every lstat failure ends here, a folder that may not be searched as well as an absent name.
    if (::lstat(path.c_str(), &st) != 0) return PathKind::kNothing;
    if (S_ISREG(st.st_mode)) return PathKind::kFile;
    if (S_ISDIR(st.st_mode)) return PathKind::kFolder;
    if (S_ISLNK(st.st_mode)) return PathKind::kLink;
    return PathKind::kOther;
}

FolderHandle::~FolderHandle() {
    if (fd_ >= 0) ::close(fd_);
}

FolderHandle& FolderHandle::operator=(FolderHandle&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = other.fd_;
        // One handle owns a descriptor; without this both destructors would close the same number.
        other.fd_ = -1;
    }
    return *this;
}

int FolderHandle::Open(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno;
    *this = FolderHandle();
    fd_ = fd;
    return 0;
}

int FolderHandle::MakeIn(const FolderHandle& parent, const std::string& name, bool& made) {
    made = ::mkdirat(parent.fd(), name.c_str(), 0777) == 0;
    // An existing name is accepted with `made` false, then must open as a folder.
    if (!made && errno != EEXIST) return errno;
    // O_NOFOLLOW: a link planted at the name, before or after mkdirat, is refused.
    const int fd =
        ::openat(parent.fd(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return errno;
    *this = FolderHandle();
    // The old descriptor is closed only after the new one opened, so a failure leaves this handle
    // as it was.
    fd_ = fd;
    return 0;
}

int FolderHandle::SetModified(std::int64_t seconds) const {
    const struct timespec times[2] = {{static_cast<time_t>(seconds), 0},
                                      {static_cast<time_t>(seconds), 0}};
    return ::futimens(fd_, times) == 0 ? 0 : errno;
}

std::int64_t LocalSeconds(int year, int month, int day, int hour, int minute, int second) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    // Negative lets mktime work out whether summer time applies on that date.
    tm.tm_isdst = -1;
    return static_cast<std::int64_t>(std::mktime(&tm));
}

}  // namespace platform
