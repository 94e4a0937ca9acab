#include "platform/work_folder.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>

#include "dos/dos_disk.hpp"

namespace platform {

namespace {

// The names of the open folder `fd`, read straight from its descriptor: fdopendir would take
// the descriptor and spend a stat and an fcntl of its own on every listing.
int ReadNames(int fd, std::vector<std::string>& names) {
    // Records are read in place from this buffer, so it needs their alignment. They vary in
    // length, and d_reclen leads from one to the next.
    alignas(dirent64) char buffer[32768];
    for (;;) {
        const ssize_t got = ::getdents64(fd, buffer, sizeof buffer);
        if (got == 0) return 0;
        if (got < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        for (ssize_t at = 0; at < got;) {
            const auto* entry = reinterpret_cast<const dirent64*>(buffer + at);
            at += entry->d_reclen;
            const std::string_view name = entry->d_name;
            if (name != "." && name != "..") names.emplace_back(name);
        }
    }
}

}  // namespace

WorkFolder::WorkFolder(std::string path, Contents contents)
    : path_(std::move(path)), made_empty_(contents == Contents::kMadeEmpty), listed_(made_empty_) {}

WorkFolder::~WorkFolder() {
    if (fd_ >= 0) ::close(fd_);
}

// Gives 0 or an errno value. A failed open leaves fd_ negative, so the next call tries again.
int WorkFolder::Open() {
    if (fd_ >= 0) return 0;
    fd_ = ::open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A folder that may be searched but not read still has its files reached by name.
    if (fd_ < 0 && errno == EACCES) fd_ = ::open(path_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    return fd_ >= 0 ? 0 : errno;
}

int WorkFolder::List() {
    if (listed_) return list_error_;
    // Set before the attempt, so a failure is remembered too and later calls give the same error.
    listed_ = true;
    std::vector<std::string> names;
    list_error_ = Open();
    if (list_error_ == 0) list_error_ = ReadNames(fd_, names);
    if (list_error_ == EBADF) list_error_ = EACCES;  // opened only to be searched
    if (list_error_ != 0) return list_error_;
    entries_.reserve(names.size());
    for (std::string& name : names) {
        std::string dos_name = dos::DosName(name);
        entries_.push_back({std::move(name), std::move(dos_name)});
    }
    return 0;
}

std::optional<DosEntry> WorkFolder::LookAt(const std::string& name) {
    struct stat st {};
    // A symbolic link is looked at itself, not its target, so it comes back as neither a folder
    // nor a regular file. fd_ must already be open.
    if (::fstatat(fd_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
    DosEntry entry;
    entry.name = name;
    entry.folder = S_ISDIR(st.st_mode);
    if (S_ISREG(st.st_mode))
        entry.file =
            KeptAttributes{st.st_uid, st.st_gid, static_cast<unsigned>(st.st_mode & 07777)};
    return entry;
}

std::vector<DosEntry> WorkFolder::Find(std::string_view dos_name) {
    const std::string upper = dos::DosName(dos_name);
    std::vector<DosEntry> found;
    if (List() != 0) {
        // Without a listing only the exact DOS spelling can be tried, and only if the folder was
        // opened at all.
        if (fd_ >= 0) {
            if (std::optional<DosEntry> exact = LookAt(upper)) found.push_back(std::move(*exact));
        }
        return found;
    }
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (it->dos_name != upper) {
            ++it;
            continue;
        }
        std::optional<DosEntry> looked = LookAt(it->name);
        if (!looked) {
            it = entries_.erase(it);  // gone since the listing
            continue;
        }
        // The file spelled exactly as the DOS name goes to the front, the others follow in listing
        // order: a, EXACT, b comes out as EXACT, a, b.
        if (it->name == upper) {
            found.insert(found.begin(), std::move(*looked));
        } else {
            found.push_back(std::move(*looked));
        }
        ++it;
    }
    return found;
}

int WorkFolder::OpenToRead(std::string_view dos_name) {
    if (const int error = Open(); error != 0) {
        errno = error;
        return -1;
    }
    // Not blocking on a named pipe nobody writes to; on a regular file the flag changes
    // nothing, so it is left as it is.
    constexpr int kFlags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    const std::string upper = dos::DosName(dos_name);
    const int fd = ::openat(fd_, upper.c_str(), kFlags);
    // The exact spelling needs no listing. Only ENOENT leads on to the search for another
    // spelling; any other error goes to the caller in errno.
    if (fd >= 0 || errno != ENOENT) return fd;
    for (const DosEntry& entry : Find(dos_name)) {
        if (entry.name != upper) return ::openat(fd_, entry.name.c_str(), kFlags);
    }
    errno = ENOENT;
    return -1;
}

int WorkFolder::Remove(const std::string& name) {
    if (const int error = Open(); error != 0) return error;
    // A file already gone counts as removed, so the records below are still brought up to date.
    if (::unlinkat(fd_, name.c_str(), 0) != 0 && errno != ENOENT) return errno;
    std::erase_if(entries_, [&](const Listed& entry) { return entry.name == name; });
    std::erase_if(written_, [&](const auto& file) { return file.first == name; });
    return 0;
}

void WorkFolder::Wrote(const std::string& name, std::string bytes) {
    if (!keep_written_) return;
    for (auto& file : written_) {
        if (file.first == name) {
            file.second = std::move(bytes);
            return;
        }
    }
    written_.emplace_back(name, std::move(bytes));
}

// The pointer is into written_, so it holds only until the next Wrote or Remove.
const std::string* WorkFolder::Written(std::string_view dos_name) const {
    const std::string upper = dos::DosName(dos_name);
    for (const auto& file : written_)
        if (file.first == upper) return &file.second;
    return nullptr;
}

bool WorkFolder::MayReplace(const KeptAttributes& file) {
    if (!effective_uid_) effective_uid_ = ::geteuid();
    return platform::MayReplace(file, *effective_uid_);
}

int WorkFolder::Create(AtomicFile& file, const std::string& name,
                       const std::optional<KeptAttributes>& kept) {
    if (const int error = Open(); error != 0) return error;
    // In a folder made just now nothing but this stage's own files can stand under a name,
    // and those it removes before it writes one again: a file goes straight to its name.
    if (made_empty_) return file.OpenNewIn(fd_, path_, name, 0666, kept);
    return file.OpenIn(fd_, path_, name, 0666, kept);
}

int WorkFolder::Commit(AtomicFile& file) {
    std::string name = file.target();
    if (const int error = file.Commit(); error != 0) return error;
    // With no good listing there is nothing to update: a first List still to come will read the
    // new file from the disk.
    if (!listed_ || list_error_ != 0) return 0;
    // A replaced file is already listed, so its old entry goes first and the name does not appear
    // twice.
    std::erase_if(entries_, [&](const Listed& entry) { return entry.name == name; });
    std::string dos_name = dos::DosName(name);
    entries_.push_back({std::move(name), std::move(dos_name)});
    return 0;
}

}  // namespace platform
