// The sectors of an image that its source records as damaged: a dump's sectors read with a
// data error, or holding no data at all. They are kept beside the image's bytes, which stand
// in for them as the dump holds them, so that a check can name the files they belong to.
#pragma once

#include <cstdint>

namespace tvl::fat {

enum class SectorDamage : std::uint8_t {
    kDataError,    // read with a data error: its bytes are those the dump holds
    kUnavailable,  // no data recorded, or the sector missing from its track: zeros stand in
};

// A damaged sector: where its bytes lie in the image.
struct SectorMark {
    std::uint64_t offset = 0;
    std::uint32_t length = 0;
    SectorDamage damage = SectorDamage::kDataError;
    bool operator==(const SectorMark&) const = default;
};

}  // namespace tvl::fat
