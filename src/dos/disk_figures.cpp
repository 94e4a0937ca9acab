#include "dos/disk_figures.hpp"

#include <cmath>

namespace dos {

std::string SidesCode(float sectors_per_unit, float bytes_per_sector, float total_units) {
    // DOS gave the single-sided diskettes one sector per unit, but the high-density ones too:
    // the size tells them apart. In double precision, where the product of any three
    // single-precision numbers is exact enough to compare.
    const double bytes = static_cast<double>(total_units) * sectors_per_unit * bytes_per_sector;
    return sectors_per_unit == 1.0f && bytes <= kLargestSingleSidedBytes ? "1S" : "2S";
}

DiskFigures ComputeDiskFigures(float sectors_per_unit, float bytes_per_sector, float free_units,
                               float total_units) {
    DiskFigures figures;
    figures.sides_code = SidesCode(sectors_per_unit, bytes_per_sector, total_units);
    // Each product and difference is rounded to single precision before the next operation
    // (the build allows no fused multiply-add and no wider intermediate).
    const float product = sectors_per_unit * bytes_per_sector;
    const float free_bytes = product * free_units;
    if (std::isfinite(product) && std::isfinite(free_bytes)) figures.free_bytes = free_bytes;
    const float difference = total_units - free_units;
    const float scaled = difference * sectors_per_unit;
    const float used_bytes = scaled * bytes_per_sector;
    if (std::isfinite(difference) && std::isfinite(scaled) && std::isfinite(used_bytes))
        figures.used_bytes = used_bytes;
    return figures;
}

}  // namespace dos
