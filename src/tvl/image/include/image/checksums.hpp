// The checksums collectors keep of a diskette image (the CRC-32, MD5 and SHA-1 of DAT files),
// taken over the image's bytes as they pass once, with its length: all three, or only those a
// caller asks for, since each digest costs a pass of its own over every byte.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "shared/failure.hpp"

namespace tvl::image {

struct ImageSums {
    std::uint64_t bytes = 0;
    std::string crc32;  // lower-case hexadecimal, 8 digits
    std::string md5;    // 32 digits
    std::string sha1;   // 40 digits
    // A digest not asked for is empty; sums with none are none taken.
    bool empty() const { return crc32.empty() && md5.empty() && sha1.empty(); }
};

// Which digests are taken.
struct Digests {
    bool crc32 = true;
    bool md5 = true;
    bool sha1 = true;
    Digests& operator|=(const Digests& other) {
        crc32 = crc32 || other.crc32;
        md5 = md5 || other.md5;
        sha1 = sha1 || other.sha1;
        return *this;
    }
    bool operator==(const Digests&) const = default;
};

inline constexpr Digests kNoDigests{false, false, false};

// Which digests an image is summed for, by its length: those its readers need of an image of
// that length. By default all three, whatever the length.
struct DigestPlan {
    Digests any_length;                          // wanted of every image
    std::map<std::uint64_t, Digests> by_length;  // wanted besides of an image of that length
    // The digests of an image of `length` bytes; of one whose length is not known before its
    // bytes pass (a bare compressed image), every digest any length wants.
    Digests For(std::optional<std::uint64_t> length) const {
        Digests wanted = any_length;
        if (!length) {
            for (const auto& [each, digests] : by_length) wanted |= digests;
        } else if (const auto at = by_length.find(*length); at != by_length.end()) {
            wanted |= at->second;
        }
        return wanted;
    }
};

// Whether images can be summed in this program: in tvl, whether the module that takes the sums
// loads (the first call loads it), else why not, naming the missing file; elsewhere always.
// Asked before the first Checksums is made, whose making then cannot fail.
Status ChecksumsReady();

class Checksums {
  public:
    explicit Checksums(Digests digests = {});
    ~Checksums();
    Checksums(const Checksums&) = delete;
    Checksums& operator=(const Checksums&) = delete;

    void Add(std::span<const std::uint8_t> bytes);
    // The sums of every byte added so far: the digests not taken are empty.
    ImageSums Finish() const;

  private:
    struct State;
    std::unique_ptr<State> state_;
};

// The sums of bytes held whole.
inline ImageSums SumsOf(std::span<const std::uint8_t> bytes, Digests digests = {}) {
    Checksums sums(digests);
    sums.Add(bytes);
    return sums.Finish();
}

}  // namespace tvl::image
