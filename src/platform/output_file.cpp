#include "platform/output_file.hpp"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/signals.hpp"
#include "platform/write_all.hpp"

namespace platform {

namespace {

constexpr int kMaxLinks = 40;  // as many as the system itself follows in one path

bool InGroup(gid_t gid) {
    if (::getegid() == gid) return true;
    const int count = ::getgroups(0, nullptr);
    if (count <= 0) return false;
    std::vector<gid_t> groups(static_cast<std::size_t>(count));
    const int got = ::getgroups(count, groups.data());
    return got > 0 && std::find(groups.begin(), groups.begin() + got, gid) != groups.begin() + got;
}

std::string Parent(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The path with its symbolic links followed to the file they name (which need not exist);
// "" with errno set when a link cannot be read or they go round in a circle.
std::string FollowLinks(std::string path) {
    for (int hop = 0; hop < kMaxLinks; ++hop) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT ? path : std::string();
        if (!S_ISLNK(st.st_mode)) return path;
        std::string link(4096, '\0');
        const ssize_t n = ::readlink(path.c_str(), link.data(), link.size());
        if (n < 0) return {};
        link.resize(static_cast<std::size_t>(n));
        if (link.starts_with('/')) {
            path = std::move(link);
        } else {
            std::string beside = Parent(path);
            beside += '/';
            beside += link;
            path = std::move(beside);
        }
    }
    errno = ELOOP;
    return {};
}

std::string Reason(int error) { return std::strerror(error); }

// What making a temporary file needs of the process, done once: the file-size signal set
// aside, so that a file-size limit is a failed write and not the end of the program, and the
// process's id for the names. A forked child does it again: it has an id of its own and may
// have put the signal back. Gives the id.
pid_t PrepareProcess() {
    struct Prepared {
        std::atomic<pid_t> pid{0};
    };
    static Prepared prepared;
    static const int kForgetInChild =
        ::pthread_atfork(nullptr, nullptr, [] { prepared.pid.store(0); });
    static_cast<void>(kForgetInChild);
    pid_t pid = prepared.pid.load(std::memory_order_acquire);
    if (pid == 0) {
        IgnoreFileSizeSignal();
        pid = ::getpid();
        prepared.pid.store(pid, std::memory_order_release);
    }
    return pid;
}

// The mode a file that is to take `kept` is created with: never open to anyone the kept file
// will not be. Its group may not yet be the kept one, so the group gets no more than others.
mode_t CreationMode(const KeptAttributes& kept) {
    const mode_t others = kept.mode & 07;
    return static_cast<mode_t>((kept.mode & 0700) | (kept.mode & (others << 3)) | others);
}

// Gives the new file `fd` the kept owner, group and mode, changing only what its creation
// did not already give it: a work file replacing one this user made needs no change at all.
void TakeAttributes(int fd, const KeptAttributes& kept) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) st.st_uid = static_cast<uid_t>(-1);
    bool owner_changed = false;
    if (st.st_uid != kept.uid || st.st_gid != kept.gid) {
        // The owner first: a change of owner may clear the set-id bits that fchmod then sets.
        if (::fchown(fd, kept.uid, kept.gid) != 0) {
            [[maybe_unused]] const int ignored = ::fchown(fd, static_cast<uid_t>(-1), kept.gid);
        }
        owner_changed = true;
    }
    if (owner_changed || (st.st_mode & 07777) != kept.mode)
        ::fchmod(fd, static_cast<mode_t>(kept.mode & 07777));
}

OutputTarget Refused(std::string error) {
    OutputTarget target;
    target.error = std::move(error);
    return target;
}

}  // namespace

std::optional<KeptAttributes> RegularFileAttributes(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return KeptAttributes{st.st_uid, st.st_gid, static_cast<unsigned>(st.st_mode & 07777)};
}

bool MayReplace(const KeptAttributes& file) { return MayReplace(file, ::geteuid()); }

