// The volume `tvl dir --json` prints: what was read and every entry of the listing.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "directory/dir_stage.hpp"

namespace tvl::directory {

// {"source", "format", "label", "free_bytes", "total_bytes", "entries": [{"name", "size",
// "date", "time", "attributes"}]}; PC characters as UTF-8, dates as YYYY-MM-DD, times as
// HH:MM:SS, attributes as the letters of the DOS directory command (R H S V D A).
std::string DirJson(std::string_view source, const image::DirListing& listing);

// A directory entry's date and time as the JSON gives them: "1987-03-01", "12:30:00"; its
// attributes are fat::AttributeLetters.
std::string DosDateText(std::uint16_t date);
std::string DosTimeText(std::uint16_t time);

}  // namespace tvl::directory
