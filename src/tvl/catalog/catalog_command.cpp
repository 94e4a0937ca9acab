#include "catalog/catalog_command.hpp"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>

#include "batch/catalog.hpp"
#include "batch/report.hpp"
#include "platform/output_file.hpp"
#include "platform/read_file.hpp"
#include "shared/messages.hpp"
#include "shared/outputs.hpp"

namespace tvl {

namespace {

namespace fs = std::filesystem;

void Complain(const std::string& text) { WriteMessage("tvl catalog", text); }

std::string Row(const CollectedImage& image) {
    std::string row;
    AppendCsvField(row, image.path);
    row += ',';
    AppendCsvField(row, image.name);
    row += ",n\n";
    return row;
}

}  // namespace

std::string CatalogText(const Collection& collection, const std::string& existing,
                        const std::vector<CatalogRow>& rows) {
    std::string text;
    std::set<std::string> listed;
    if (existing.empty()) {
        text =
            "image,name,master,comment 1,comment 2,comment 3,comment 4,comment 5,comment 6,"
            "comment 7,comment 8\n";
    } else {
        text = existing;
        if (text.back() != '\n') text += '\n';
        for (const CatalogRow& row : rows) listed.insert(row.image);
    }
    for (const CollectedImage& image : collection.images)
        if (!listed.contains(image.path)) text += Row(image);
    return text;
}

int RunCatalog(const CatalogOptions& options) {
    std::string existing;
    Catalog current;  // the rows of `existing`
    // Only a catalogue file is kept or refused: a device or a pipe is written into.
    const bool exists =
        platform::InspectOutput(options.output).kind == platform::OutputKind::kRegularFile;
    if (exists && !options.update) {
        Complain(options.output +
                 ": there is a catalogue there already; give --update to add "
                 "the new images to it, keeping every row it holds");
        return 2;
    }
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
        current = ReadCatalog(existing);
        if (!current.error.empty()) {
            Complain(options.output +
                     " is not a catalogue, so --update leaves it as it is: " + current.error);
            return 2;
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
    const Collection collection =
        CollectImages(options.paths, folder.empty() ? "." : folder, options.verbose);

    for (const CollectedImage& image : collection.images)
        if (!image.mended.empty()) Complain(image.path + ": " + image.mended);
    for (const std::string& problem : collection.problems) Complain(problem);
    if (options.verbose)
        for (const SkippedFile& file : collection.skipped)
            Complain(file.path + ": skipped: " + file.why);
    if (!existing.empty()) {
        std::set<std::string> found;
        for (const CollectedImage& image : collection.images) found.insert(image.path);
        for (const CatalogRow& row : current.rows)
            if (!row.image.empty() && !found.contains(row.image))
                Complain(options.output + ":" + std::to_string(row.line) + ": " + row.image +
                         ": no such image in the collection any more; its row is kept");
    }

    if (const std::string problem =
            platform::WriteOutput(options.output, CatalogText(collection, existing, current.rows));
        !problem.empty()) {
        Complain(problem);
        return 1;
    }
    Complain(Counted(collection.images.size(), "diskette image") + " (" +
             Counted(collection.archives, "archive") + " among them), " +
             Counted(collection.skipped_count, "file") + " skipped" +
             (IsStandardOutput(options.output) ? std::string() : ", written to " + options.output));
    return collection.problems.empty() ? 0 : 1;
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
    catalog->add_option("PATH", options->paths, "Folders, archives and images")->required();
    catalog
        ->add_option("-o", options->output,
                     "Write the catalogue to FILE (default: standard "
                     "output)")
        ->type_name("FILE");
    catalog->add_flag("--update", options->update,
                      "Add the new images to the catalogue FILE, keeping every row it holds");
    catalog->add_flag("-v,--verbose", options->verbose, "Name each file skipped and why");
    catalog->callback([options, &status] { status = RunCatalog(*options); });
}

}  // namespace tvl
