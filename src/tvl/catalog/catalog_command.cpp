#include "catalog/catalog_command.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <string_view>
#include <utility>

#include "batch/catalog.hpp"
#include "batch/progress.hpp"
#include "batch/report.hpp"
#include "csv/csv_library.hpp"
#include "dat/dat_files.hpp"
#include "dat/matcher.hpp"
#include "directory/dir_stage.hpp"
#include "dos/cp437.hpp"
#include "dos/label_record.hpp"
#include "image/image_source.hpp"
#include "match/match_sources.hpp"
#include "platform/output_file.hpp"
#include "platform/read_file.hpp"
#include "shared/messages.hpp"
#include "shared/outputs.hpp"

namespace tvl::catalog {

namespace {

namespace fs = std::filesystem;

void Complain(const std::string& text) { WriteMessage("tvl catalog", text); }

std::string Row(const image::CollectedImage& image, const std::string& comment,
                std::string_view line_end) {
    std::string row;
    batch::AppendCsvField(row, image.path);
    row += ',';
    batch::AppendCsvField(row, image.name);
    row += ",n";
    if (!comment.empty()) {
        row += ',';
        batch::AppendCsvField(row, comment);
    }
    row += line_end;
    return row;
}

// A game's full name as a comment line takes it: a character the line refuses (a quote, one
// the PC character set lacks) as '_', cut at the line's width.
std::string CommentOf(const std::string& text) {
    bool lacking = false;
    std::string pc = dos::Utf8ToCp437(text, lacking);
    for (char& c : pc)
        if (!dos::FieldTakes(static_cast<std::uint8_t>(c))) c = '_';
    if (pc.size() > dos::kCommentWidth) pc.resize(dos::kCommentWidth);
    return dos::Cp437TextToUtf8(pc);
}

// The line end a catalogue is written with: its first line's, so that the rows added to it
// end as the user's do.
std::string_view LineEnd(std::string_view text) {
    const std::size_t end = text.find_first_of("\r\n");
    if (end == std::string_view::npos || text[end] == '\n') return "\n";
    return text.substr(end, 2) == "\r\n" ? "\r\n" : "\r";
}

// A row's image as a path from the working folder.
std::string FromHere(const std::string& image, const std::string& catalog_folder) {
    return image.starts_with('/') ? image : (fs::path(catalog_folder) / image).string();
}

// Names each image that the DATs know from its game, and gives its game's full name as its
// comment 1; the others keep their names and have none. Each image is read with its sums.
std::vector<std::string> NameFromDats(const std::vector<dat::Dat>& dats,
                                      std::vector<image::CollectedImage>& added,
                                      const std::string& catalog_folder, int& status) {
    std::vector<match::SourceImage> images;
    images.reserve(added.size());
    for (const image::CollectedImage& image : added)
        images.push_back({FromHere(image.path, catalog_folder), "", std::nullopt});
    std::vector<std::string> comments(added.size());
    dat::Matcher matcher(dats);
    match::ReadSummed(
        images, dat::DigestsNeeded(dats), 0, [&](std::size_t i, Result<image::DirListing> read) {
            if (!read) {
                Complain(added[i].path + ": " + read.message());
                status = 1;
                return;
            }
            const dat::ImageMatch found = matcher.Add(dat::SumsToMatch(*read));
            if (found.roms.empty()) return;
            const dat::Game& game = dats[found.roms.front().dat].games[found.roms.front().game];
            added[i].name = image::MendedName(game.name, added[i].mended);
            comments[i] = CommentOf(game.description);
        });
    return comments;
}

// What a file that is not a catalogue is, when tvl reads it otherwise: "a diskette image, not
// a catalogue"; empty for any other file.
std::string WhatIsThere(const std::string& path) {
    if (image::IsArchiveFile(path)) return "an archive, not a catalogue";
    if (directory::ReadDiskette({path, false})) return "a diskette image, not a catalogue";
    return {};
}

}  // namespace

CatalogMatch MatchCatalog(const image::Collection& collection,
                          const std::vector<batch::CatalogRow>& rows,
                          const std::string& catalog_folder) {
    // A row names an image by its path in the form the catalogue writes paths in, whatever
    // dots, doubled slashes or absolute prefix it was typed with, or as the same file.
    const auto key = [&](const std::string& image) {
        return image::CatalogPath(FromHere(image, catalog_folder), catalog_folder);
    };
    using DeviceInode = std::pair<unsigned long long, unsigned long long>;
    std::set<std::string> row_paths;
    std::set<DeviceInode> row_files;
    for (const batch::CatalogRow& row : rows) {
        if (row.image.empty()) continue;
        row_paths.insert(key(row.image));
        const platform::FileIdentity file =
            platform::IdentifyFile(FromHere(row.image, catalog_folder));
        if (file.exists) row_files.emplace(file.device, file.inode);
    }
    CatalogMatch match;
    std::set<std::string> image_paths;
    std::set<DeviceInode> image_files;
    for (const image::CollectedImage& image : collection.images) {
        const std::string path = key(image.path);
        image_paths.insert(path);
        if (image.file.exists) image_files.emplace(image.file.device, image.file.inode);
        if (!row_paths.contains(path) &&
            !(image.file.exists && row_files.contains({image.file.device, image.file.inode})))
            match.added.push_back(&image);
    }
    for (const batch::CatalogRow& row : rows) {
        if (row.image.empty() || image_paths.contains(key(row.image))) continue;
        const platform::FileIdentity file =
            platform::IdentifyFile(FromHere(row.image, catalog_folder));
        if (!file.exists || !image_files.contains({file.device, file.inode}))
            match.gone.push_back(&row);
    }
    return match;
}

std::string CatalogText(const std::string& existing,
                        const std::vector<const image::CollectedImage*>& added,
                        const std::vector<std::string>& comments) {
    std::string text;
    if (existing.empty()) {
        text =
            "image,name,master,comment 1,comment 2,comment 3,comment 4,comment 5,comment 6,"
            "comment 7,comment 8\n";
    } else {
        text = existing;
    }
    const std::string_view line_end = LineEnd(text);
    if (text.back() != '\n' && text.back() != '\r') text += line_end;
    for (std::size_t i = 0; i < added.size(); ++i)
        text += Row(*added[i], i < comments.size() ? comments[i] : std::string(), line_end);
    return text;
}

int RunCatalog(const CatalogOptions& options) {
    // A catalogue is read and written with libcsv, whatever it holds.
    if (const Status csv = csv::Available(); !csv) {
        Complain("cannot write the catalogue: " + csv.message());
        return 1;
    }
    std::string existing;
    batch::Catalog current;  // the rows of `existing`
    bool recoded = false;    // `existing` was in the PC character set
    // Only a catalogue file is kept or refused: a device or a pipe is written into.
    const bool exists =
        platform::InspectOutput(options.output).kind == platform::OutputKind::kRegularFile;
    if (exists) {
        const platform::FileRead file = platform::ReadRegularFile(options.output);
        if (file.kind != platform::ReadKind::kRead) {
            Complain(options.output + ": " +
                     (file.error.empty() ? std::string("not a catalogue file") : file.error));
            return 2;
        }
        existing = file.bytes;
        // Only a catalogue is added to: any other file, an image above all, is never written
        // over.
        current = batch::ReadCatalog(existing);
        if (!current.error.empty()) {
            const std::string there = WhatIsThere(options.output);
            Complain(options.output + " is " +
                     (there.empty() ? "not a catalogue (" + current.error + ")" : there) +
                     (options.update ? ", so --update leaves it as it is"
                                     : ", and is left as it is: give -o the name of a new file"));
            return 2;
        }
        if (!options.update) {
            Complain(options.output +
                     ": there is a catalogue there already; give --update to add "
                     "the new images to it, keeping every row it holds");
            return 2;
        }
        // A catalogue is UTF-8: one kept in the PC character set is written in UTF-8 from now
        // on, every character as it was, rather than holding rows of two character sets.
        if (current.encoding == batch::CatalogEncoding::kCp437) {
            existing = dos::Cp437TextToUtf8(existing);
            recoded = true;
        }
    }
    // The catalogue is never written over an image or an archive it lists.
    std::vector<RolePath> inputs;
    for (const std::string& path : options.paths) inputs.emplace_back("a path to catalogue", path);
    if (const Status clear = CheckOutputs(inputs, {{"the catalogue", options.output}}); !clear) {
        Complain(clear.message());
        return 2;
    }
    const std::string folder =
        IsStandardOutput(options.output) ? "." : fs::path(options.output).parent_path().string();
    const std::string catalog_folder = folder.empty() ? "." : folder;
    const Result<std::vector<dat::Dat>> dats = dat::ReadDatFiles(options.dats);
    if (!dats) {
        Complain(dats.message());
        return dats.kind() == FailureKind::kNotInstalled ? 1 : 2;
    }
    const image::Collection collection = image::CollectImages(
        options.paths, catalog_folder, {.name_skipped = options.verbose, .check = true});
    int status = collection.problems.empty() ? 0 : 1;

    // With DATs a name is told mended once the image's game is known.
    if (options.dats.empty())
        for (const image::CollectedImage& image : collection.images)
            if (!image.mended.empty()) Complain(image.path + ": " + image.mended);
    for (const std::string& problem : collection.problems) Complain(ShownText(problem));
    if (options.verbose)
        for (const image::SkippedFile& file : collection.skipped)
            Complain(ShownText(file.path + ": skipped: " + file.why));
    CatalogMatch match;
    if (existing.empty()) {
        for (const image::CollectedImage& image : collection.images) match.added.push_back(&image);
    } else {
        match = MatchCatalog(collection, current.rows, catalog_folder);
        for (const batch::CatalogRow* row : match.gone)
            Complain(options.output + ":" + std::to_string(row->line) + ": " + row->image +
                     ": no such image in the collection any more; its row is kept");
    }

    std::vector<image::CollectedImage> named;  // the images added, named from their games
    std::vector<std::string> comments;
    if (!options.dats.empty()) {
        for (const image::CollectedImage* image : match.added) named.push_back(*image);
        comments = NameFromDats(*dats, named, catalog_folder, status);
        match.added.clear();
        for (const image::CollectedImage& image : named) {
            if (!image.mended.empty()) Complain(image.path + ": " + image.mended);
            match.added.push_back(&image);
        }
    }
    if (const std::string problem =
            platform::WriteOutput(options.output, CatalogText(existing, match.added, comments));
        !problem.empty()) {
        Complain(problem);
        return 1;
    }
    if (recoded)
        Complain(options.output +
                 ": was in the PC character set, and is written in UTF-8 now, every row as it "
                 "was");
    const auto damaged = static_cast<std::size_t>(
        std::count_if(collection.images.begin(), collection.images.end(),
                      [](const image::CollectedImage& image) { return image.damage > 0; }));
    std::string written;
    if (!existing.empty()) {
        // An update tells what it did to the catalogue: the rows it added and those it kept,
        // which the images found need not be.
        written =
            "; " +
            (match.added.empty() ? std::string("no row") : Counted(match.added.size(), "row")) +
            " added to " + options.output + ", " + std::to_string(current.rows.size()) + " kept";
    } else if (!IsStandardOutput(options.output)) {
        written = ", written to " + options.output;
    }
    Complain(Counted(collection.images.size(), "diskette image") + " (" +
             Counted(collection.archives, "archive") + " among them), " + std::to_string(damaged) +
             " with damage, " + Counted(collection.skipped_count, "file") + " skipped" + written);
    return status;
}

void AddCatalogCommand(CLI::App& app, int& status) {
    auto options = std::make_shared<CatalogOptions>();
    CLI::App* catalog = app.add_subcommand(
        "catalog", "Write the catalogue of the diskette images in folders and archives");
    catalog->footer(
        "Folders are walked to their depth in the byte order of their paths, never through a "
        "symbolic link to a folder; archives are read member by member. One row per diskette "
        "image, told by its content: its path relative to the catalogue's folder (through the "
        "archive for a member), its name (the volume label, else the boot sector's label, else "
        "the file name without its extension, in capitals), master n, no comments. A name "
        "tavello would refuse is mended and the change named on standard error.");
    catalog
        ->add_option("PATH", options->paths,
                     "Folders, archives, images and archives' members (set.zip/DISK01.IMA)")
        ->required();
    catalog
        ->add_option("-o", options->output,
                     "Write the catalogue to FILE (default: standard "
                     "output)")
        ->type_name("FILE");
    catalog->add_flag("--update", options->update,
                      "Add the new images to the catalogue FILE, keeping every row it holds");
    catalog->add_flag("-v,--verbose", options->verbose, "Name each file skipped and why");
    catalog
        ->add_option("--dat", options->dats,
                     "Name each image a DAT knows from its game, its full name as comment 1 "
                     "(a DAT file, a folder or an archive of DATs)")
        ->type_name("DAT")
        ->expected(1)
        ->allow_extra_args(false)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    catalog->callback([options, &status] { status = RunCatalog(*options); });
}

}  // namespace tvl::catalog
