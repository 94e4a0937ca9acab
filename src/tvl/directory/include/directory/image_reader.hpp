// The bytes of a diskette image, read by offset: a file or a drive on the machine, or bytes
// held in memory by the tests and the fuzzer. The directory stage asks only for the boot
// sector, the FAT and the root directory, never for the whole image.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>

namespace tvl {

class ImageReader {
  public:
    virtual ~ImageReader() = default;
    // Bytes in the image.
    virtual std::uint64_t Size() const = 0;
    // Reads up to out.size() bytes at `offset` and gives how many it read (fewer only at the
    // end), or -1 with `error` set when the bytes cannot be read.
    virtual long long ReadAt(std::uint64_t offset, std::span<std::uint8_t> out,
                             std::string& error) = 0;
};

class MemoryImage : public ImageReader {
  public:
    explicit MemoryImage(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    std::uint64_t Size() const override { return bytes_.size(); }
    long long ReadAt(std::uint64_t offset, std::span<std::uint8_t> out, std::string&) override {
        if (offset >= bytes_.size()) return 0;
        const std::size_t n =
            std::min<std::size_t>(out.size(), bytes_.size() - static_cast<std::size_t>(offset));
        std::memcpy(out.data(), bytes_.data() + offset, n);
        return static_cast<long long>(n);
    }

  private:
    std::span<const std::uint8_t> bytes_;
};

}  // namespace tvl
