// The volume `tvl dir --json` prints: what was read and every entry of the listing.
#pragma once

#include <string>
#include <string_view>

#include "directory/dir_stage.hpp"

namespace tvl {

// {"source", "format", "label", "free_bytes", "total_bytes", "entries": [{"name", "size",
// "date", "time", "attributes"}]}; PC characters as UTF-8, dates as YYYY-MM-DD, times as
// HH:MM:SS, attributes as the letters of the DOS directory command (R H S V D A).
std::string DirJson(std::string_view source, const DirListing& listing);

}  // namespace tvl
