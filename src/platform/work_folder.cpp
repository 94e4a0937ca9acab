#include "platform/work_folder.hpp"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "dos/dos_disk.hpp"

namespace platform {

bool IsFolder(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool RemoveDosFile(const std::string& folder, std::string_view dos_name, std::string& error) {
    const std::string upper = dos::DosName(dos_name);
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) {
        error = std::strerror(errno);
        return false;
    }
    std::vector<std::string> matches;
    while (const dirent* entry = ::readdir(dir)) {
        if (dos::DosName(entry->d_name) == upper) matches.emplace_back(entry->d_name);
    }
    ::closedir(dir);
    for (const std::string& name : matches) {
        std::string path = folder + "/";
        path += name;
        struct stat st {};
        if (::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
        if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
            error = std::strerror(errno);
            return false;
        }
    }
    return true;
}

}  // namespace platform
