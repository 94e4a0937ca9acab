// Making a tree of new files under a folder the user names, without ever following a
// symbolic link below it: each folder is made and opened by descriptor from the one above,
// and a link, a file or anything else standing where a folder goes is a failure, not a way out.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

// What stands at a path, the last part's link not followed.
enum class PathKind { kNothing, kFile, kFolder, kLink, kOther };
PathKind LookAt(const std::string& path);

// An open folder, closed with its handle.
class FolderHandle {
  public:
    FolderHandle() = default;
    ~FolderHandle();
    FolderHandle(FolderHandle&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    FolderHandle& operator=(FolderHandle&& other) noexcept;
    FolderHandle(const FolderHandle&) = delete;
    FolderHandle& operator=(const FolderHandle&) = delete;

    // The folder at `path`, its links followed (the user named it); 0 or the errno.
    int Open(const std::string& path);
    // The folder `name` inside `parent`, made when it is not there; 0 or the errno (ENOTDIR
    // or ELOOP when a file or a link stands there). `made` says whether it was made now.
    int MakeIn(const FolderHandle& parent, const std::string& name, bool& made);

    // Sets the folder's modification (and access) time, in seconds since the epoch; 0 or the
    // errno. Set once its entries are written, it stays.
    int SetModified(std::int64_t seconds) const;

    int fd() const { return fd_; }

  private:
    int fd_ = -1;
};

// The seconds since the epoch of a date and time in the local time zone, as the system's
// rules for it take them (daylight saving time included).
std::int64_t LocalSeconds(int year, int month, int day, int hour, int minute, int second);

}  // namespace platform
