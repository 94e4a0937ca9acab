// Finding a DOS name among the entries of a folder of this machine: DOS names have no case,
// so a work file written elsewhere as "tempfile.zqw" is the file TEMPFILE.ZQW.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The entries of `folder` (names, not paths) that are `dos_name` in some case: the exact
// upper-case name first when it is there, then the other spellings in the folder's order.
// Empty when the folder has none or cannot be opened; the upper-case name alone when it
// cannot be listed. Each call lists the folder: a stage looking for several names holds one
// WorkFolder instead.
std::vector<std::string> DosNameEntries(const std::string& folder, std::string_view dos_name);

}  // namespace platform
