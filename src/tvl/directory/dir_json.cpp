/*
 * Renders a directory listing as indented JSON, unpacking the 16-bit DOS date and time of each
 * entry into text.
 */
#include "directory/dir_json.hpp"

#include <cstdio>
#include <nlohmann/json.hpp>

#include "dos/cp437.hpp"

namespace tvl::directory {

// The year since 1980 is in the top seven bits, then four bits of month and five of day: 0x0E61 is
// 7, 3, 1, so 1987-03-01. Nothing is range-checked, and 0 gives 1980-00-00.
std::string DosDateText(std::uint16_t date) {
    char text[16];
    std::snprintf(text, sizeof text, "%04u-%02u-%02u", 1980u + (date >> 9), (date >> 5) & 15u,
                  date & 31u);
    return text;
}

// Seconds are stored halved, so the text shows even ones only: 0x63C0 is 12, 30, 0, so 12:30:00.
std::string DosTimeText(std::uint16_t time) {
    char text[16];
    std::snprintf(text, sizeof text, "%02u:%02u:%02u", time >> 11, (time >> 5) & 63u,
                  (time & 31u) * 2);
    return text;
}

std::string DirJson(std::string_view source, const image::DirListing& listing) {
    nlohmann::ordered_json entries = nlohmann::ordered_json::array();
    for (const fat::RootEntry& entry : listing.entries) {
        entries.push_back({{"name", dos::Cp437GlyphsToUtf8(entry.name)},
                           {"size", entry.size},
                           {"date", DosDateText(entry.date)},
                           {"time", DosTimeText(entry.time)},
                           {"attributes", fat::AttributeLetters(entry.attributes)}});
    }
    const nlohmann::ordered_json volume = {
        {"source", std::string(source)},
        {"format", listing.report_format.empty() ? listing.format : listing.report_format},
        {"label", dos::Cp437GlyphsToUtf8(listing.volume_label)},
        {"free_bytes", listing.stats.FreeBytes()},
        {"total_bytes", listing.stats.TotalBytes()},
        {"entries", entries}};
    // A source path may hold bytes that are not UTF-8; `replace` substitutes them where dump would
    // otherwise throw.
    return volume.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

}  // namespace tvl::directory
