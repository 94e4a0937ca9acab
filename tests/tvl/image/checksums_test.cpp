// The checksums of an image: those the standards' test vectors give, however the bytes come.
#include "image/checksums.hpp"

#include <gtest/gtest.h>

#include <string_view>

#include "image_bytes.hpp"

namespace tvl::image {
namespace {

using testing::Bytes;
using testing::SumsOf;

// Checks the sums of short byte strings against known vectors, then that only the digests asked
// for are filled in, and last that a DigestPlan joins the digests wanted for one length with those
// wanted for any. The full sums of "123456789" are the reference for the partial ones.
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

TEST(Checksums, TakeOnlyTheDigestsAskedFor) {
    const ImageSums all = SumsOf("123456789");
    const struct {
        const char* description;
        Digests digests;
    } cases[] = {
        {"sha1 alone", {false, false, true}},
        {"md5 and sha1", {false, true, true}},
        {"crc32 alone", {true, false, false}},
        {"none", kNoDigests},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.description);
        const ImageSums sums = image::SumsOf(Bytes("123456789"), each.digests);
        EXPECT_EQ(sums.bytes, 9u);
        EXPECT_EQ(sums.crc32, each.digests.crc32 ? all.crc32 : "");
        EXPECT_EQ(sums.md5, each.digests.md5 ? all.md5 : "");
        EXPECT_EQ(sums.sha1, each.digests.sha1 ? all.sha1 : "");
        // empty() speaks of the digests alone: with none asked for it is true, though bytes is
        // still 9.
        EXPECT_EQ(sums.empty(), each.digests == kNoDigests);
    }
}

TEST(DigestPlan, GivesALengthItsOwnDigestsBesideThoseOfEvery) {
    DigestPlan plan;
    // The flags stand in the order crc32, md5, sha1. For joins two sets: 368640 has md5 of its own
    // and sha1 from any_length, while 1474560 has no entry and gets sha1 alone.
    plan.any_length = {false, false, true};
    plan.by_length[368640] = {false, true, false};
    plan.by_length[737280] = {true, false, false};
    EXPECT_EQ(plan.For(368640), (Digests{false, true, true}));
    EXPECT_EQ(plan.For(737280), (Digests{true, false, true}));
    EXPECT_EQ(plan.For(1474560), (Digests{false, false, true}));
    // A length known only once the bytes have passed takes what any length wants.
    EXPECT_EQ(plan.For(std::nullopt), (Digests{true, true, true}));
    // A plan with nothing set asks for no digest at any length.
    EXPECT_EQ(DigestPlan{}.For(42), Digests{});
}

}  // namespace
}  // namespace tvl::image
