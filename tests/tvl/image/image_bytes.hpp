// Image bytes for the directory stage's tests: text as the byte span the readers take, and the
// checksums of bytes given whole.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "image/checksums.hpp"

namespace tvl::testing {

inline std::span<const std::uint8_t> Bytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

inline image::ImageSums SumsOf(std::string_view bytes) { return image::SumsOf(Bytes(bytes)); }

}  // namespace tvl::testing
