// A diskette image read once from start to end, as an archive gives a member: the FAT reader
// sees it by offset all the same, as long as it asks in rising order past the head kept in
// memory. Every byte that passes goes through the checksums, when they are wanted; nothing
// past the head is kept, so a member of any size costs the same few hundred kilobytes.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "fat/image_reader.hpp"
#include "image/checksums.hpp"

namespace tvl::image {

// Bytes read in order: a member of an archive, a file read to its end.
class ByteStream {
  public:
    virtual ~ByteStream() = default;
    // Up to out.size() bytes; 0 at the end; or why they cannot be read.
    virtual Result<std::size_t> Read(std::span<std::uint8_t> out) = 0;
};

class StreamedImage : public fat::ImageReader {
  public:
    // The first bytes kept in memory: every diskette's boot sector, FAT and root directory.
    static constexpr std::size_t kKeptBytes = 64 * 1024;
    // What Size() says when the stream does not tell its length (a bare compressed image).
    static constexpr std::uint64_t kUnknownSize = std::uint64_t{1} << 62;

    // `limit`: the most bytes the stream may give before it is refused as no diskette image;
    // `sums`: where the bytes are summed, or null.
    StreamedImage(ByteStream& stream, std::optional<std::uint64_t> declared_size, Checksums* sums,
                  std::uint64_t limit);

    std::uint64_t Size() const override { return declared_.value_or(kUnknownSize); }
    Result<std::size_t> ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) override;

    // Lowers the limit once more is known (the volume's size from its boot sector).
    void SetLimit(std::uint64_t limit) { limit_ = limit; }
    // Reads the rest of the stream through the checksums; fails when the stream fails
    // (kUnreadable) or gives more than the limit (kNotFat).
    Status Drain();
    // The whole stream, kept: for an image format that is decoded whole. Fails as Drain does,
    // or when it holds more than `max_bytes` (kNotFat).
    Result<std::string> ReadWhole(std::size_t max_bytes);
    // The first bytes of the stream, up to kKeptBytes (fewer when it is shorter); valid until
    // the next call.
    Result<std::span<const std::uint8_t>> Head(std::size_t count);

  private:
    // Each gives the bytes it took from the stream, or the stream's failure.
    Result<std::size_t> Pull(std::span<std::uint8_t> out);
    Status FillKept(std::size_t count);
    Status Skip(std::uint64_t count);

    ByteStream& stream_;
    std::optional<std::uint64_t> declared_;
    Checksums* sums_;
    std::uint64_t limit_;
    std::vector<std::uint8_t> kept_;
    std::uint64_t position_ = 0;  // bytes taken from the stream so far
    bool ended_ = false;
};

// "2 MiB", "1.44M" style sizes for messages: whole mebibytes past one, else kibibytes. Inline,
// for the archive module says sizes too.
inline std::string SizeWords(std::uint64_t bytes) {
    constexpr std::uint64_t kMiB = 1024 * 1024;
    if (bytes >= kMiB) return std::to_string(bytes / kMiB) + " MiB";
    return std::to_string(bytes / 1024) + " KiB";
}

}  // namespace tvl::image
