// The folder that receives a stage's work files.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// Whether the path is an existing folder (after symbolic links).
bool IsFolder(const std::string& path);

// Removes the folder's file of this DOS name, in whatever case it is spelt. True when no
// such file is left; `error` says why otherwise.
bool RemoveDosFile(const std::string& folder, std::string_view dos_name, std::string& error);

}  // namespace platform
