// Writing a file so that it is never seen half written, and the outputs of the suite's
// commands: a regular file is replaced whole through a temporary file beside it, while a
// character device (a printer), a named pipe and standard output are written straight into.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// A replaced file's owner, group and permission bits, which the new file takes over.
struct KeptAttributes {
    unsigned uid = 0;
    unsigned gid = 0;
    unsigned mode = 0;  // the permission bits, set-id and sticky bits included
};

// The attributes of the regular file at `path` (links not followed); none when it is not one.
std::optional<KeptAttributes> RegularFileAttributes(const std::string& path);

// Whether the file's own permission bits let this user replace it. The superuser may write
// anything, yet a file marked read-only for everyone is still not to be replaced. The second
// form takes the effective user id already asked.
bool MayReplace(const KeptAttributes& file);
bool MayReplace(const KeptAttributes& file, unsigned effective_uid);

// A new file written under a unique hidden name beside its target and renamed over the
// target once complete, so the target is always the old file or the whole new one. The
// temporary file is created exclusively and never through a symbolic link (one planted at its
// name is stepped over), and it is marked for removal on a signal that ends the process, with
// no moment between its creation and its mark. Destroyed uncommitted, it is removed. The
// first file a process makes sets the file-size signal aside: a file-size limit is then a
// failed write (EFBIG), not the end of the program.
class AtomicFile {
  public:
    AtomicFile() = default;
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Creates `stem`.<pid>.<n> for `target`; 0 or the errno of the failure. With `kept`, the
    // file takes those attributes, never open to anyone the kept file is not; without, it is
    // created with `mode` less the umask.
    int Open(const std::string& target, const std::string& stem, unsigned mode = 0666,
             const std::optional<KeptAttributes>& kept = std::nullopt);
    // The same for the file `name` of the open folder `folder_fd` (at `folder`, for the mark),
    // reached through the descriptor: .`name`.<pid>.<n> beside it, renamed to `name`. The
    // caller keeps the folder open for the file's life.
    int OpenIn(int folder_fd, const std::string& folder, const std::string& name,
               unsigned mode = 0666, const std::optional<KeptAttributes>& kept = std::nullopt);
    // The same in a folder the caller has just made, where no file of anyone else can be
    // replaced: `name` itself is created, exclusively (EEXIST when something has come there
    // since), marked for removal as a temporary file is, and committed without a rename.
    int OpenNewIn(int folder_fd, const std::string& folder, const std::string& name,
                  unsigned mode = 0666, const std::optional<KeptAttributes>& kept = std::nullopt);
    bool IsOpen() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    const std::string& temporary() const { return temporary_; }
    const std::string& target() const { return target_; }

    // Writes every byte; 0 or the errno.
    int Write(std::string_view bytes);
    // Closes the file and renames it over the target; 0 or the errno (the temporary file is
    // then gone). No flush to the device: the rename alone makes the file whole or absent.
    int Commit();
    // Renames it into place only where nothing stands under the target's name: EEXIST, and
    // the temporary file gone, when something does.
    int CommitNew();
    // Sets the file's modification (and access) time, in seconds since the epoch; 0 or the
    // errno. Set after the last write, it stays through the commit.
    int SetModified(std::int64_t seconds);
    // Closes and removes the temporary file.
    void Abandon();

  private:
    int Finish(bool replace);
    int Create(int folder_fd, std::string target, const std::string& stem,
               const std::string& mark_prefix, unsigned mode,
               const std::optional<KeptAttributes>& kept, bool numbered = true);

    int fd_ = -1;
    int slot_ = -1;       // the temporary file's mark for removal
    int folder_fd_ = -1;  // the folder target_ and temporary_ are in; -1 for the current one
    std::string target_;
    std::string temporary_;
};

// The stem of `target`'s temporary files: its folder and "." before its name.
std::string TemporaryStem(const std::string& target);

// What an output path names, its symbolic links followed.
enum class OutputKind {
    kStandardOutput,  // "" or "-"
    kNewFile,         // nothing there yet, in an existing folder
    kRegularFile,     // replaced whole, its mode kept
    kStream,          // a character device or a named pipe, written straight into
    kRefused,         // `error` says why
};
struct OutputTarget {
    OutputKind kind = OutputKind::kRefused;
    std::string file;   // the file written: the path with its links followed
    std::string error;  // for kRefused: "PATH is a folder", "the folder X does not exist", ...
};
OutputTarget InspectOutput(const std::string& path);

// Whether `path` names a terminal (a character device that is one, links followed).
bool IsTerminalPath(const std::string& path);

// Writes `bytes` as the output `path` (see OutputKind). "" or a message naming the path with
// the system's reason: "cannot create PATH: ...", "cannot write PATH: ...".
std::string WriteOutput(const std::string& path, std::string_view bytes);

// Which file a path names, to tell whether two paths are the same file: its device and inode
// where it exists, else the absolute path with its links and dots resolved (left empty for a
// file that exists, which its inode tells apart).
struct FileIdentity {
    bool exists = false;
    unsigned long long device = 0;
    unsigned long long inode = 0;
    std::string resolved;
};
FileIdentity IdentifyFile(const std::string& path);
bool SameFile(const FileIdentity& a, const FileIdentity& b);

}  // namespace platform
