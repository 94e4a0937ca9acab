// A collection of diskette images as it is kept: folders (walked to their depth, in the byte
// order of their paths, never through a symbolic link to a folder), raw images, containers,
// and archives of one or many images. Each image is told by its content and named as
// `tvl catalog` names it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "image/listing.hpp"
#include "platform/output_file.hpp"

namespace tvl::image {

struct CollectedImage {
    std::string path;    // as the catalogue writes it: relative to its folder, through an archive
    std::string name;    // UTF-8, as tavello can take it
    std::string mended;  // when the name had to be changed: what it was and why
    // The file the image is, to know it under another path; none for an archive's member.
    platform::FileIdentity file;
    std::size_t damage = 0;  // the findings of `tvl check`, when they were asked for
    // The image as it was read, with its checksums, when CollectOptions::checksums asked.
    std::optional<DirListing> listing;
};

struct SkippedFile {
    std::string path;
    std::string why;
};

struct Collection {
    std::vector<CollectedImage> images;
    std::vector<SkippedFile> skipped;  // named only when asked for: an archive may hold millions
    std::size_t skipped_count = 0;     // files and archive members that are no diskette image
    std::size_t archives = 0;          // archives that held at least one image
    // Folders and files that could not be read, and images whose path no catalogue can hold,
    // each with why: the collection is not whole without them.
    std::vector<std::string> problems;
};

struct CollectOptions {
    bool name_skipped = false;  // name every file skipped too
    // Check each image's volume as `tvl check` checks it, and count its findings (which reads
    // every image whole).
    bool check = false;
    // Take too the images that hold no FAT volume but are a diskette's length or a sector
    // container (DirOptions::any_diskette), for a match by their bytes.
    bool any_diskette = false;
    // Take too the images whose path no catalogue can hold (a blank at either end, a control
    // character, bytes that are not UTF-8), for a command that reads them where they are.
    bool any_path = false;
    // Take each image's checksums (the digests of `digests`) as it is told by its content, and
    // keep its listing: a match by the bytes then reads every image once.
    bool checksums = false;
    DigestPlan digests{};
    // Files read at once; 0 for one per processor.
    int jobs = 0;
};

// Walks `paths` (folders, files) and names every diskette image in them, paths relative to
// `catalog_folder`. A file is listed once, under the first of its paths in their byte order (a
// symbolic link and its target are one file); the others are skipped, naming it.
Collection CollectImages(const std::vector<std::string>& paths, const std::string& catalog_folder,
                         const CollectOptions& options = {});

// `file` (a path from the working folder, or absolute) as the catalogue writes it: relative to
// `catalog_folder` when under it, else absolute, with no "." or ".." part and no doubled slash.
std::string CatalogPath(const std::string& file, const std::string& catalog_folder);

// Why `path` cannot be an image path of a catalogue, "" when it can: a catalogue is UTF-8, a
// control character breaks or ends its row, and a blank at either end of a cell is not read.
std::string CatalogPathProblem(std::string_view path);

// The name `tvl catalog` gives an image: the volume label of its root directory, else its boot
// sector's label (not "NO NAME"), else `file_name` without its extension, in capitals; one
// tavello refuses (too long, or a character its name field refuses) is mended, and `mended`
// says how: the name as the file or the volume gave it (in capitals), and the name it became.
std::string CatalogName(const DirListing& listing, const std::string& file_name,
                        std::string& mended);

// The same mending for a name given in UTF-8 (a DAT's game): the name tavello takes, and in
// `mended` how it changed, empty when it did not.
std::string MendedName(const std::string& name, std::string& mended);
// The mending of a name in PC characters; `why` is a change already made, `before` the name
// as the user knows it.
std::string MendedPcName(const std::string& pc, std::string why, const std::string& before,
                         std::string& mended);

}  // namespace tvl::image
