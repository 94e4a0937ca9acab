// The health of a FAT12 or FAT16 volume, as an archivist asks of a dump: the image against its
// boot sector's geometry, the FAT copies against each other, every file's and folder's chain
// (out of the volume, a loop, a cluster two own, a length its size does not take, clusters in
// use that none owns), and the sectors that hold nothing: a flux reader's filler, a dump's
// sectors read with an error or missing, the end of a cut image, each given to what owns it.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fat/fat_table.hpp"
#include "fat/fat_volume.hpp"
#include "fat/image_reader.hpp"
#include "fat/sector_marks.hpp"
#include "fat/volume_tree.hpp"
#include "shared/failure.hpp"

namespace tvl::fat {

enum class FindingKind {
    kGeometry,        // the image holds less than the boot sector's geometry
    kFatCopies,       // a copy of the FAT differs from the first
    kChain,           // a chain runs out of the volume, into a free or bad cluster, or loops
    kSharedClusters,  // two files or folders own the same clusters
    kSize,            // a file's chain is longer or shorter than its size takes
    kLostClusters,    // clusters in use that no file or folder owns
    kUnreadable,      // sectors that hold no data, given to the file, folder or region they are in
    kTree,            // a folder that cannot be walked whole
    kDuplicateName,   // two entries of one folder under the same DOS name
};

// "geometry", "fat_copies", "chain", "shared_clusters", "size", "lost_clusters",
// "unreadable", "tree", "duplicate_name": the kind as the JSON of the check names it.
const char* FindingKindName(FindingKind kind);

struct Finding {
    FindingKind kind = FindingKind::kChain;
    std::string message;             // one line: "GAMES/PAC.EXE: 2 of 14 clusters unreadable"
    std::vector<std::string> paths;  // the files and folders it names, as the listing shows them
    bool operator==(const Finding&) const = default;
};

// A file or folder of the volume, as the tree gives it: where its chain starts and what it
// holds. The root directory, which has no chain, is not one.
struct CheckedEntry {
    std::string path;  // "GAMES/PAC.EXE", folders ending in '/'
    std::uint32_t first_cluster = 0;
    std::uint32_t size = 0;  // bytes, for a file
    bool folder = false;
};

// Every sector of `bytes_per_sector` bytes that holds nothing but this text, repeated, was
// never read: flux readers fill what they could not decode with it.
inline constexpr std::string_view kBadSectorFiller = "-=[BAD SECTOR]=-";

// The findings of the volume whose first FAT is `fat`, whose files and folders are `entries`
// (in the tree's order) and whose source marks `marks` as damaged; empty for a whole volume.
// The image is read once from its start to the end of the volume; kUnreadable when it cannot
// be read.
Result<std::vector<Finding>> CheckVolume(ImageReader& image, const FatVolume& volume,
                                         const FatTable& fat, std::span<const CheckedEntry> entries,
                                         std::span<const SectorMark> marks);

// The volume on an image checked whole: its boot sector and FAT read, its tree walked (a folder
// the walk had to cut is a finding of its own unless another names it, and so is a DOS name
// that two entries of one folder hold), and every check above. kNotFat when the image holds no FAT
// volume, kUnreadable when it cannot be read.
struct DisketteCheck {
    std::string format;  // "FAT12 1.44M diskette"
    std::vector<Finding> findings;
};
Result<DisketteCheck> CheckDiskette(ImageReader& image, std::span<const SectorMark> marks);

}  // namespace tvl::fat