bool MayReplace(const KeptAttributes& file, unsigned effective_uid) {
    const uid_t uid = effective_uid;
    if (uid == 0) return (file.mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
    if (uid == file.uid) return (file.mode & S_IWUSR) != 0;
    if (InGroup(file.gid)) return (file.mode & S_IWGRP) != 0;
    return (file.mode & S_IWOTH) != 0;
}

AtomicFile::~AtomicFile() { Abandon(); }

int AtomicFile::Open(const std::string& target, const std::string& stem, unsigned mode,
                     const std::optional<KeptAttributes>& kept) {
    Abandon();
    return Create(-1, target, stem, std::string(), mode, kept);
}

int AtomicFile::OpenIn(int folder_fd, const std::string& folder, const std::string& name,
                       unsigned mode, const std::optional<KeptAttributes>& kept) {
    Abandon();
    return Create(folder_fd, name, "." + name, folder + "/", mode, kept);
}

int AtomicFile::OpenNewIn(int folder_fd, const std::string& folder, const std::string& name,
                          unsigned mode, const std::optional<KeptAttributes>& kept) {
    Abandon();
    return Create(folder_fd, name, name, folder + "/", mode, kept, false);
}

int AtomicFile::Create(int folder_fd, std::string target, const std::string& stem,
                       const std::string& mark_prefix, unsigned mode,
                       const std::optional<KeptAttributes>& kept, bool numbered) {
    static std::atomic<unsigned> counter{0};
    const int base = folder_fd >= 0 ? folder_fd : AT_FDCWD;
    const std::string name_stem = stem + "." + std::to_string(PrepareProcess()) + ".";
    if (!EnterFileCreation()) return EINTR;
    int fd = -1;
    int error = EEXIST;
    std::string path;
    for (int attempt = 0; attempt < (numbered ? 100 : 1) && fd < 0 && error == EEXIST; ++attempt) {
        path = numbered ? name_stem + std::to_string(counter++) : stem;
        fd = ::openat(base, path.c_str(),
                      O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY,
                      kept ? CreationMode(*kept) : static_cast<mode_t>(mode));
        if (fd < 0) error = errno;
    }
    int slot = -1;
    if (fd >= 0) {
        slot = MarkForRemovalOnSignal(mark_prefix.empty() ? path : mark_prefix + path);
        if (slot < 0) {
            // A file that a signal could leave behind is not made at all.
            ::close(fd);
            ::unlinkat(base, path.c_str(), 0);
            fd = -1;
            error = ENFILE;
        }
    }
    LeaveFileCreation();
    if (fd < 0) return error;
    fd_ = fd;
    slot_ = slot;
    folder_fd_ = folder_fd;
    target_ = std::move(target);
    temporary_ = std::move(path);
    if (kept) TakeAttributes(fd, *kept);
    return 0;
}

int AtomicFile::Write(std::string_view bytes) {
    if (fd_ < 0) return EBADF;
    return WriteAllOrErrno(fd_, bytes);
}

int AtomicFile::Commit() { return Finish(true); }

int AtomicFile::CommitNew() { return Finish(false); }

int AtomicFile::SetModified(std::int64_t seconds) {
    if (fd_ < 0) return EBADF;
    const struct timespec times[2] = {{static_cast<time_t>(seconds), 0},
                                      {static_cast<time_t>(seconds), 0}};
    return ::futimens(fd_, times) == 0 ? 0 : errno;
}

int AtomicFile::Finish(bool replace) {
    if (fd_ < 0) return EBADF;
    int error = 0;
    if (::close(fd_) != 0 && errno != EINTR) error = errno;
    fd_ = -1;
    const int base = folder_fd_ >= 0 ? folder_fd_ : AT_FDCWD;
    // A file made under its own name (OpenNewIn) is in place once closed.
    if (error == 0 && temporary_ != target_ &&
        (replace
             ? ::renameat(base, temporary_.c_str(), base, target_.c_str())
             : ::renameat2(base, temporary_.c_str(), base, target_.c_str(), RENAME_NOREPLACE)) != 0)
        error = errno;
    if (error != 0) {
        Abandon();
        return error;
    }
    UnmarkForRemoval(slot_);
    slot_ = -1;
    temporary_.clear();
    return 0;
}

void AtomicFile::Abandon() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (temporary_.empty()) return;
    ::unlinkat(folder_fd_ >= 0 ? folder_fd_ : AT_FDCWD, temporary_.c_str(), 0);
    UnmarkForRemoval(slot_);
    slot_ = -1;
    temporary_.clear();
}

std::string TemporaryStem(const std::string& target) {
    const std::size_t slash = target.rfind('/');
    if (slash == std::string::npos) return "." + target;
    return target.substr(0, slash + 1) + "." + target.substr(slash + 1);
}

