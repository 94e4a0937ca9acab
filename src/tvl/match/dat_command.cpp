/*
 * Turns a set of diskette images into one collection and writes it as a Logiqx DAT. The callback
 * set up by AddDatCommand hands the parsed options to RunDat, which gathers the images, checks
 * that the output may be written, then makes one game of each image through CollectionGame. A path
 * or an image that fails raises the status but does not stop the run; the DAT is written only if
 * the status is still 0 at the end.
 */
#include "match/dat_command.hpp"

#include <filesystem>
#include <memory>
#include <set>

#include "dat/dat_files.hpp"
#include "dat/dat_writer.hpp"
#include "platform/output_file.hpp"
#include "shared/messages.hpp"
#include "shared/outputs.hpp"

namespace tvl::match {

namespace {

namespace fs = std::filesystem;

void Complain(const std::string& text) { WriteMessage("tvl dat", text); }

}  // namespace

dat::Game CollectionGame(const SourceImage& image, const image::DirListing& listing) {
    const fs::path file = FileNameOf(image.path);
    const bool container = !listing.sector_sums.empty();
    // Size and digests come from the same set, so that together they describe the one file the rom
    // names.
    const image::ImageSums& sums = container ? listing.sector_sums : listing.sums;
    dat::Game game;
    // Only the last extension goes: "Quest (Disk 1).img" gives "Quest (Disk 1)".
    game.name = image.catalog_name.empty() ? file.stem().string() : image.catalog_name;
    if (game.name.empty()) game.name = file.string();
    game.description = game.name;
    dat::Rom rom;
    // The sums of a container are those of its decoded sectors, so DISK01.TD0 is listed as
    // DISK01.img; a raw image keeps its own name.
    rom.name = container ? fs::path(file).replace_extension(".img").string() : file.string();
    rom.size = sums.bytes;
    rom.crc32 = sums.crc32;
    rom.md5 = sums.md5;
    rom.sha1 = sums.sha1;
    game.roms.push_back(std::move(rom));
    return game;
}

// Returns 2 when the output may not be written, 1 when a path or an image could not be read or the
// writing failed, else 0.
int RunDat(const DatOptions& options) {
    // The DAT gives every rom all three digests.
    const image::DigestPlan digests{};
    // ReadSummed below must get this same plan: an image summed during this walk is handed over as
    // it is, without digests added later.
    const SourceImages sources = CollectSourceImages(options.paths, digests, options.jobs);
    // The DAT replaces no image and no archive it lists.
    if (const Status clear =
            CheckDatWrite("the DAT", options.output, MatchInputs(options.paths, sources, {}));
        !clear) {
        Complain(clear.message());
        return 2;
    }
    // The status may be 1 from here on, yet the images are still read, so that one run tells every
    // failure.
    int status = TellProblems("tvl dat", sources);
    dat::Dat collection;
    collection.name =
        options.name.empty() ? fs::path(options.output).stem().string() : options.name;
    if (collection.name.empty() || IsStandardOutput(options.output)) collection.name = "collection";
    collection.description = collection.name;
    // Two diskettes of one name are two games all the same: the later ones are numbered.
    std::set<std::string> names;
    // The results arrive in order on this thread, so the names, the status and the games need no
    // lock, and the numbering does not depend on which read ends first.
    ReadSummed(sources.images, digests, options.jobs,
               [&](std::size_t i, Result<image::DirListing> read) {
                   if (!read) {
                       Complain(sources.images[i].path + ": " + read.message());
                       status = 1;
                       return;
                   }
                   dat::Game game = CollectionGame(sources.images[i], *read);
                   const std::string base = game.name;
                   // Each try starts from the base name, so numbers do not pile up: three images
                   // named Quest become "Quest", "Quest (2)" and "Quest (3)". The description
                   // keeps the name without a number.
                   for (int n = 2; !names.insert(game.name).second; ++n)
                       game.name = base + " (" + std::to_string(n) + ")";
                   collection.games.push_back(std::move(game));
               });
    if (status != 0) {
        Complain(PartialCollectionNotWritten("DAT", options.output));
        return status;
    }
    // An empty string means that the output was written.
    if (const std::string problem =
            platform::WriteOutput(options.output, dat::LogiqxText(collection));
        !problem.empty()) {
        Complain(problem);
        return 1;
    }
    Complain(Counted(collection.games.size(), "diskette") +
             (IsStandardOutput(options.output) ? std::string() : " written to " + options.output));
    return status;
}

// CLI11 keeps references to the fields of the options, so the callback's shared pointer keeps them
// alive after this function returns; `status` must outlive the parsing too.
void AddDatCommand(CLI::App& app, int& status) {
    auto options = std::make_shared<DatOptions>();
    CLI::App* command =
        app.add_subcommand("dat", "Write a DAT file of the diskette images of a collection");
    command->footer(
        "Logiqx XML: a game per diskette image, named by its catalogue row or its file name, "
        "with one rom, the image's sector image (the raw diskette an ImageDisk, TeleDisk or "
        "CopyQM file decodes to), with its size, crc32, md5 and sha1. PATH is what tvl match "
        "takes.");
    command
        ->add_option("PATH", options->paths,
                     "Images, archives' members, folders, archives and catalogues")
        ->required();
    command->add_option("-o", options->output, "Write the DAT to FILE (- for standard output)")
        ->required()
        ->type_name("FILE");
    command
        ->add_option("--name", options->name,
                     "The DAT's name (default: FILE's, without its extension)")
        ->type_name("NAME");
    command
        ->add_option("-j,--jobs", options->jobs, "Images read at once (default: one per processor)")
        ->type_name("N");
    command->callback([options, &status] { status = RunDat(*options); });
}

}  // namespace tvl::match
