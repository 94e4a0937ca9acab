// Damage done to a raw FAT12 image in memory, for the tests of what finds it: an entry of one
// FAT copy set, a sector overwritten.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tavello::testing {

// Sets entry `unit` of the FAT12 table that starts at byte `fat` of `image`.
inline void PutFat12Entry(std::string& image, std::size_t fat, std::uint32_t unit,
                          std::uint32_t value) {
    const std::size_t at = fat + unit * 3 / 2;
    auto lo = static_cast<std::uint8_t>(image.at(at));
    auto hi = static_cast<std::uint8_t>(image.at(at + 1));
    if (unit % 2 == 0) {
        lo = static_cast<std::uint8_t>(value);
        hi = static_cast<std::uint8_t>((hi & 0xF0) | ((value >> 8) & 0x0F));
    } else {
        lo = static_cast<std::uint8_t>((lo & 0x0F) | ((value << 4) & 0xF0));
        hi = static_cast<std::uint8_t>(value >> 4);
    }
    image[at] = static_cast<char>(lo);
    image[at + 1] = static_cast<char>(hi);
}

// Fills sector `sector` of 512 bytes with `pattern` repeated.
inline void FillSector(std::string& image, std::size_t sector, std::string_view pattern) {
    for (std::size_t at = 0; at < 512; ++at)
        image.at(sector * 512 + at) = pattern[at % pattern.size()];
}

}  // namespace tavello::testing
