// A diskette opened for its whole contents, from any source `tvl dir` reads: what the source
// is, the volume, its first FAT and its tree of folders and files, with the bytes at hand.
#pragma once

#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "fat/fat_table.hpp"
#include "fat/fat_volume.hpp"
#include "fat/volume_tree.hpp"
#include "image/listing.hpp"
#include "shared/failure.hpp"

namespace tvl::contents {

struct VolumeContents {
    image::DirListing listing;  // the format, the label and where the bytes came from
    fat::FatVolume volume;
    fat::FatTable fat;
    fat::VolumeTree tree;
};

// Fails as `tvl dir` does on the source, and for a mounted folder, whose FAT is not at hand
// (kNotADiskette).
Result<VolumeContents> OpenVolume(const std::string& source);

// The same of a listing already read with DirOptions::whole.
Result<VolumeContents> ContentsOf(image::DirListing listing);

// The tree's entries as `tvl ls --json` and the batch report give them: path, name, long_name,
// folder, size, date, time, attributes (the letters of R, H, S, A); every name as a terminal
// shows it (ShownText).
nlohmann::ordered_json EntriesJson(const fat::VolumeTree& tree);

}  // namespace tvl::contents
