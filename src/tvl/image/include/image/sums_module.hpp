// What the checksum module tvl-sums.so offers the directory stage: the sums of Checksums, taken
// by zlib and nettle. tvl loads them with the module, when an image is first summed (--report,
// --json, a catalogue, an archive's members), so that a plain `tvl dir` maps neither.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "image/checksums.hpp"

namespace tvl::image {

inline constexpr const char* kSumsModuleFile = "tvl-sums.so";
inline constexpr const char* kSumsModuleSymbol = "tvl_sums_module";

// The sums of one run of bytes, as Checksums keeps them.
class ImageSummer {
  public:
    virtual ~ImageSummer() = default;
    virtual void Add(std::span<const std::uint8_t> bytes) = 0;
    virtual ImageSums Finish() const = 0;
};

struct SumsModuleEntry {
    const char* version;
    std::unique_ptr<ImageSummer> (*start)(Digests digests);
};

}  // namespace tvl::image
