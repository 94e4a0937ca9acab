/*
 * Opens a source as a whole volume and gives its tree as JSON. OpenVolume reads the source and
 * hands the listing to ContentsOf, which builds the volume, the FAT and the tree in that order,
 * each needing those before it; the first failure is passed on to the caller. A tree with cuts is
 * a success here, so callers have to look at `tree.cuts`.
 */
#include "contents/volume_contents.hpp"

#include "directory/dir_json.hpp"
#include "directory/dir_stage.hpp"
#include "dos/cp437.hpp"
#include "fat/fat_structures.hpp"
#include "shared/shown_text.hpp"

namespace tvl::contents {

Result<VolumeContents> OpenVolume(const std::string& source) {
    image::DirOptions options;
    options.source = source;
    options.hidden = true;
    options.whole = true;
    Result<image::DirListing> listing = directory::ReadDiskette(options);
    if (!listing) return listing.failure();
    return ContentsOf(std::move(*listing));
}

Result<VolumeContents> ContentsOf(image::DirListing listing) {
    if (!listing.whole)
        return Failure{FailureKind::kNotADiskette,
                       "a mounted folder, whose FAT is not at hand: its files are the folder's "
                       "own; give the diskette's image or device"};
    // Refers to the image that `listing` holds, so `listing` is moved from in the last step, after
    // all the reads.
    fat::ImageReader& image = *listing.whole->image;
    Result<fat::FatVolume> volume = fat::ReadFatVolume(image);
    if (!volume) return volume.failure();
    Result<fat::FatTable> fat = fat::FatTable::Read(image, *volume);
    if (!fat) return fat.failure();
    Result<fat::VolumeTree> tree = fat::ReadVolumeTree(image, *volume, *fat);
    if (!tree) return tree.failure();
    // Filled by position: the order must match the fields of VolumeContents.
    return VolumeContents{std::move(listing), std::move(*volume), std::move(*fat),
                          std::move(*tree)};
}

nlohmann::ordered_json EntriesJson(const fat::VolumeTree& tree) {
    nlohmann::ordered_json entries = nlohmann::ordered_json::array();
    for (const fat::TreeEntry& e : tree.entries) {
        // An entry without a long name gets null, so each object has the same members. The short
        // name is held as code page 437 bytes and needs a conversion of its own.
        entries.push_back(
            {{"path", ShownText(e.path)},
             {"name", dos::Cp437GlyphsToUtf8(e.name)},
             {"long_name", e.long_name ? nlohmann::ordered_json(ShownText(*e.long_name))
                                       : nlohmann::ordered_json(nullptr)},
             {"folder", e.folder},
             {"size", e.size},
             {"date", directory::DosDateText(e.date)},
             {"time", directory::DosTimeText(e.time)},
             {"attributes", fat::AttributeLetters(e.attributes, fat::kFileAttributes)}});
    }
    return entries;
}

}  // namespace tvl::contents
