// A member read once from start to end: the FAT reader's reads by offset served from the kept
// head and then forward from the stream, every byte through the checksums, and the stream's
// failures and its limit reported.
#include "image/streamed_image.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "image/checksums.hpp"
#include "image_bytes.hpp"
#include "support/byte_streams.hpp"

namespace tvl::image {
namespace {

using tavello::testing::MadeUpStream;
using tavello::testing::PieceStream;

using testing::Bytes;
using testing::SumsOf;

TEST(StreamedImage, ReadsByOffsetInRisingOrderFromAStreamGivenInPieces) {
    std::string bytes(300 * 1024, '\0');
    // The product repeats every 256 bytes, and i / 977 shifts it by one every 977 bytes: byte 256
    // is 0 like byte 0, but byte 1024 is 1. A long read served from the wrong offset therefore
    // does not match.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 13 + i / 977);
    const struct {
        // Past the head, offsets must rise, since the stream cannot go back; only the repeated
        // read at 0 relies on the kept bytes.
        const char* description;
        std::uint64_t offset;
        std::size_t count;
    } reads[] = {
        {"the boot sector", 0, 515},
        {"again, from the kept head", 0, 512},
        {"the FAT, across the kept head's end", 512, 70 * 1024},
        {"the root directory, past it", 100 * 1024, 14 * 512},
        {"the last bytes, cut at the end", bytes.size() - 100, 400},
    };
    // The first piece size exceeds the whole 300 KiB image; 509 does not divide 512, so piece ends
    // fall inside sectors and a read has to join several pieces.
    for (const std::size_t piece : {std::size_t{1} << 20, std::size_t{509}}) {
        SCOPED_TRACE(piece);
        PieceStream stream(bytes, piece);
        Checksums sums;
        StreamedImage image(stream, bytes.size(), &sums, 1 << 30);
        EXPECT_EQ(image.Size(), bytes.size());
        for (const auto& r : reads) {
            SCOPED_TRACE(r.description);
            std::vector<std::uint8_t> out(r.count);
            const Result<std::size_t> n = image.ReadAt(r.offset, out);
            // A read running over the end is cut short, not refused: the last one starts at 307100
            // of 307200 and gets 100 of its 400 bytes.
            const std::size_t expected =
                std::min<std::size_t>(r.count, bytes.size() - static_cast<std::size_t>(r.offset));
            ASSERT_TRUE(n) << n.message();
            ASSERT_EQ(*n, expected);
            EXPECT_EQ(std::string(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(*n)),
                      bytes.substr(static_cast<std::size_t>(r.offset), expected));
        }
        // The last read already reached the end, so the matching digest shows that the gaps
        // between reads were summed as they were passed, and that the second read at 0 was not
        // summed twice.
        const Status drained = image.Drain();
        EXPECT_TRUE(drained) << drained.message();
        EXPECT_EQ(sums.Finish().sha1, SumsOf(bytes).sha1);
    }
}

TEST(StreamedImage, RefusesBytesAlreadyPassedAndReportsTheStreamsFailures) {
    const std::string bytes(200 * 1024, 'x');
    {
        PieceStream stream(bytes, 4096);
        Checksums sums;
        StreamedImage image(stream, std::nullopt, &sums, 1 << 30);
        EXPECT_EQ(image.Size(), StreamedImage::kUnknownSize);
        std::vector<std::uint8_t> out(512);
        EXPECT_EQ(*image.ReadAt(150 * 1024, out), 512u);
        // The read before ended at 150.5 KiB, so this offset is behind the stream and also beyond
        // the kept head.
        const Result<std::size_t> back = image.ReadAt(100 * 1024, out);
        ASSERT_FALSE(back);
        EXPECT_EQ(back.message(), "the image was asked for bytes it has already passed");
        // The kept head is still there.
        EXPECT_EQ(*image.ReadAt(0, out), 512u);
    }
    {
        PieceStream stream(bytes, 4096, 120 * 1024);
        Checksums sums;
        // The size given is the full 200 KiB, while the stream fails after 120 KiB; Drain has to
        // pass on the stream's own kind and message.
        StreamedImage image(stream, bytes.size(), &sums, 1 << 30);
        const Status drained = image.Drain();
        ASSERT_FALSE(drained);
        EXPECT_EQ(drained.kind(), FailureKind::kUnreadable);
        EXPECT_EQ(drained.message(), "damaged");
    }
}

// A bomb is stopped once it passes the limit: only so much is ever read, and nothing of it
// beyond the head is kept.
TEST(StreamedImage, StopsAStreamThatPassesItsLimit) {
    MadeUpStream stream(std::uint64_t{64} << 30);
    Checksums sums;
    StreamedImage image(stream, std::nullopt, &sums, std::uint64_t{1} << 30);
    // Set before the first read, this limit replaces the larger one from the constructor, and the
    // message names it.
    image.SetLimit(8 << 20);
    const Status drained = image.Drain();
    ASSERT_FALSE(drained);
    EXPECT_EQ(drained.kind(), FailureKind::kNotFat);
    EXPECT_EQ(drained.message(),
              "it inflates past 8 MiB, more than any diskette image it could be (a zip "
              "bomb?)");
    // The sums count what was really read. The 64 KiB leaves room for the read that crosses the
    // limit.
    EXPECT_LE(sums.Finish().bytes, (8u << 20) + 64 * 1024);
}

TEST(StreamedImage, ReadWholeKeepsAContainerUpToItsLimit) {
    const std::string bytes(100 * 1024, 'c');
    PieceStream stream(bytes, 1000);
    Checksums sums;
    StreamedImage image(stream, std::nullopt, &sums, 1 << 30);
    const Result<std::string> whole = image.ReadWhole(1 << 20);
    ASSERT_TRUE(whole) << whole.message();
    EXPECT_EQ(*whole, bytes);
    // No Drain is needed here: ReadWhole has taken the stream to its end through the sums.
    EXPECT_EQ(sums.Finish().sha1, SumsOf(bytes).sha1);

    // Without checksums wanted, as the catalogue reads.
    PieceStream big(bytes, 1000);
    StreamedImage too_big(big, std::nullopt, nullptr, 1 << 30);
    // 100 KiB against a limit of 80 gives a failure, not the first 80 KiB.
    const Result<std::string> cut = too_big.ReadWhole(80 * 1024);
    ASSERT_FALSE(cut);
    EXPECT_EQ(cut.message(), "larger than 80 KiB, more than any diskette's image");
}

}  // namespace
}  // namespace tvl::image
