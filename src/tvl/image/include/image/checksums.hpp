// The checksums collectors keep of a diskette image (the CRC-32, MD5 and SHA-1 of DAT files),
// taken over the image's bytes as they pass once, with its length.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "shared/failure.hpp"

namespace tvl::image {

struct ImageSums {
    std::uint64_t bytes = 0;
    std::string crc32;  // lower-case hexadecimal, 8 digits
    std::string md5;    // 32 digits
    std::string sha1;   // 40 digits
    bool empty() const { return crc32.empty(); }
};

// Whether images can be summed in this program: in tvl, whether the module that takes the sums
// loads (the first call loads it), else why not, naming the missing file; elsewhere always.
// Asked before the first Checksums is made, whose making then cannot fail.
Status ChecksumsReady();

class Checksums {
  public:
    Checksums();
    ~Checksums();
    Checksums(const Checksums&) = delete;
    Checksums& operator=(const Checksums&) = delete;

    void Add(std::span<const std::uint8_t> bytes);
    // The sums of every byte added so far.
    ImageSums Finish() const;

  private:
    struct State;
    std::unique_ptr<State> state_;
};

// The sums of bytes held whole.
inline ImageSums SumsOf(std::span<const std::uint8_t> bytes) {
    Checksums sums;
    sums.Add(bytes);
    return sums.Finish();
}

}  // namespace tvl::image
