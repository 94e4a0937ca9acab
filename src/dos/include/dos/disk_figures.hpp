// The diskette's figures for its label, from the four numbers the directory stage leaves in
// TEMPSTAT.ZQW: sectors per allocation unit, bytes per sector, free units, total units.
#pragma once

#include <optional>
#include <string>

namespace dos {

struct DiskFigures {
    std::string sides_code;           // "1S" or "2S", by SidesCode
    std::optional<float> free_bytes;  // none when the product leaves single precision
    std::optional<float> used_bytes;
};

// The sides code: "1S" for one sector per allocation unit on a diskette of at most 184,320
// bytes (total units x sectors per unit x bytes per sector), which are the single-sided
// formats of DOS; every larger diskette, and every other unit size, is double-sided.
inline constexpr double kLargestSingleSidedBytes = 184320;
std::string SidesCode(float sectors_per_unit, float bytes_per_sector, float total_units);

// In single precision, one operation at a time, rounded after each: the label shows exactly
// the figures the program has always shown, the last digit included.
DiskFigures ComputeDiskFigures(float sectors_per_unit, float bytes_per_sector, float free_units,
                               float total_units);

}  // namespace dos
