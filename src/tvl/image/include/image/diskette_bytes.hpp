// The whole of a diskette's bytes by offset, whichever source gave them: a raw image file or
// drive read where it lies, or an archive's member or a container's decoded sectors held in
// memory. Beside them, what the source says of sectors it could not read whole.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fat/image_reader.hpp"
#include "fat/sector_marks.hpp"

namespace tvl::image {

// The most bytes held in memory for one diskette: far more than any diskette's, while a member
// that would decompress to gigabytes is refused before it is held.
inline constexpr std::size_t kMaxHeldDisketteBytes = 64 * 1024 * 1024;

struct DisketteBytes {
    std::unique_ptr<fat::ImageReader> image;
    // The sectors the source marks, in rising offset; empty for a raw image, which marks none.
    std::vector<fat::SectorMark> marks;
};

// Bytes held in memory, owned.
class HeldImage : public fat::ImageReader {
  public:
    explicit HeldImage(std::string bytes) : bytes_(std::move(bytes)) {}
    std::uint64_t Size() const override { return bytes_.size(); }
    Result<std::size_t> ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) override {
        return fat::MemoryImage(
                   std::span(reinterpret_cast<const std::uint8_t*>(bytes_.data()), bytes_.size()))
            .ReadAt(offset, out);
    }

  private:
    std::string bytes_;
};

}  // namespace tvl::image
