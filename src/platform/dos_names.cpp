#include "platform/dos_names.hpp"

#include <dirent.h>
#include <sys/stat.h>

#include "dos/dos_disk.hpp"

namespace platform {

std::vector<std::string> DosNameEntries(const std::string& folder, std::string_view dos_name) {
    const std::string upper = dos::DosName(dos_name);
    std::vector<std::string> found;
    struct stat st {};
    if (::lstat((folder + "/" + upper).c_str(), &st) == 0) found.push_back(upper);
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != upper && dos::DosName(name) == upper) found.push_back(name);
        }
        ::closedir(dir);
    }
    return found;
}

}  // namespace platform
