/*
 * Turns the paths of a command line into an ordered list of images and reads their checksums.
 * CollectSourceImages sorts each path into an archive's member, a catalogue or something to walk;
 * only the walk may attach a listing, and ReadSummed reads the images that have none. Between the
 * two steps, MatchInputs and CheckDatWrite use the same list to keep an output from replacing an
 * input. Both steps must be given the same digest plan.
 */
#include "match/match_sources.hpp"

#include <algorithm>
#include <filesystem>

#include "batch/catalog.hpp"
#include "batch/collection_rows.hpp"
#include "dat/dat_files.hpp"
#include "directory/dir_stage.hpp"
#include "image/checksums.hpp"
#include "image/collection.hpp"
#include "image/image_source.hpp"
#include "platform/child_process.hpp"
#include "platform/read_file.hpp"
#include "shared/messages.hpp"
#include "shared/ordered_work.hpp"

namespace tvl::match {

namespace fs = std::filesystem;

// The order decides: a path that is a collection or reads as a diskette is ruled out before its
// bytes are tried as a catalogue. A file that cannot be read is no catalogue either, and so falls
// to the walk in CollectSourceImages.
bool IsCatalogueFile(const std::string& path) {
    if (batch::IsCollection(path) || directory::ReadDiskette({path, false})) return false;
    const platform::FileRead file = platform::ReadRegularFile(path);
    return file.kind == platform::ReadKind::kRead && batch::ReadCatalog(file.bytes).error.empty();
}

SourceImages CollectSourceImages(const std::vector<std::string>& paths,
                                 const image::DigestPlan& digests, int jobs) {
    SourceImages sources;
    // Without the checksums' module the walk only tells the images, and each is refused with
    // the reason when it is summed.
    const bool summed = static_cast<bool>(image::ChecksumsReady());
    for (const std::string& path : paths) {
        // A member named through its archive is one image, as a file of its own is.
        if (image::IdentifySource(path).member) {
            sources.images.push_back({path, "", std::nullopt});
            continue;
        }
        if (IsCatalogueFile(path)) {
            const batch::Catalog catalog =
                batch::ReadCatalog(platform::ReadRegularFile(path).bytes);
            // Rows are relative to the catalogue's folder, not to the working folder: the row
            // "a.img" in "sets/list" becomes "sets/a.img", while "/disks/a.img" stays as it is.
            const fs::path folder = fs::path(path).parent_path();
            for (const batch::CatalogRow& row : catalog.rows) {
                // A row that names no image adds neither an image nor a problem.
                if (row.image.empty()) continue;
                const std::string image =
                    row.image.starts_with('/') ? row.image : (folder / row.image).string();
                sources.images.push_back({image, row.name, std::nullopt});
            }
            continue;
        }
        // One walk per path keeps the images in the order the paths were given. any_diskette
        // matches what SummedListing asks for, so an image is treated alike whether it is found in
        // a folder or named by a catalogue.
        image::Collection collection = image::CollectImages(
            {path}, ".",
            {.any_diskette = true, .checksums = summed, .digests = digests, .jobs = jobs});
        for (image::CollectedImage& image : collection.images)
            sources.images.push_back({image.path, "", std::move(image.listing)});
        sources.problems.insert(sources.problems.end(), collection.problems.begin(),
                                collection.problems.end());
    }
    return sources;
}

// The result serves as the caller's first status, which later failures may raise.
int TellProblems(std::string_view command, const SourceImages& sources) {
    for (const std::string& problem : sources.problems) WriteMessage(command, problem);
    return sources.problems.empty() ? 0 : 1;
}

// The paths go in beside the images because a catalogue given as a path is itself no image of the
// list, yet must not be replaced.
std::vector<RolePath> MatchInputs(const std::vector<std::string>& paths,
                                  const SourceImages& sources, const std::vector<dat::Dat>& dats) {
    std::vector<RolePath> inputs;
    inputs.reserve(paths.size() + dats.size() + sources.images.size());
    for (const std::string& path : paths) inputs.emplace_back("a path given", path);
    for (const dat::Dat& dat : dats) inputs.emplace_back("the DAT", dat.read_from);
    for (const SourceImage& image : sources.images)
        inputs.push_back(image::SourceInput(image.path, "the image"));
    return inputs;
}

Status CheckDatWrite(const std::string& role, const std::string& output,
                     const std::vector<RolePath>& inputs) {
    // A clash with an input is told first; only then is the file already at `output` looked at.
    if (Status clear = CheckOutputs(inputs, {{role, output}}); !clear) return clear;
    return dat::CheckDatOutput(output);
}

std::string PartialCollectionNotWritten(const std::string& what, const std::string& output) {
    std::string text = "no " + what + " written: not every path and image could be read";
    if (!IsStandardOutput(output)) text += ", and " + output + " is left as it was";
    return text;
}

namespace {

// The image with the checksums `digests` asks for: as the walk over a collection read it, else
// read now.
Result<image::DirListing> SummedListing(const SourceImage& image,
                                        const image::DigestPlan& digests) {
    // This returns a copy and does not look at `digests`: the listing has the sums of the plan it
    // was walked with.
    if (image.listing) return *image.listing;
    image::DirOptions options;
    options.source = image.path;
    options.checksums = true;
    options.digests = digests;
    // A DAT knows an image by its bytes: one without a FAT volume is summed too.
    options.any_diskette = true;
    return directory::ReadDiskette(options);
}

}  // namespace

// `take` may change the caller's state without locks, but must not count on being called from a
// worker thread.
void ReadSummed(const std::vector<SourceImage>& images, const image::DigestPlan& digests, int jobs,
                const std::function<void(std::size_t, Result<image::DirListing>)>& take) {
    // The lower bound of 1 keeps a worker even if the processor count comes back as 0. With `jobs`
    // at 3, the work below is set up with 3 and 12.
    const auto threads =
        static_cast<std::size_t>(jobs > 0 ? jobs : std::max(1, platform::AvailableProcessors()));
    OrderedWork<Result<image::DirListing>> work(threads, 4 * threads);
    // The reading function runs on several threads at once, so it only reads the shared images and
    // digests; all gathering of results is left to `take`.
    work.Run(
        images.size(), [&](std::size_t i) { return SummedListing(images[i], digests); }, take);
}

// "set.zip/DISK01.IMA" gives "DISK01.IMA"; a path that ends in a slash gives an empty name.
std::string FileNameOf(const std::string& path) { return fs::path(path).filename().string(); }

}  // namespace tvl::match
