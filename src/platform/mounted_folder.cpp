/*
 * Reads what a mounted volume says about itself: block counts, sector size and the entries
 * directly in its folder. ReadMountedFolder opens the folder once and hands that descriptor to the
 * listing helpers, which append to the same result. The FAT driver's listing is tried first, since
 * it gives short names and DOS attributes; a plain directory read takes over when the driver
 * refuses the very first request. Failures come back as text in the result, beside whatever was
 * already read.
 */
#include "platform/mounted_folder.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <linux/msdos_fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

namespace platform {

namespace {

constexpr std::uint32_t kAttrHidden = 0x02;
constexpr std::uint32_t kAttrSystem = 0x04;

// Owns a descriptor until the end of its scope. A failed open's -1 may be stored and is not
// closed; copying is barred because two owners would close the same number twice.
class Fd {
  public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }

  private:
    int fd_;
};

// The DOS attributes of one entry of a FAT folder, when the file system tells them.
bool FatAttributes(int folder_fd, const std::string& name, std::uint32_t& attributes) {
    const Fd fd(::openat(folder_fd, name.c_str(),
                         O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.get() < 0) return false;
    return ::ioctl(fd.get(), FAT_IOCTL_GET_ATTRIBUTES, &attributes) == 0;
}

// Falls back to 512 with `known` false when neither path yields a number from 128 to 65536.
std::uint32_t DeviceSectorSize(dev_t device, bool& known) {
    // A partition's queue settings are those of the disk it is on, one folder up.
    const std::string base =
        "/sys/dev/block/" + std::to_string(major(device)) + ":" + std::to_string(minor(device));
    for (const char* queue : {"/queue/logical_block_size", "/../queue/logical_block_size"}) {
        std::ifstream in(base + queue);
        unsigned long size = 0;
        if (in >> size && size >= 128 && size <= 65536) {
            known = true;
            return static_cast<std::uint32_t>(size);
        }
    }
    known = false;
    return 512;
}

// Names and attributes through the FAT driver's own listing; false when it has none.
bool ReadFatListing(int folder_fd, std::size_t max_entries, MountedFolder& out) {
    // The driver fills the short entry first and the long one second. Here d_reclen is the length
    // of the name, and a zero in the second means there is no long name.
    __fat_dirent both[2];
    for (std::size_t n = 0;; ++n) {
        std::memset(both, 0, sizeof both);
        const int got = ::ioctl(folder_fd, VFAT_IOCTL_READDIR_BOTH, both);
        if (got < 0) {
            // Only a refusal of the first call means another file system. A later failure still
            // returns true, so the entries read so far stay and no second listing is appended to
            // them.
            if (n == 0) return false;  // not a FAT file system
            out.error = std::strerror(errno);
            return true;
        }
        if (got == 0 || both[0].d_reclen == 0) return true;
        FolderEntry entry;
        entry.short_name.assign(both[0].d_name, both[0].d_reclen);
        entry.name = both[1].d_reclen != 0 ? std::string(both[1].d_name, both[1].d_reclen)
                                           : entry.short_name;
        if (entry.short_name == "." || entry.short_name == "..") continue;
        // Tested only once a further entry is in hand: with a limit of 2, two entries leave `cut`
        // false and a third sets it.
        if (out.entries.size() == max_entries) {
            out.cut = true;
            return true;
        }
        std::uint32_t attributes = 0;
        if (FatAttributes(folder_fd, entry.name, attributes)) {
            entry.hidden = (attributes & kAttrHidden) != 0;
            entry.system = (attributes & kAttrSystem) != 0;
        }
        out.entries.push_back(std::move(entry));
    }
}

void ReadPlainListing(int folder_fd, std::size_t max_entries, MountedFolder& out) {
    // closedir closes the descriptor given to fdopendir, so it gets a duplicate and the caller's
    // stays open.
    DIR* dir = ::fdopendir(::dup(folder_fd));
    if (dir == nullptr) {
        out.error = std::strerror(errno);
        return;
    }
    while (const dirent* d = ::readdir(dir)) {
        const std::string name = d->d_name;
        if (name == "." || name == "..") continue;
        if (out.entries.size() == max_entries) {
            out.cut = true;
            break;
        }
        FolderEntry entry;
        entry.name = name;
        entry.hidden = name[0] == '.';
        out.entries.push_back(std::move(entry));
    }
    ::closedir(dir);
}

}  // namespace

bool IsMountPoint(const std::string& folder, std::string& error) {
    struct stat self {};
    struct stat parent {};
    if (::stat(folder.c_str(), &self) != 0 || ::stat((folder + "/..").c_str(), &parent) != 0) {
        error = std::strerror(errno);
        return false;
    }
    // A mounted folder lies on another device than its parent; the root directory is its own
    // parent, so there the inodes match instead.
    return self.st_dev != parent.st_dev || self.st_ino == parent.st_ino;
}

MountedFolder ReadMountedFolder(const std::string& folder, std::size_t max_entries) {
    MountedFolder out;
    const Fd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() < 0) {
        out.error = std::strerror(errno);
        return out;
    }
    struct statvfs vfs {};
    struct stat st {};
    if (::fstatvfs(fd.get(), &vfs) != 0 || ::fstat(fd.get(), &st) != 0) {
        out.error = std::strerror(errno);
        return out;
    }
    // f_blocks and f_bfree count units of f_frsize; f_bsize stands in when that is zero.
    out.block_size = vfs.f_frsize != 0 ? vfs.f_frsize : vfs.f_bsize;
    out.total_blocks = vfs.f_blocks;
    out.free_blocks = vfs.f_bfree;
    out.sector_size = DeviceSectorSize(st.st_dev, out.sector_size_known);

    out.fat = ReadFatListing(fd.get(), max_entries, out);
    if (!out.fat) {
        out.entries.clear();
        out.cut = false;
        ReadPlainListing(fd.get(), max_entries, out);
    }
    return out;
}

}  // namespace platform
