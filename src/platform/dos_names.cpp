/*
 * Lists the folder through a WorkFolder that lives for this one call, keeping each found entry's
 * name in Find's order.
 */
#include "platform/dos_names.hpp"

#include "platform/work_folder.hpp"

namespace platform {

std::vector<std::string> DosNameEntries(const std::string& folder, std::string_view dos_name) {
    WorkFolder work(folder);
    std::vector<std::string> names;
    for (DosEntry& entry : work.Find(dos_name)) names.push_back(std::move(entry.name));
    return names;
}

}  // namespace platform
