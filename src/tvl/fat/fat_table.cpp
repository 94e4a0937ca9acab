/*
 * Loads one copy of the FAT into memory and follows cluster chains through it. Read fetches just
 * the bytes that hold the volume's entries, and the constructor fixes the table's size.
 * FollowChain then collects clusters through Entry until something stops it, and DescribeChainStop
 * words that stop for a message.
 */
#include "fat/fat_table.hpp"

#include <algorithm>
#include <string>

namespace tvl::fat {

// `copy` counts from 0 but the message counts from 1: asking for copy 2 of a volume with two is
// refused as "copy 3".
Result<FatTable> FatTable::Read(ImageReader& image, const FatVolume& volume, std::uint32_t copy) {
    const FatLayout& l = volume.layout;
    if (copy >= l.fat_count)
        return Failure{FailureKind::kUsage, "the volume has " + std::to_string(l.fat_count) +
                                                " copies of the FAT, not a copy " +
                                                std::to_string(copy + 1)};
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(l.fat_entry_bytes));
    const Result<std::size_t> got = image.ReadAt(l.fat_offset + copy * l.fat_copy_bytes, bytes);
    if (!got) return Failure{FailureKind::kUnreadable, "cannot read the FAT: " + got.message()};
    // The volume was read, so its FATs are within the image; a short read is a damaged source.
    if (*got != bytes.size())
        return Failure{FailureKind::kUnreadable, "cannot read the FAT: the image ended in it"};
    return FatTable(l.type, l.units, std::move(bytes));
}

FatTable::FatTable(FatType type, std::uint32_t units, std::vector<std::uint8_t> bytes)
    : type_(type), units_(units), bytes_(std::move(bytes)) {
    // For 354 FAT12 units, 356 entries take 4272 bits, or 534 bytes, and the table gets 535. Bytes
    // missing from a shorter vector become zero.
    const std::uint64_t bits = type == FatType::kFat12 ? 12 : 16;
    // One byte more than the entries: the last FAT12 entry is read as a pair of bytes.
    bytes_.resize(static_cast<std::size_t>(((std::uint64_t{units} + 2) * bits + 7) / 8 + 1), 0);
}

// Outside the range the answer is 0, the same as for a free cluster, so a caller that must tell
// them apart asks InRange first, as FollowChain does.
std::uint32_t FatTable::Entry(std::uint32_t unit) const {
    return InRange(unit) ? FatEntry(bytes_, unit, type_) : 0;
}

Chain FollowChain(const FatTable& fat, std::uint32_t first) {
    Chain chain;
    if (!fat.InRange(first)) {
        chain.stop = ChainStop::kOutOfRange;
        chain.stop_entry = first;
        return chain;
    }
    // A unit seen twice is a loop; every chain is cut there, so none runs past units() steps.
    std::vector<bool> seen(std::size_t{fat.units()} + 2, false);
    std::uint32_t unit = first;
    for (;;) {
        // Marked before the next entry is examined, so a cluster that points to itself is caught:
        // 5 to 5 gives one cluster and kLoop.
        seen[unit] = true;
        chain.clusters.push_back(unit);
        const std::uint32_t next = fat.Entry(unit);
        chain.stop_entry = next;
        // End, free and bad values are not cluster numbers, so they are tested before InRange,
        // which would otherwise report them as kOutOfRange.
        if (fat.IsEndMark(next)) {
            chain.stop = ChainStop::kEnd;
            return chain;
        }
        if (next == 0) {
            chain.stop = ChainStop::kFree;
            return chain;
        }
        if (fat.IsBadMark(next)) {
            chain.stop = ChainStop::kBad;
            return chain;
        }
        if (!fat.InRange(next)) {
            chain.stop = ChainStop::kOutOfRange;
            return chain;
        }
        // Indexing `seen` relies on the range test above; its units() + 2 slots just reach the
        // last cluster, units() + 1.
        if (seen[next]) {
            chain.stop = ChainStop::kLoop;
            return chain;
        }
        unit = next;
    }
}

// An empty text means the chain ended at a proper end mark.
std::string DescribeChainStop(const FatTable& fat, const Chain& chain) {
    const std::string entry = std::to_string(chain.stop_entry);
    switch (chain.stop) {
        case ChainStop::kEnd: return {};
        case ChainStop::kFree: return "ends early at a free cluster";
        case ChainStop::kBad: return "runs into a cluster marked bad";
        case ChainStop::kOutOfRange:
            // No clusters collected means the first number was already out of range, as
            // FollowChain returns before adding any.
            if (chain.clusters.empty())
                return "starts at cluster " + entry + ", outside the volume's clusters 2 to " +
                       std::to_string(fat.units() + 1);
            return "runs to cluster " + entry + ", outside the volume's clusters 2 to " +
                   std::to_string(fat.units() + 1);
        case ChainStop::kLoop: return "loops back to cluster " + entry;
    }
    return {};
}

}  // namespace tvl::fat
