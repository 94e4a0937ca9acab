#include "platform/work_folder.hpp"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/dos_names.hpp"

namespace platform {

bool IsFolder(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool RemoveDosFile(const std::string& folder, std::string_view dos_name, std::string& error) {
    // A folder that cannot be listed is an error here, not a folder without the file.
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) {
        error = std::strerror(errno);
        return false;
    }
    ::closedir(dir);
    struct stat st {};
    for (const std::string& name : platform::DosNameEntries(folder, dos_name)) {
        std::string path = folder;
        path += '/';
        path += name;
        if (::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
        if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
            error = std::strerror(errno);
            return false;
        }
    }
    return true;
}

}  // namespace platform