OutputTarget InspectOutput(const std::string& path) {
    OutputTarget target;
    if (path.empty() || path == "-") {
        target.kind = OutputKind::kStandardOutput;
        return target;
    }
    target.file = FollowLinks(path);
    if (target.file.empty())
        return Refused("cannot follow the link " + path + ": " + Reason(errno));
    struct stat st {};
    if (::lstat(target.file.c_str(), &st) != 0) {
        if (errno != ENOENT) return Refused("cannot look at " + path + ": " + Reason(errno));
        const std::string folder = Parent(target.file);
        struct stat dir {};
        if (::stat(folder.c_str(), &dir) != 0) {
            return Refused(errno == ENOENT
                               ? "the folder " + folder + " does not exist"
                               : "cannot look at the folder " + folder + ": " + Reason(errno));
        }
        if (!S_ISDIR(dir.st_mode)) return Refused(folder + " is not a folder");
        if (::access(folder.c_str(), W_OK | X_OK) != 0)
            return Refused("cannot create files in the folder " + folder + ": " + Reason(errno));
        target.kind = OutputKind::kNewFile;
        return target;
    }
    if (S_ISREG(st.st_mode)) {
        if (!MayReplace({st.st_uid, st.st_gid, static_cast<unsigned>(st.st_mode & 07777)}))
            return Refused(path + " is write-protected (its mode forbids writing it)");
        target.kind = OutputKind::kRegularFile;
        return target;
    }
    if (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode)) {
        target.kind = OutputKind::kStream;
        return target;
    }
    if (S_ISDIR(st.st_mode)) return Refused(path + " is a folder");
    if (S_ISBLK(st.st_mode)) return Refused(path + " is a block device, not a file or a printer");
    return Refused(path + " is a socket, not a file");
}

bool IsTerminalPath(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISCHR(st.st_mode)) return false;
    const int fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    const bool terminal = ::isatty(fd) == 1;
    ::close(fd);
    return terminal;
}

std::string WriteOutput(const std::string& path, std::string_view bytes) {
    const OutputTarget target = InspectOutput(path);
    switch (target.kind) {
        case OutputKind::kRefused: return target.error;
        case OutputKind::kStandardOutput:
            if (!WriteAll(STDOUT_FILENO, bytes))
                return "cannot write to standard output: " + Reason(errno);
            return {};
        case OutputKind::kStream: {
            // Not blocking for want of a reader: a named pipe nobody reads is an error.
            const int fd =
                ::open(target.file.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
            if (fd < 0) {
                return errno == ENXIO ? "cannot write " + path + ": no program reads it"
                                      : "cannot open " + path + ": " + Reason(errno);
            }
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
            const bool written = WriteAll(fd, bytes);
            const int error = errno;
            const bool closed = ::close(fd) == 0 || errno == EINTR;
            if (!written) return "cannot write " + path + ": " + Reason(error);
            if (!closed) return "cannot write " + path + ": " + Reason(errno);
            return {};
        }
        case OutputKind::kNewFile:
        case OutputKind::kRegularFile: break;
    }
    AtomicFile file;
    const std::optional<KeptAttributes> kept =
        target.kind == OutputKind::kRegularFile ? RegularFileAttributes(target.file) : std::nullopt;
    if (const int error = file.Open(target.file, TemporaryStem(target.file), 0666, kept))
        return "cannot create " + path + ": " + Reason(error);
    if (const int error = file.Write(bytes)) return "cannot write " + path + ": " + Reason(error);
    if (const int error = file.Commit()) return "cannot write " + path + ": " + Reason(error);
    return {};
}

FileIdentity IdentifyFile(const std::string& path) {
    FileIdentity identity;
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        identity.exists = true;
        identity.device = st.st_dev;
        identity.inode = st.st_ino;
        // A file that exists is known by its device and inode alone: no path to resolve.
        return identity;
    }
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    const std::filesystem::path resolved = std::filesystem::weakly_canonical(absolute, error);
    identity.resolved = (error ? absolute.lexically_normal() : resolved).string();
    return identity;
}

bool SameFile(const FileIdentity& a, const FileIdentity& b) {
    if (a.exists && b.exists) return a.device == b.device && a.inode == b.inode;
    return !a.exists && !b.exists && a.resolved == b.resolved;
}

}  // namespace platform
