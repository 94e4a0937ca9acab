// The bytes of a diskette image, read by offset: a file or a drive on the machine, or bytes
// held in memory by the tests and the fuzzer. The directory stage asks only for the boot
// sector, the FAT and the root directory, never for the whole image.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>

#include "shared/failure.hpp"

namespace tvl::fat {

class ImageReader {
  public:
    virtual ~ImageReader() = default;
    // Bytes in the image.
    virtual std::uint64_t Size() const = 0;
    // Reads up to out.size() bytes at `offset` and gives how many it read (fewer only at the
    // end), or why the bytes cannot be read.
    virtual Result<std::size_t> ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) = 0;
};

class MemoryImage : public ImageReader {
  public:
    explicit MemoryImage(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    std::uint64_t Size() const override { return bytes_.size(); }
    Result<std::size_t> ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) override {
        if (offset >= bytes_.size()) return std::size_t{0};
        const std::size_t n =
            std::min<std::size_t>(out.size(), bytes_.size() - static_cast<std::size_t>(offset));
        std::memcpy(out.data(), bytes_.data() + offset, n);
        return n;
    }

  private:
    std::span<const std::uint8_t> bytes_;
};

}  // namespace tvl::fat
