/*
 * Bytes leave the stream only through Pull, which sums them, counts them in position_ and holds
 * them to the limit, so the checksums take them once and in stream order whichever method asks.
 * FillKept, Skip and the reading methods loop over it until they have enough or ended_ is set. The
 * head is filled before anything past it is pulled, which keeps kept_ equal to the stream's first
 * bytes.
 */
#include "image/streamed_image.hpp"

#include <algorithm>
#include <array>
#include <cstring>

namespace tvl::image {

StreamedImage::StreamedImage(ByteStream& stream, std::optional<std::uint64_t> declared_size,
                             Checksums* sums, std::uint64_t limit)
    : stream_(stream), declared_(declared_size), sums_(sums), limit_(limit) {}

Result<std::size_t> StreamedImage::Pull(std::span<std::uint8_t> out) {
    // An empty buffer returns before Read, whose 0 would otherwise be taken for the end and set
    // ended_ for good.
    if (ended_ || out.empty()) return std::size_t{0};
    Result<std::size_t> got = stream_.Read(out);
    if (!got) return got;
    if (*got == 0) {
        ended_ = true;
        return got;
    }
    if (sums_ != nullptr) sums_->Add(out.first(*got));
    position_ += *got;
    if (position_ > limit_)
        return Failure{FailureKind::kNotFat,
                       "it inflates past " + SizeWords(limit_) +
                           ", more than any diskette image it could be (a zip bomb?)"};
    return got;
}

Status StreamedImage::FillKept(std::size_t count) {
    count = std::min(count, kKeptBytes);
    while (kept_.size() < count && !ended_) {
        const std::size_t had = kept_.size();
        // Grown so that Pull writes in place, then cut to what arrived: with 512 bytes kept, 4096
        // wanted and 1000 given, it ends at 1512 and the loop asks for the other 2584.
        kept_.resize(count);
        const Result<std::size_t> n = Pull(std::span(kept_).subspan(had));
        kept_.resize(had + (n ? *n : 0));
        if (!n) return n.failure();
    }
    return Done();
}

Status StreamedImage::Skip(std::uint64_t count) {
    std::array<std::uint8_t, 64 * 1024> scratch{};
    while (count > 0 && !ended_) {
        const std::size_t want =
            static_cast<std::size_t>(std::min<std::uint64_t>(count, scratch.size()));
        const Result<std::size_t> n = Pull(std::span(scratch).first(want));
        if (!n) return n.failure();
        count -= *n;
    }
    return Done();
}

Result<std::span<const std::uint8_t>> StreamedImage::Head(std::size_t count) {
    if (const Status filled = FillKept(count); !filled) return filled.failure();
    return std::span<const std::uint8_t>(kept_).first(std::min(count, kept_.size()));
}

// A read across the head's edge takes both paths: 1000 bytes at offset 65000 are 536 copied from
// kept_, then 464 pulled from the stream. A count below out.size() means the stream has ended.
Result<std::size_t> StreamedImage::ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) {
    std::size_t done = 0;
    while (done < out.size()) {
        const std::uint64_t at = offset + done;
        if (at < kKeptBytes) {
            const std::uint64_t end = std::min<std::uint64_t>(offset + out.size(), kKeptBytes);
            if (const Status filled = FillKept(static_cast<std::size_t>(end)); !filled)
                return filled.failure();
            if (at >= kept_.size()) break;
            const std::size_t n =
                static_cast<std::size_t>(std::min<std::uint64_t>(end, kept_.size()) - at);
            std::memcpy(out.data() + done, kept_.data() + at, n);
            done += n;
            if (kept_.size() < end) break;
            continue;
        }
        // Without this, a first read far past the head would let Skip discard bytes that a later
        // read at offset 0 needs.
        if (const Status filled = FillKept(kKeptBytes); !filled) return filled.failure();
        if (at < position_)
            return Failure{FailureKind::kUnreadable,
                           "the image was asked for bytes it has already passed"};
        if (const Status skipped = Skip(at - position_); !skipped) return skipped.failure();
        if (ended_) break;
        const Result<std::size_t> n = Pull(out.subspan(done));
        if (!n) return n.failure();
        if (*n == 0) break;
        done += *n;
    }
    return done;
}

Status StreamedImage::Drain() {
    if (Status filled = FillKept(kKeptBytes); !filled) return filled;
    // The count only has to outlast the stream: Skip stops at ended_.
    return Skip(UINT64_MAX);
}

Result<std::string> StreamedImage::ReadWhole(std::size_t max_bytes) {
    if (const Status filled = FillKept(kKeptBytes); !filled) return filled.failure();
    // Pull goes on from position_, so the result is whole only if nothing past the head was taken
    // earlier.
    std::string bytes(kept_.begin(), kept_.end());
    std::array<std::uint8_t, 64 * 1024> chunk{};
    while (!ended_) {
        const Result<std::size_t> n = Pull(chunk);
        if (!n) return n.failure();
        bytes.append(reinterpret_cast<const char*>(chunk.data()), *n);
        if (bytes.size() > max_bytes)
            return Failure{FailureKind::kNotFat, "larger than " + SizeWords(max_bytes) +
                                                     ", more than any diskette's image"};
    }
    return bytes;
}

}  // namespace tvl::image
