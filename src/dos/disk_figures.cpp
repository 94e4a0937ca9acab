#include "dos/disk_figures.hpp"

#include <cmath>

namespace dos {

DiskFigures ComputeDiskFigures(float sectors_per_unit, float bytes_per_sector, float free_units,
                               float total_units) {
    DiskFigures figures;
    // One sector per allocation unit is how a single-sided diskette of DOS is formatted.
    figures.sides_code = sectors_per_unit == 1.0f ? "1S" : "2S";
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
