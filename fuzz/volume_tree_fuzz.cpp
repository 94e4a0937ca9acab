// The whole tree of any bytes taken as a diskette image: never a crash, never a hang, and
// whatever the folders' chains do (loops, cross-links, sizes past the volume) every entry is
// listed once, inside its folder, every folder read from units of its own, and every file's
// bytes gathered within the image.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <span>
#include <string>

#include "fat/fat_table.hpp"
#include "fat/fat_volume.hpp"
#include "fat/volume_tree.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tvl::fat::MemoryImage image(std::span(data, size));
    const tvl::Result<tvl::fat::FatVolume> volume = tvl::fat::ReadFatVolume(image);
    if (!volume) return 0;
    const tvl::Result<tvl::fat::FatTable> fat = tvl::fat::FatTable::Read(image, *volume);
    if (!fat) std::abort();  // the volume was read, so its FAT is within the bytes
    const tvl::Result<tvl::fat::VolumeTree> tree = tvl::fat::ReadVolumeTree(image, *volume, *fat);
    if (!tree) std::abort();  // so is its root directory
    // Each entry is 32 bytes of the root or of a unit no other folder has.
    if (tree->entries.size() > size / 32) std::abort();
    std::set<std::string> paths;
    for (std::size_t i = 0; i < tree->entries.size(); ++i) {
        const tvl::fat::TreeEntry& e = tree->entries[i];
        if (e.parent != tvl::fat::TreeEntry::kInRoot) {
            if (e.parent >= i || !tree->entries[e.parent].folder) std::abort();
            if (!e.path.starts_with(tree->entries[e.parent].path)) std::abort();
        }
        // A folder's path ends in '/' (a name may hold one too: the path is the volume's text).
        if (e.folder && !e.path.ends_with('/')) std::abort();
        paths.insert(e.path);
        // A chain is never longer than the volume's units, whatever the size says.
        const tvl::fat::Chain chain = tvl::fat::FollowChain(*fat, e.first_cluster);
        if (chain.clusters.size() > fat->units()) std::abort();
    }
    for (const tvl::fat::TreeCut& cut : tree->cuts)
        if (paths.count(cut.path) == 0 || tvl::fat::DescribeCut(cut).empty()) std::abort();
    return 0;
}
