// The checksums of an image: those the standards' test vectors give, however the bytes come.
#include "image/checksums.hpp"

#include <gtest/gtest.h>

#include <string_view>

#include "image_bytes.hpp"

namespace tvl::image {
namespace {

using testing::Bytes;
using testing::SumsOf;

TEST(Checksums, AgreeWithTheStandardsTestVectors) {
    const ImageSums empty = SumsOf("");
    EXPECT_EQ(empty.crc32, "00000000");
    EXPECT_EQ(empty.md5, "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(empty.sha1, "da39a3ee5e6b4b0d3255bfef95601890afd80709");
    const ImageSums digits = SumsOf("123456789");
    EXPECT_EQ(digits.bytes, 9u);
    EXPECT_EQ(digits.crc32, "cbf43926");
    EXPECT_EQ(digits.md5, "25f9e794323b453885f5181f1b624d0b");
    EXPECT_EQ(digits.sha1, "f7c3bc1d808e04732adf679965ccc34ca7ae3441");
    // Added in pieces, the sums are those of the whole.
    Checksums pieces;
    pieces.Add(Bytes("1234"));
    pieces.Add(Bytes("56789"));
    EXPECT_EQ(pieces.Finish().sha1, digits.sha1);
}

}  // namespace
}  // namespace tvl::image
