// Any bytes taken as an archive member, given in pieces as a decompressor gives them: the
// directory stage reads the stream exactly as it reads the same bytes held whole, never a crash,
// never a read of bytes already passed, and the checksums cover every byte.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <span>
#include <string>

#include "directory/dir_stage.hpp"
#include "image/checksums.hpp"
#include "image/streamed_image.hpp"

namespace {

class Pieces : public tvl::image::ByteStream {
  public:
    Pieces(std::span<const std::uint8_t> bytes, std::size_t piece) : bytes_(bytes), piece_(piece) {}
    tvl::Result<std::size_t> Read(std::span<std::uint8_t> out) override {
        const std::size_t n = std::min({out.size(), piece_, bytes_.size() - at_});
        std::memcpy(out.data(), bytes_.data() + at_, n);
        at_ += n;
        return n;
    }

  private:
    std::span<const std::uint8_t> bytes_;
    std::size_t piece_;
    std::size_t at_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    // The first byte sets the pieces' size and whether the length is declared.
    const std::size_t piece = 1 + data[0] * 37u;
    const bool declared = (data[0] & 1) != 0;
    const std::span<const std::uint8_t> image(data + 1, size - 1);

    tvl::fat::MemoryImage whole(image);
    const tvl::Result<tvl::image::DirListing> expected =
        tvl::image::ReadDisketteImage(whole, false);

    Pieces stream(image, piece);
    tvl::image::Checksums sums;
    tvl::image::StreamedImage streamed(
        stream, declared ? std::optional<std::uint64_t>(image.size()) : std::nullopt, &sums,
        std::uint64_t{1} << 32);
    const tvl::Result<tvl::image::DirListing> got = tvl::image::ReadDisketteImage(streamed, false);
    // Without a declared length, a cut image shows as cut when it is read, not before: the
    // reason may differ, never the outcome.
    if (got.ok() != expected.ok()) std::abort();
    if (got.ok() &&
        (got->names != expected->names || got->stats.FreeBytes() != expected->stats.FreeBytes() ||
         got->volume_label != expected->volume_label))
        std::abort();
    if (declared && got.message() != expected.message()) std::abort();
    if (!streamed.Drain()) std::abort();
    tvl::image::Checksums all;
    all.Add(image);
    if (sums.Finish().sha1 != all.Finish().sha1) std::abort();
    return 0;
}
