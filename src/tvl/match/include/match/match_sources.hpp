// The diskette images that `tvl match` and `tvl dat` are given: each PATH a catalogue (its
// rows' images) or what `tvl catalog` takes (images, folders, archives), read with their
// checksums on several threads and handed over in order.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dat/dat.hpp"
#include "image/listing.hpp"
#include "shared/failure.hpp"
#include "shared/outputs.hpp"

namespace tvl::match {

struct SourceImage {
    std::string path;          // from the working folder, through an archive for a member
    std::string catalog_name;  // the name its catalogue row gives; "" for one found in a folder
    // The image with its checksums as the walk over a collection read it; none for a catalogue
    // row's image, which is read when it is summed.
    std::optional<image::DirListing> listing;
};

struct SourceImages {
    std::vector<SourceImage> images;
    // Folders and files that could not be read, each with why: the match is not whole.
    std::vector<std::string> problems;
};

// Whether `path` is a catalogue: a file that is no image and no archive and reads as one.
bool IsCatalogueFile(const std::string& path);

// The images of every path, in order. Those found in a folder or an archive are read there
// with the checksums `digests` asks for, `jobs` at once (0: one per processor).
SourceImages CollectSourceImages(const std::vector<std::string>& paths,
                                 const image::DigestPlan& digests, int jobs);

// Tells each path that could not be read as a message of `command` ("tvl match"): the status
// they leave, 1 when there was any, else 0.
int TellProblems(std::string_view command, const SourceImages& sources);

// The images, the paths and the DATs as inputs that no output may replace: an image by its
// own file, a member by the archive holding it, a DAT by its file or its archive.
std::vector<RolePath> MatchInputs(const std::vector<std::string>& paths,
                                  const SourceImages& sources, const std::vector<dat::Dat>& dats);

// Whether a DAT may be written to `output` (shown as `role`, "the fixdat"): it replaces none of
// `inputs`, and no file there that is not a DAT.
Status CheckDatWrite(const std::string& role, const std::string& output,
                     const std::vector<RolePath>& inputs);

// Why a DAT (`what`, "DAT" or "fixdat") is not written to `output` when a path or an image
// could not be read: one made from part of the collection would pass for the whole one.
std::string PartialCollectionNotWritten(const std::string& what, const std::string& output);

// Reads every image with the checksums `digests` asks for, `jobs` at once (0: one per
// processor), handing each result to `take` in the images' order on the calling thread; an
// image the collection's walk read already is handed over as it was read.
void ReadSummed(const std::vector<SourceImage>& images, const image::DigestPlan& digests, int jobs,
                const std::function<void(std::size_t, Result<image::DirListing>)>& take);

// The image's file name without its folders and its archive: "Quest (Disk 1).img".
std::string FileNameOf(const std::string& path);

}  // namespace tvl::match
