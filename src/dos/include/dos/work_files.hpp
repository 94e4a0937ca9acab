// The five work files the suite's stages pass a diskette on by: the directory stage writes the
// first three, tavello reads them and writes the last two for the label. Their names are the
// stages' contract, in capitals as DOS gives them.
#pragma once

#include <array>
#include <string_view>

namespace dos {

inline constexpr std::string_view kDriveFile = "DISKLTR.ZQW";       // the drive the diskette is in
inline constexpr std::string_view kNameListFile = "TEMPLIB.ZQW";    // its file names, unsorted
inline constexpr std::string_view kDiskStatsFile = "TEMPSTAT.ZQW";  // its four disk numbers
inline constexpr std::string_view kSortedNamesFile = "TEMPFILE.ZQW";  // the names, sorted
inline constexpr std::string_view kLabelRecordFile = "NAMEDISK.ZQW";  // the label record

// In the order the stages write them.
inline constexpr std::array<std::string_view, 5> kWorkFiles = {
    kDriveFile, kNameListFile, kDiskStatsFile, kSortedNamesFile, kLabelRecordFile};

}  // namespace dos
