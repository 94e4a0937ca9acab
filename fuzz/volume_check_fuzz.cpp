// The check of a volume over any bytes taken as a diskette image, with marks taken from the
// input's last bytes as a dump's might be: never a crash, never a hang, and every finding a
// message (whose names are the volume's raw text), naming a file or folder wherever its kind
// is about one.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "fat/volume_check.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tvl::fat::MemoryImage image(std::span(data, size));
    // Up to four sectors marked, from the last four bytes: index and kind.
    std::vector<tvl::fat::SectorMark> marks;
    for (std::size_t i = 0; i < 4 && i < size; ++i) {
        const std::uint8_t b = data[size - 1 - i];
        marks.push_back({std::uint64_t{b} * 512, 512,
                         (b & 1) != 0 ? tvl::fat::SectorDamage::kDataError
                                      : tvl::fat::SectorDamage::kUnavailable});
    }
    const tvl::Result<tvl::fat::DisketteCheck> checked = tvl::fat::CheckDiskette(image, marks);
    if (!checked) {
        if (checked.message().empty()) std::abort();
        return 0;
    }
    for (const tvl::fat::Finding& f : checked->findings) {
        if (f.message.empty()) std::abort();
        const bool about_one = f.kind == tvl::fat::FindingKind::kChain ||
                               f.kind == tvl::fat::FindingKind::kSize ||
                               f.kind == tvl::fat::FindingKind::kTree;
        if (about_one && f.paths.size() != 1) std::abort();
        if (f.kind == tvl::fat::FindingKind::kSharedClusters && f.paths.size() != 2) std::abort();
    }
    return 0;
}
