// Every folder and file of a FAT volume, depth first, each folder's entries in directory order,
// read from the FAT and the folders' own clusters alone. A folder whose chain goes wrong (a loop,
// a unit outside the volume, a unit another file or folder owns, the image ending in it) is read
// up to there and the cut is named: the walk always ends, and reads each unit at most once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fat/fat_table.hpp"
#include "fat/fat_volume.hpp"
#include "fat/image_reader.hpp"
#include "shared/failure.hpp"

namespace tvl::fat {

struct TreeEntry {
    static constexpr std::size_t kInRoot = static_cast<std::size_t>(-1);

    // From the root, in UTF-8, each part its shown name, '/' between them and after a folder:
    // "GAMES/ARCADE/PAC.EXE", "GAMES/". Raw text of the volume: make it safe before showing it.
    std::string path;
    std::string name;                      // the 8.3 name as stored: NAME.EXT, PC characters
    std::optional<std::string> long_name;  // the VFAT long name, UTF-8, when a valid one is there
    // The long name, else the 8.3 name in UTF-8 (in lower case where the entry marks it so).
    std::string shown_name;
    bool folder = false;
    std::uint32_t size = 0;
    std::uint16_t date = 0;  // DOS date and time of the last write, as stored
    std::uint16_t time = 0;
    std::uint8_t attributes = 0;
    std::uint32_t first_cluster = 0;
    std::size_t parent = kInRoot;  // the index of the entry's folder in VolumeTree::entries
};

// Where the walk left a folder's chain, and why.
struct TreeCut {
    std::string path;    // the folder, as TreeEntry::path
    std::string reason;  // "its clusters loop back to cluster 12"
};

struct VolumeTree {
    std::vector<TreeEntry> entries;
    std::vector<TreeCut> cuts;
};

// The tree of a volume read by ReadFatVolume from the same image, with its first FAT. Fails
// (kUnreadable) only when the root directory cannot be read; a folder that cannot be is a cut.
Result<VolumeTree> ReadVolumeTree(ImageReader& image, const FatVolume& volume, const FatTable& fat);

// "GAMES/: its clusters loop back to cluster 12; read up to there".
std::string DescribeCut(const TreeCut& cut);

}  // namespace tvl::fat
