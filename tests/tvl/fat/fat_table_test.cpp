// The FAT read into memory and its chains followed: tables of crafted FAT12 and FAT16 entries
// for every way a chain ends or goes wrong, and the table of an image made by mtools, whose
// files' chains hold their sizes.
#include "fat/fat_table.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/disk_images.hpp"

namespace tvl::fat {
namespace {

// The stored bytes of a FAT whose entries, from unit 0, are `entries`.
std::vector<std::uint8_t> FatBytes(FatType type, const std::vector<std::uint32_t>& entries) {
    // Two bytes an entry is exact for FAT16 and more than the one and a half FAT12 needs. The
    // zeros matter: the FAT12 branches OR half bytes into them, and the spare bytes read as free
    // entries.
    std::vector<std::uint8_t> bytes(entries.size() * 2 + 2, 0);
    for (std::size_t unit = 0; unit < entries.size(); ++unit) {
        const std::uint32_t e = entries[unit];
        if (type == FatType::kFat16) {
            bytes[unit * 2] = static_cast<std::uint8_t>(e);
            bytes[unit * 2 + 1] = static_cast<std::uint8_t>(e >> 8);
        } else if (unit % 2 == 0) {
            // An even unit owns this byte whole and the low half of the next. With 0xABC in unit
            // 2, byte 3 becomes 0xBC and byte 4 gets 0x0A.
            bytes[unit * 3 / 2] = static_cast<std::uint8_t>(e);
            bytes[unit * 3 / 2 + 1] |= static_cast<std::uint8_t>((e >> 8) & 0x0F);
        } else {
            // An odd unit begins in the high half of the byte its neighbour has already used, so
            // it must OR and not assign. After the 0xABC above, 0x123 in unit 3 turns byte 4 into
            // 0x3A and sets byte 5 to 0x12.
            bytes[unit * 3 / 2] |= static_cast<std::uint8_t>((e << 4) & 0xF0);
            bytes[unit * 3 / 2 + 1] = static_cast<std::uint8_t>(e >> 4);
        }
    }
    return bytes;
}

// One crafted table, the unit its chain starts from, and what following it must give. The same
// case serves both FAT types.
struct ChainCase {
    const char* description;
    // Entries of units 2 to 9 of an 8-unit volume; the end and bad marks are given for FAT12
    // and widened for FAT16.
    std::vector<std::uint32_t> entries;
    std::uint32_t first;
    // The units reached before the stop, in order; empty when the start itself lies outside the
    // volume.
    std::vector<std::uint32_t> clusters;
    ChainStop stop;
    // The value that stopped the chain. For a bad start it is the start itself, since no entry was
    // read.
    std::uint32_t stop_entry;
    const char* said;
};

// Turns a FAT12 mark into its FAT16 form, 0xFF7 into 0xFFF7 and 0xFFF into 0xFFFF. Smaller values
// are unit numbers or 0 and stay as they are.
std::uint32_t Widened(std::uint32_t e, FatType type) {
    return type == FatType::kFat16 && e >= 0xFF0 ? e | 0xF000 : e;
}

// A chain can stop at its end, at a free or bad unit, outside the volume or at a unit it already
// holds. The units gathered before the stop are kept in each case, so a damaged chain still gives
// its good beginning.
TEST(FollowChain, StopsWhereAndWhyTheChainEndsOrGoesWrong) {
    const ChainCase cases[] = {
        {"a whole chain", {3, 4, 0xFFF, 0, 0, 0, 0, 0}, 2, {2, 3, 4}, ChainStop::kEnd, 0xFFF, ""},
        {"a chain of one unit", {0, 0, 0, 0, 0, 0, 0, 0xFF8}, 9, {9}, ChainStop::kEnd, 0xFF8, ""},
        {"a free unit inside the chain",
         {3, 0, 0, 0, 0, 0, 0, 0},
         2,
         {2, 3},
         ChainStop::kFree,
         0,
         "ends early at a free cluster"},
        {"a unit marked bad",
         {0xFF7, 0, 0, 0, 0, 0, 0, 0},
         2,
         {2},
         ChainStop::kBad,
         0xFF7,
         "runs into a cluster marked bad"},
        {"a unit past the volume",
         {3, 10, 0, 0, 0, 0, 0, 0},
         2,
         {2, 3},
         ChainStop::kOutOfRange,
         10,
         "runs to cluster 10, outside the volume's clusters 2 to 9"},
        {"the reserved unit 1",
         {1, 0, 0, 0, 0, 0, 0, 0},
         2,
         {2},
         ChainStop::kOutOfRange,
         1,
         "runs to cluster 1, outside the volume's clusters 2 to 9"},
        {"a loop back to the start",
         {3, 4, 2, 0, 0, 0, 0, 0},
         2,
         {2, 3, 4},
         ChainStop::kLoop,
         2,
         "loops back to cluster 2"},
        {"a unit naming itself",
         {0, 0, 0, 0, 6, 0, 0, 0},
         6,
         {6},
         ChainStop::kLoop,
         6,
         "loops back to cluster 6"},
        {"a loop into the middle of the chain",
         {3, 4, 5, 6, 7, 8, 9, 4},
         2,
         {2, 3, 4, 5, 6, 7, 8, 9},
         ChainStop::kLoop,
         4,
         "loops back to cluster 4"},
        {"a start past the volume",
         {0, 0, 0, 0, 0, 0, 0, 0},
         10,
         {},
         ChainStop::kOutOfRange,
         10,
         "starts at cluster 10, outside the volume's clusters 2 to 9"},
        {"a start at 0",
         {0, 0, 0, 0, 0, 0, 0, 0},
         0,
         {},
         ChainStop::kOutOfRange,
         0,
         "starts at cluster 0, outside the volume's clusters 2 to 9"},
    };
    for (const FatType type : {FatType::kFat12, FatType::kFat16}) {
        for (const ChainCase& c : cases) {
            SCOPED_TRACE(std::string(type == FatType::kFat12 ? "FAT12: " : "FAT16: ") +
                         c.description);
            // Entries 0 and 1 are reserved, so they go in front and the first entry of a case
            // lands on unit 2.
            std::vector<std::uint32_t> entries = {0xFF0, 0xFFF};
            for (const std::uint32_t e : c.entries) entries.push_back(Widened(e, type));
            // Eight units are numbered 2 to 9, so 10 is the first number outside.
            const FatTable fat(type, 8, FatBytes(type, entries));
            const Chain chain = FollowChain(fat, c.first);
            EXPECT_EQ(chain.clusters, c.clusters);
            EXPECT_EQ(chain.stop, c.stop);
            // The stop entry is reported as stored, so it is widened like the table, while the
            // words below are the same for both types.
            EXPECT_EQ(chain.stop_entry, Widened(c.stop_entry, type));
            EXPECT_EQ(DescribeChainStop(fat, chain), c.said);
        }
    }
}

TEST(FatTable, GivesEachUnitsEntryAndNothingOutsideTheVolume) {
    for (const FatType type : {FatType::kFat12, FatType::kFat16}) {
        SCOPED_TRACE(type == FatType::kFat12 ? "FAT12" : "FAT16");
        const std::uint32_t end = type == FatType::kFat12 ? 0xFFF : 0xFFFF;
        // The bytes hold entries for units 0 to 5, but a volume of 3 units has only 2, 3 and 4.
        const FatTable fat(type, 3, FatBytes(type, {0xFF0, end, 0xABC, end, 0x123, 0x456}));
        EXPECT_EQ(fat.Entry(2), 0xABCu);
        EXPECT_EQ(fat.Entry(3), end);
        EXPECT_EQ(fat.Entry(4), 0x123u);
        // Unit 5 is past the 3 units, though the bytes hold an entry for it.
        EXPECT_EQ(fat.Entry(5), 0u);
        // Both reserved entries hold marks in the bytes, yet they read as 0 because they belong to
        // no unit.
        EXPECT_EQ(fat.Entry(0), 0u);
        EXPECT_EQ(fat.Entry(1), 0u);
        EXPECT_TRUE(fat.IsEndMark(end));
        // Eight below the highest end mark is 0xFF7, or 0xFFF7 for FAT16: the bad mark, just under
        // the lowest end mark.
        EXPECT_FALSE(fat.IsEndMark(end - 8));
        EXPECT_TRUE(fat.IsBadMark(end - 8));
    }
    // A table cut short reads as free units past its bytes, never past them.
    const FatTable cut(FatType::kFat16, 100, {0xF0, 0xFF, 0xFF, 0xFF, 0x03});
    // The five bytes stop after the low byte of unit 2, and the missing high byte counts as zero,
    // giving 0x0003.
    EXPECT_EQ(cut.Entry(2), 3u);
    // Unit 101 is the last of the 100 units, so it is inside the volume and only its bytes are
    // lacking.
    EXPECT_EQ(cut.Entry(101), 0u);
}

TEST(FatTable, ReadsEachCopyOfAnImageAndItsFilesChainsHoldTheirSizes) {
    const tavello::testing::ScratchFolder folder;
    const std::string image = folder.File("disk.img");
    // Written, one removed and a larger one written into the gap and past it: a fragmented
    // chain.
    tavello::testing::MakeDiskette(image, 360, {{"A.DAT", 3000}, {"B.DAT", 5000}, {"C.DAT", 2000}});
    // With units of 1024 bytes, B.DAT gives up five and D.DAT needs nine, so D.DAT cannot fit in
    // the gap.
    ASSERT_EQ(tavello::testing::RunShell("mdel -i " + image +
                                         " ::B.DAT && head -c 9000 "
                                         "/dev/zero | mcopy -i " +
                                         image + " - ::D.DAT")
                  .status,
              0);
    const std::string bytes = tavello::testing::ReadBytes(image);
    // The span only points into `bytes`, which therefore has to stay alive and unchanged while the
    // reader is used.
    MemoryImage reader(
        std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    const Result<FatVolume> volume = ReadFatVolume(reader);
    ASSERT_TRUE(volume) << volume.message();
    ASSERT_EQ(volume->layout.fat_count, 2u);
    const Result<FatTable> first = FatTable::Read(reader, *volume);
    // Copies are counted from 0, so 1 is the second; left out, the first is read.
    const Result<FatTable> second = FatTable::Read(reader, *volume, 1);
    ASSERT_TRUE(first) << first.message();
    ASSERT_TRUE(second) << second.message();
    EXPECT_EQ(first->units(), volume->total_units);
    std::uint32_t free_units = 0;
    // Units are numbered from 2, so the last one is units() + 1.
    for (std::uint32_t unit = 2; unit < first->units() + 2; ++unit) {
        EXPECT_EQ(first->Entry(unit), second->Entry(unit)) << unit;
        if (first->Entry(unit) == 0) ++free_units;
    }
    EXPECT_EQ(free_units, volume->free_units);
    bool fragmented = false;
    // Must be a reference: the address of `e` is used below to find its index, and a copy would
    // have an address outside the list.
    for (const RootEntry& e : volume->entries) {
        SCOPED_TRACE(e.name);
        // The stored entry is decoded again from the image to get its first cluster. Entry i of
        // the list is taken to be slot i of the root directory, so a slot left out of the list
        // ahead of a file would shift every one after it.
        const DirectoryEntry stored =
            DecodeDirectoryEntry(std::span<const std::uint8_t, kDirectoryEntrySize>(
                reinterpret_cast<const std::uint8_t*>(bytes.data()) + volume->layout.root_offset +
                    kDirectoryEntrySize * static_cast<std::size_t>(&e - volume->entries.data()),
                kDirectoryEntrySize));
        const Chain chain = FollowChain(*first, stored.first_cluster);
        EXPECT_EQ(chain.stop, ChainStop::kEnd);
        // The size is rounded up to whole units: 3000 bytes in units of 1024 give (3000 + 1023) /
        // 1024 = 3.
        EXPECT_EQ(chain.clusters.size(),
                  (e.size + volume->layout.unit_bytes - 1) / volume->layout.unit_bytes);
        for (std::size_t i = 1; i < chain.clusters.size(); ++i)
            if (chain.clusters[i] != chain.clusters[i - 1] + 1) fragmented = true;
    }
    // Makes sure the image really held a chain with a jump in it; with only consecutive units the
    // checks above would prove much less.
    EXPECT_TRUE(fragmented);
    // Index 2 is one past the last copy; the message counts from 1 and so speaks of copy 3.
    const Result<FatTable> third = FatTable::Read(reader, *volume, 2);
    EXPECT_EQ(third.kind(), FailureKind::kUsage);
    EXPECT_EQ(third.message(), "the volume has 2 copies of the FAT, not a copy 3");
}

}  // namespace
}  // namespace tvl::fat
