// A folder where a diskette is mounted: its names, with their DOS attributes and short names
// where the file system gives them, and the figures of the mounted file system.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// Whether the folder is the top of a mounted file system (its device differs from its
// parent's, or it is the root). `error` is set when the folder cannot be examined.
bool IsMountPoint(const std::string& folder, std::string& error);

struct FolderEntry {
    std::string name;        // as the file system gives it (UTF-8 on most systems)
    std::string short_name;  // the DOS short name, empty when the file system has none
    bool hidden = false;
    bool system = false;
};

struct MountedFolder {
    std::string error;                 // empty when the folder was read
    bool fat = false;                  // the file system gave short names and attributes
    std::vector<FolderEntry> entries;  // in the order the file system lists them
    bool cut = false;                  // more entries than asked for; the rest left unread
    std::uint64_t block_size = 0;      // the file system's allocation unit in bytes
    std::uint64_t total_blocks = 0;
    std::uint64_t free_blocks = 0;
    std::uint32_t sector_size = 512;  // the device's, or 512 when it cannot be found
    bool sector_size_known = false;
};

// Reads at most `max_entries` names of the folder (neither "." nor "..") and the figures of
// its file system. Unix dot files count as hidden on file systems without DOS attributes.
MountedFolder ReadMountedFolder(const std::string& folder, std::size_t max_entries);

}  // namespace platform
