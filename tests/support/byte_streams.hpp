// Streams of bytes for the readers of archive members: bytes held in memory, given a few at a
// time as an archive's decompressor gives them, failing at a chosen point as a damaged member
// does, and a long made-up stream that is never held whole.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

#include "image/streamed_image.hpp"

namespace tavello::testing {

class PieceStream : public tvl::image::ByteStream {
  public:
    // `bytes` given at most `piece` at a time; from byte `fail_at` on, a read error.
    PieceStream(std::string_view bytes, std::size_t piece, std::size_t fail_at = SIZE_MAX)
        : bytes_(bytes), piece_(piece), fail_at_(fail_at) {}
    tvl::Result<std::size_t> Read(std::span<std::uint8_t> out) override {
        if (at_ >= fail_at_) return tvl::Failure{tvl::FailureKind::kUnreadable, "damaged"};
        std::size_t n = std::min({out.size(), piece_, bytes_.size() - at_});
        n = std::min(n, fail_at_ - at_);
        std::memcpy(out.data(), bytes_.data() + at_, n);
        at_ += n;
        return n;
    }
    std::size_t given() const { return at_; }

  private:
    std::string_view bytes_;
    std::size_t piece_;
    std::size_t fail_at_;
    std::size_t at_ = 0;
};

// `length` bytes, byte i being (i * 7 + i / 4096) mod 256: long, and never in memory whole.
class MadeUpStream : public tvl::image::ByteStream {
  public:
    explicit MadeUpStream(std::uint64_t length) : length_(length) {}
    static std::uint8_t ByteAt(std::uint64_t i) {
        return static_cast<std::uint8_t>(i * 7 + i / 4096);
    }
    tvl::Result<std::size_t> Read(std::span<std::uint8_t> out) override {
        const std::size_t n =
            static_cast<std::size_t>(std::min<std::uint64_t>(out.size(), length_ - at_));
        for (std::size_t k = 0; k < n; ++k) out[k] = ByteAt(at_ + k);
        at_ += n;
        return n;
    }

  private:
    std::uint64_t length_;
    std::uint64_t at_ = 0;
};

}  // namespace tavello::testing
