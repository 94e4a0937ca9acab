// A FAT12 or FAT16 volume's allocation table, read once into memory: the entry of each
// allocation unit, and the chain of units a file or folder takes, followed until it ends or
// goes wrong. Any copy of the table can be read, so that copies can be compared.
#pragma once

#include <cstdint>
#include <vector>

#include "fat/fat_structures.hpp"
#include "fat/fat_volume.hpp"
#include "fat/image_reader.hpp"
#include "shared/failure.hpp"

namespace tvl::fat {

class FatTable {
  public:
    // Copy `copy` (0 for the first, which DOS reads) of the volume's FAT; kUnreadable when the
    // image cannot be read there, kUsage for a copy the volume does not have.
    static Result<FatTable> Read(ImageReader& image, const FatVolume& volume,
                                 std::uint32_t copy = 0);
    // A table made of its stored bytes (the tests and the fuzzer); `bytes` is padded or cut
    // to the entries of `units` allocation units.
    FatTable(FatType type, std::uint32_t units, std::vector<std::uint8_t> bytes);

    FatType type() const { return type_; }
    // Allocation units on the volume: numbered 2 to units() + 1.
    std::uint32_t units() const { return units_; }
    bool InRange(std::uint32_t unit) const { return unit >= 2 && unit < units_ + 2; }
    // The stored entry of a unit in range, as a 12- or 16-bit number; 0 outside the range.
    std::uint32_t Entry(std::uint32_t unit) const;
    // Entries that end a chain, and the mark of a unit DOS found bad.
    bool IsEndMark(std::uint32_t entry) const { return entry >= EndMark(); }
    bool IsBadMark(std::uint32_t entry) const { return entry == EndMark() - 1; }

  private:
    std::uint32_t EndMark() const { return type_ == FatType::kFat12 ? 0xFF8 : 0xFFF8; }

    FatType type_;
    std::uint32_t units_;
    std::vector<std::uint8_t> bytes_;  // the entries, and a zero byte after them
};

// Why a chain stopped.
enum class ChainStop {
    kEnd,         // an end mark: the chain is whole
    kFree,        // the unit after `last` is marked free
    kBad,         // the unit after `last` is marked bad
    kOutOfRange,  // the entry names a unit the volume does not have (also 1 and the
                  // reserved marks); for a chain that starts out of range, `clusters` is empty
    kLoop,        // the entry names a unit already in the chain: cut there
};

struct Chain {
    std::vector<std::uint32_t> clusters;  // in chain order, each in range, none twice
    ChainStop stop = ChainStop::kEnd;
    // The entry that stopped the chain, as stored: the end mark, 0, the bad mark, the unit out
    // of range or the unit the chain came back to. For a start out of range, the start itself.
    std::uint32_t stop_entry = 0;
};

// The chain that starts at `first`, never longer than the volume's units.
Chain FollowChain(const FatTable& fat, std::uint32_t first);

// "ends early at a free cluster", "runs to cluster 9000, past the volume's 2847",
// "loops back to cluster 12": why a chain that is not whole stopped; empty for kEnd.
std::string DescribeChainStop(const FatTable& fat, const Chain& chain);

}  // namespace tvl::fat
