#include "batch/batch_command.hpp"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string_view>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "batch/collection_rows.hpp"
#include "batch/index_rows.hpp"
#include "batch/progress.hpp"
#include "batch/row_folder.hpp"
#include "batch/tavello_keys.hpp"
#include "contents/volume_contents.hpp"
#include "csv/csv_library.hpp"
#include "dat/dat_files.hpp"
#include "directory/dir_stage.hpp"
#include "directory/work_files.hpp"
#include "dos/cp437.hpp"
#include "dos/held_disk.hpp"
#include "fat/volume_check.hpp"
#include "image/collection.hpp"
#include "image/image_source.hpp"
#include "index/index_folder.hpp"
#include "label/label_files.hpp"
#include "label/label_render.hpp"
#include "platform/child_process.hpp"
#include "platform/output_file.hpp"
#include "platform/posix_dos_disk.hpp"
#include "platform/read_file.hpp"
#include "platform/signals.hpp"
#include "platform/work_folder.hpp"
#include "platform/write_all.hpp"
#include "shared/messages.hpp"
#include "shared/ordered_work.hpp"
#include "shared/outputs.hpp"
#include "shared/shown_text.hpp"
#include "shared/tavello_ends.hpp"

namespace tvl::batch {

namespace {

namespace fs = std::filesystem;

void Complain(const std::string& text) { WriteMessage("tvl batch", text); }

// How tavello's run on a row ended, when it ended without its label record.
Status TavelloEnd(const TavelloRun& run) {
    const auto ended = [](std::string text) {
        return Failure{FailureKind::kTavello, std::move(text)};
    };
    if (run.outcome.signal != 0)
        return ended(std::string("tavello was ended by ") +
                     platform::SignalName(run.outcome.signal));
    if (run.outcome.fatal_error != 0) {
        return ended("tavello fatal error " + std::to_string(run.outcome.fatal_error) +
                     " at step " + std::to_string(run.outcome.fatal_step));
    }
    if (run.outcome.precondition) return ended("tavello found no file list");
    if (run.outcome.keyboard_ended) return ended("tavello asked for more keys than the row gives");
    if (run.outcome.exit_status != 0)
        return ended("tavello ended with status " + std::to_string(run.outcome.exit_status));
    return Done();
}

// Every row writes its work files through temporary ones marked for removal on a fatal
// signal; the handlers for that are set up once for the whole batch, not for each file.
struct RemovalHandlersHeld {
    RemovalHandlersHeld() { platform::HoldRemovalHandlers(); }
    ~RemovalHandlersHeld() { platform::ReleaseRemovalHandlers(); }
    RemovalHandlersHeld(const RemovalHandlersHeld&) = delete;
    RemovalHandlersHeld& operator=(const RemovalHandlersHeld&) = delete;
};

// A row's image, relative to the catalogue's folder unless absolute: joined as
// std::filesystem's / joins, without splitting a path into its parts for every row.
std::string ImagePath(std::string_view base, const CatalogRow& row) {
    if (base.empty() || row.image.starts_with('/')) return row.image;
    std::string path;
    path.reserve(base.size() + 1 + row.image.size());
    path += base;
    if (!base.ends_with('/')) path += '/';
    path += row.image;
    return path;
}

// Which file each image is, known before any row runs for the checks that compare the images
// with one another and with the outputs: the catalogue's identity first, then the image of
// each row in `rows`.
struct Inputs {
    std::vector<std::size_t> rows;  // the rows that name an image, in catalogue order
    std::vector<platform::FileIdentity> identities;
    // 1 where the image is a member of an archive: its identity is the archive's, which the
    // archive's other members share.
    std::vector<char> members;
};

// The images identified by one item of work: a short catalogue's are identified on this thread.
constexpr std::size_t kImagesAnItem = 256;

// One stat an image; a long catalogue's images take tens of milliseconds one after another,
// so they are spread, a few hundred at a time, over as many threads as the rows will run on.
Inputs IdentifyInputs(const std::string& catalog_path, std::string_view base,
                      const Catalog& catalog, std::size_t jobs) {
    Inputs inputs;
    for (std::size_t i = 0; i < catalog.rows.size(); ++i)
        if (!catalog.rows[i].image.empty()) inputs.rows.push_back(i);
    inputs.identities.resize(1 + inputs.rows.size());
    inputs.members.resize(1 + inputs.rows.size());
    inputs.identities[0] = platform::IdentifyFile(catalog_path);
    const std::size_t count = inputs.rows.size();
    const std::size_t items = count / kImagesAnItem;
    const auto identify = [&](std::size_t item) {
        const std::size_t end =
            item + 1 == std::max<std::size_t>(1, items) ? count : (item + 1) * kImagesAnItem;
        for (std::size_t k = item * kImagesAnItem; k < end; ++k) {
            image::SourceFile image =
                image::IdentifySource(ImagePath(base, catalog.rows[inputs.rows[k]]));
            inputs.identities[1 + k] = std::move(image.file);
            inputs.members[1 + k] = image.member ? 1 : 0;
        }
        return true;
    };
    OrderedWork<bool> pool(items > 1 ? jobs : 0, 2 * jobs);
    pool.Run(std::max<std::size_t>(1, items), identify, [](std::size_t, bool) {});
    return inputs;
}

struct DeviceInode {
    unsigned long long device = 0;
    unsigned long long inode = 0;
    bool operator==(const DeviceInode&) const = default;
};
struct DeviceInodeHash {
    std::size_t operator()(const DeviceInode& id) const {
        return std::hash<unsigned long long>{}(id.inode ^ (id.device * 0x9E3779B97F4A7C15ULL));
    }
};

// One diskette under two paths (a link, an absolute path beside a relative one) would get two
// labels: a later row whose image is the same file as an earlier row's is refused.
void RefuseSameImages(const Inputs& inputs, Catalog& catalog) {
    std::unordered_map<DeviceInode, int, DeviceInodeHash> first_line;
    first_line.reserve(inputs.rows.size());
    for (std::size_t k = 0; k < inputs.rows.size(); ++k) {
        CatalogRow& row = catalog.rows[inputs.rows[k]];
        const platform::FileIdentity& image = inputs.identities[1 + k];
        if (!row.error.empty() || !image.exists || inputs.members[1 + k] != 0) continue;
        const auto [first, inserted] =
            first_line.emplace(DeviceInode{image.device, image.inode}, row.line);
        if (!inserted)
            row.error = "image " + row.image +
                        " is the same file as the image of the row at line " +
                        std::to_string(first->second);
    }
}

// The name of a row's label pictures on the index page: its catalogue line, four digits at least.
std::string PictureStem(const CatalogRow& row) {
    std::string line = std::to_string(row.line);
    return std::string(line.size() < 4 ? 4 - line.size() : 0, '0') + line;
}

// A catalogue's rows, and the folder its images' paths are relative to.
struct LoadedCatalog {
    Catalog catalog;
    std::string base;  // "" for the current folder
};

// A folder or an archive stands for the catalogue `tvl catalog` would write of it.
Result<LoadedCatalog> LoadCatalog(const std::string& path) {
    if (IsCollection(path))
        return LoadedCatalog{CollectionCatalog(image::CollectImages({path}, ".")), ""};
    platform::FileRead file = platform::ReadRegularFile(path);
    if (file.kind != platform::ReadKind::kRead) return CatalogFileFailure(path, file);
    if (Status csv = csv::Available(); !csv)
        return Failure{csv.kind(), "cannot read the catalogue: " + csv.message()};
    LoadedCatalog loaded{ReadCatalog(file.bytes), fs::path(path).parent_path().string()};
    std::string().swap(file.bytes);  // the rows hold all that is needed of a long catalogue
    if (!loaded.catalog.error.empty()) {
        // One diskette given where its catalogue goes is told so, not by the line it breaks.
        if (directory::ReadDiskette({path, false}))
            return Failure{FailureKind::kUsage,
                           path +
                               " is a diskette image, not a catalogue: give a catalogue, or a "
                               "folder or an archive of images (tvl " +
                               path + " labels this one diskette)"};
        return Failure{FailureKind::kBadContent, path + ": " + loaded.catalog.error};
    }
    return loaded;
}

// A row's stages on work files held in memory: nothing of the row reaches the disk.
Result<label::LabelInput> RunStagesHeld(const image::DirListing& read, std::string keys,
                                        const BatchOptions& options) {
    dos::HeldDisk disk;
    const directory::WriteOutcome written = directory::WriteWorkFiles(
        disk, directory::NormalizeDrive(options.drive), read.names, read.stats);
    if (written.dos_error != 0)
        return Failure{FailureKind::kCannotWrite, written.file + ": cannot write it: " +
                                                      directory::DosErrorWords(written.dos_error)};
    if (Status ended = TavelloEnd(RunTavelloOnDisk(disk, std::move(keys))); !ended)
        return ended.failure();
    Result<label::LabelInput> label = label::ReadLabelFiles(disk, "");
    // The files are searched for the reason only when there is no label record to read.
    if (!label) {
        if (Status left = LabelRecordLeft(disk); !left) return left.failure();
    }
    return label;
}

// A row's stages in the folder `folder` (made when missing), where its work files stay.
Result<label::LabelInput> RunStagesInFolder(const image::DirListing& read, std::string keys,
                                            const std::string& folder,
                                            const BatchOptions& options) {
    // A folder made now holds nothing of an earlier batch to clear, nor anything to list.
    // Its parent is made with it only for the first row.
    std::error_code error;
    bool made = fs::create_directory(folder, error);
    if (error == std::errc::no_such_file_or_directory) made = fs::create_directories(folder, error);
    if (error) {
        return Failure{FailureKind::kCannotWrite,
                       "cannot make the work folder " + folder + ": " + error.message()};
    }
    platform::WorkFolder work(folder, made ? platform::WorkFolder::Contents::kMadeEmpty
                                           : platform::WorkFolder::Contents::kAsFound);
    // The row's stages run one after another on the folder: each reads what the one before
    // it wrote from memory, while the files stay in the folder as the row's record.
    work.KeepWrittenFiles();
    if (!made) {
        // A record left by an earlier batch must never stand for this row's.
        if (Status removed = RemoveOldLabelFiles(work); !removed) return removed.failure();
    }
    {
        // The row's work files are made one after another on this thread: the signals that
        // remove a half-written one are held off once for the row, not for each file.
        const platform::RemovalSignalsBlocked blocked;
        if (Status written = directory::WriteWorkFilesToFolder(
                work, directory::NormalizeDrive(options.drive), read);
            !written)
            return written.failure();
        if (Status ended = TavelloEnd(RunTavelloInFolder(work, std::move(keys))); !ended)
            return ended.failure();
    }
    platform::PosixDosDisk disk(work);
    Result<label::LabelInput> label = label::ReadLabelFiles(disk, folder);
    // The folder is searched for the reason only when there is no label record to read.
    if (!label) {
        if (Status left = LabelRecordLeft(folder); !left) return left.failure();
    }
    return label;
}

}  // namespace

RowOutcome RunRow(const CatalogRow& row, const std::string& image_path, const std::string& folder,
                  const BatchOptions& options) {
    RowOutcome outcome;
    ReportRow& report = outcome.report;
    report.image = row.image;
    report.name = row.name;
    report.master = row.master;
    report.comments = row.comments;
    if (!row.error.empty()) {
        report.status = Failure{FailureKind::kRefused, row.error};
        return outcome;
    }
    // A report counts each diskette's damage and a JSON report holds its whole tree; the index
    // page shows all three, the sha1 among them: the sectors are kept at hand for them.
    const bool paged = !options.html.empty();
    const bool json_tree = options.report.ends_with(".json");
    const bool reported = !options.report.empty() || paged;
    Result<image::DirListing> read =
        directory::ReadDiskette({image_path, options.hidden, reported, reported});
    if (!read) {
        report.status = read.kind() == FailureKind::kMissing
                            ? Failure{FailureKind::kMissing, "image missing: " + image_path}
                            : read.failure();
        return outcome;
    }
    report.format = read->report_format;
    if (read->whole) {
        const Result<fat::DisketteCheck> checked =
            fat::CheckDiskette(*read->whole->image, read->whole->marks);
        if (checked) report.damage = checked->findings.size();
    }
    if (json_tree || paged) {
        const std::optional<contents::VolumeContents> whole = WholeContents(*read);
        if (json_tree && whole) report.entries = contents::EntriesJson(whole->tree);
        if (paged) outcome.tree = DisketteTree(*read, whole);
    }
    for (const std::string& file : read->names)
        report.file_names.push_back(dos::Cp437GlyphsToUtf8(file));
    if (!read->sums.empty()) {
        report.bytes = read->sums.bytes;
        report.crc32 = read->sums.crc32;
        report.md5 = read->sums.md5;
        report.sha1 = read->sums.sha1;
    }
    if (!read->sums.empty()) outcome.sums = dat::SumsToMatch(*read);
    const int names = static_cast<int>(read->names.size());
    // A row without a name takes the one `tvl catalog` would give the image.
    std::string name = row.name;
    if (name.empty()) {
        std::string mended;
        name = image::CatalogName(*read, fs::path(image_path).filename().string(), mended);
    }
    // The fit rule is applied before tavello runs: a row it would refuse has no keys to give.
    Result<std::string> keys = KeysFor({name, row.master, row.comments}, names);
    if (!keys) {
        report.status = keys.failure();
        return outcome;
    }

    const Result<label::LabelInput> label =
        folder.empty() ? RunStagesHeld(*read, std::move(*keys), options)
                       : RunStagesInFolder(*read, std::move(*keys), folder, options);
    if (!label) {
        report.status = label.failure();
        return outcome;
    }
    const label::LabelRecord& record = label->record;
    report.name = dos::Cp437TextToUtf8(record.name);
    report.master = record.master;
    report.files = record.file_count;
    report.free_bytes = record.free_bytes;
    report.used_bytes = record.used_bytes;
    report.sides = record.sides_code;
    outcome.labels = label::LayOutLabels(record, label->names);
    report.labels = static_cast<int>(outcome.labels.size());
    for (std::size_t i = 0; i < report.comments.size(); ++i)
        report.comments[i] = dos::Cp437TextToUtf8(record.comments[i]);
    return outcome;
}

int RunBatch(const BatchOptions& options) {
    if (directory::NormalizeDrive(options.drive).empty()) {
        Complain("--drive " + options.drive + ": not a drive letter such as A: or B:");
        return 2;
    }
    if (options.jobs < 0) {
        Complain("-j " + std::to_string(options.jobs) +
                 ": give a number of rows at once, 1 or more");
        return 2;
    }
    const Result<label::LabelPlan> plan = label::PlanLabels(options.label, options.output);
    if (!plan) {
        Complain(plan.message());
        return ExitStatus(plan.failure());
    }
    // The DATs name what the report tells of each image: without a report they would tell
    // nothing.
    if (!options.dats.empty() && options.report.empty()) {
        Complain("--dat tells the report's dat_game and dat_status: give --report FILE too");
        return 2;
    }
    // The drawing libraries and the label font load while the DATs and the catalogue are read
    // and the images identified: loaded at the first finished row, every row would wait for
    // them. The CSV module is loaded first, as one module loading waits for another's libraries.
    std::jthread drawing_loaded;
    if (label::IsDrawn(plan->format)) {
        (void)csv::Available();
        drawing_loaded = std::jthread([] { (void)label::PrepareLabelDrawing(); });
    }
    const Result<std::vector<dat::Dat>> dats = dat::ReadDatFiles(options.dats);
    if (!dats) {
        Complain(dats.message());
        return dats.kind() == FailureKind::kNotInstalled ? 1 : 2;
    }
    std::optional<dat::Matcher> matcher;
    if (!options.dats.empty()) matcher.emplace(*dats);
    Result<LoadedCatalog> loaded = LoadCatalog(options.catalog);
    if (!loaded) {
        Complain(loaded.message());
        return loaded.kind() == FailureKind::kNotInstalled ? 1 : 2;
    }
    // The report's fields are quoted by libcsv, as the catalogue's are read.
    if (!options.report.empty()) {
        if (const Status csv = csv::Available(); !csv) {
            Complain("cannot write the report: " + csv.message());
            return 1;
        }
    }
    Catalog& catalog = loaded->catalog;
    const std::string& base = loaded->base;
    const int processors = platform::AvailableProcessors();
    const std::size_t jobs = std::min<std::size_t>(
        std::max<std::size_t>(1, catalog.rows.size()),
        static_cast<std::size_t>(options.jobs > 0 ? options.jobs : processors));
    // Every output is checked against what the batch reads before any row runs; the images'
    // identities, as many as the catalogue's rows, go once checked.
    const Status clear = [&] {
        const Inputs inputs = IdentifyInputs(options.catalog, base, catalog, jobs);
        RefuseSameImages(inputs, catalog);
        std::vector<RolePath> outputs = {{"the labels", options.output}};
        if (!options.report.empty()) outputs.emplace_back("the report", options.report);
        if (!options.work.empty()) outputs.emplace_back("the work folder", options.work, true);
        if (!options.html.empty())
            for (RolePath& output : index::IndexFolder::Outputs(options.html))
                outputs.push_back(std::move(output));
        const auto named = [&](std::size_t i) {
            if (i == 0) return "the catalogue " + options.catalog;
            const CatalogRow& row = catalog.rows[inputs.rows[i - 1]];
            return (inputs.members[i] != 0 ? "the archive holding the image " : "the image ") +
                   ImagePath(base, row) + " of line " + std::to_string(row.line);
        };
        return CheckOutputs(inputs.identities, named, outputs);
    }();
    // An output the batch would replace wrongly is a wrong command line; one in a folder it
    // cannot write to is a write failure.
    if (!clear) {
        Complain(clear.message());
        return ExitStatus(clear.failure());
    }
    if (!IsStandardOutput(options.report)) {
        if (const Status kept = CheckReportOutput(options.report); !kept) {
            Complain("cannot write the report: " + kept.message());
            return 2;
        }
    }
    if (!options.html.empty()) {
        if (const Status kept = index::IndexFolder::CheckPage(options.html); !kept) {
            Complain("cannot write the index: " + kept.message());
            return 2;
        }
    }
    // Told before any row runs, not after every row has been read for labels it cannot draw.
    if (drawing_loaded.joinable()) {
        drawing_loaded.join();
        if (const Status drawable = label::DrawingAvailable(); !drawable) {
            Complain(drawable.message());
            return ExitStatus(drawable.failure());
        }
    }

    const auto start = std::chrono::steady_clock::now();
    Progress progress(
        static_cast<int>(catalog.rows.size()), platform::IsTerminal(kStderr),
        [](std::string_view text) { platform::WriteAll(kStderr, text); },
        [start] {
            return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        });
    for (const std::string& warning : catalog.warnings)
        progress.Note("tvl batch: " + options.catalog + ": " + warning);

    // The sheets are drawn on as many threads as the rows run on, as the rows finish.
    label::LabelPlan drawn = *plan;
    drawn.render.threads = static_cast<int>(jobs);
    label::LabelOutput out(std::move(drawn), options.output,
                           fs::path(options.catalog).stem().string());
    out.SetRunFiles([&] {
        std::vector<platform::FileIdentity> files =
            IdentifyInputs(options.catalog, base, catalog, jobs).identities;
        if (!IsStandardOutput(options.report))
            files.push_back(platform::IdentifyFile(options.report));
        return files;
    });
    Status drawing = Done();
    // The index page, its pictures drawn as the rows come; none of them replaces an input.
    std::optional<index::IndexFolder> page;
    Status paging = Done();
    if (!options.html.empty()) {
        page.emplace(options.html,
                     "The diskettes of " + fs::path(options.catalog).filename().string(),
                     plan->render.stock);
        std::unordered_set<DeviceInode, DeviceInodeHash> inputs;
        for (const platform::FileIdentity& file :
             IdentifyInputs(options.catalog, base, catalog, jobs).identities)
            if (file.exists) inputs.insert({file.device, file.inode});
        page->SetIsInput([inputs = std::move(inputs)](const platform::FileIdentity& file) {
            return file.exists && inputs.contains({file.device, file.inode});
        });
        paging = page->Begin();
        if (!paging) {
            Complain(paging.message());
            return ExitStatus(paging.failure());
        }
    }
    // The report's lines, as text: a finished row keeps no more than its line.
    std::string report;
    std::size_t diskettes = 0;
    const auto run_row = [&](std::size_t i) {
        const CatalogRow& row = catalog.rows[i];
        // Without a work folder a row's work files are held in memory, and never written.
        const std::string folder = options.work.empty()
                                       ? std::string()
                                       : (fs::path(options.work) / RowFolderName(row)).string();
        RowOutcome outcome = RunRow(row, ImagePath(base, row), folder, options);
        const Status& status = outcome.report.status;
        progress.RowFinished(options.catalog + ":" + std::to_string(row.line) + " " + row.image,
                             status ? std::string() : StatusText(status));
        return outcome;
    };
    // This thread takes each finished row in catalogue order and draws its labels while later
    // rows still run. The rows run no further ahead of the drawing than a few rows a job, so
    // that however long the catalogue, only those rows are held.
    const auto take_row = [&](std::size_t i, RowOutcome&& outcome) {
        if (!outcome.labels.empty()) {
            ++diskettes;
            if (drawing) drawing = out.Add(outcome.labels);
        }
        if (page && paging)
            paging = page->Add(IndexDiskette(outcome.report, std::move(outcome.tree)),
                               outcome.labels, PictureStem(catalog.rows[i]));
        // Matched in catalogue order, so that the first of two copies is the one matched.
        if (matcher) {
            outcome.report.dat_columns = true;
            if (outcome.sums) {
                const dat::ImageMatch match = matcher->Add(*outcome.sums);
                outcome.report.dat_status = dat::StatusWord(match.status);
                if (!match.roms.empty())
                    outcome.report.dat_game =
                        (*dats)[match.roms.front().dat].games[match.roms.front().game].name;
            }
        }
        if (!options.report.empty()) report += ReportLine(options.report, outcome.report);
    };
    {
        const RemovalHandlersHeld held;
        // A thread a job beside this one, even for a single job: the drawing of a row's labels
        // goes on while the next row runs.
        OrderedWork<RowOutcome> rows(jobs, 8 * jobs);
        rows.Run(catalog.rows.size(), run_row, take_row);
    }
    progress.Finish();

    int status = progress.failed() > 0 || catalog.incomplete ? 1 : 0;
    bool report_written = false;
    if (!options.report.empty()) {
        if (const std::string problem = platform::WriteOutput(
                options.report, ReportFile(options.report, report, matcher.has_value()));
            !problem.empty()) {
            Complain(problem);
            status = status == 0 ? 1 : status;
        } else {
            report_written = true;
        }
    }
    // The page lists every row, those without a label too.
    if (page && paging) paging = page->Finish();
    if (!paging) {
        Complain(paging.message());
        status = ExitStatus(paging.failure());
    }
    if (diskettes == 0) {
        Complain("no labels, so nothing was written to " + options.output);
        return status == 0 ? 1 : status;
    }
    if (drawing) drawing = out.Finish();
    if (!drawing) {
        Complain(drawing.message());
        return 1;
    }
    if (options.output != "-") {
        const bool told = WriteResult(
            "tvl batch",
            "tvl batch: " + Counted(out.labels(), "label") + " of " +
                Counted(diskettes, "diskette") + " written to " + ShownText(options.output) +
                (options.report.empty() ? std::string()
                 : report_written
                     ? ", the report to " + ShownText(options.report)
                     : "; the report could not be written to " + ShownText(options.report)) +
                (!page    ? std::string()
                 : paging ? ", the index to " + ShownText(page->page_path())
                          : "; the index could not be written to " + ShownText(page->page_path())) +
                "\n");
        if (!told) return 1;
    }
    if (!out.job_id().empty() && !WriteResult("tvl batch", label::PrintedLine("tvl batch", out)))
        return 1;
    return status;
}

void AddBatchCommand(CLI::App& app, int& status) {
    auto options = std::make_shared<BatchOptions>();
    CLI::App* batch = app.add_subcommand(
        "batch", "Label every diskette image of a catalogue: one output with all the labels");
    batch->footer(
        "CATALOG.csv has a header row, then one row per diskette: image (a path relative to the "
        "catalogue of anything tvl dir reads: an image, an ImageDisk, TeleDisk or CopyQM file, "
        "an archive holding one image, an archive's member named through it as "
        "set.zip/DISK01.IMA, or the folder a diskette is mounted on), name, master (y/n), "
        "comment 1 to comment 8. UTF-8 or the PC character set. A folder or an archive of "
        "images in place of the catalogue runs the rows tvl catalog would write of it. "
        "Each row's work files are held in memory; with --work FOLDER each row runs in a "
        "folder of its own under FOLDER, and its NAMEDISK.ZQW stays there. Progress goes to "
        "standard error; the status is 1 when any row failed.");
    batch
        ->add_option("CATALOG", options->catalog,
                     "The catalogue (CSV), or a folder or an archive of images")
        ->required();
    batch->add_option("-j,--jobs", options->jobs, "Rows run at once (default: one per processor)")
        ->type_name("N");
    batch->add_option("-o", options->output, "Write the labels to FILE")
        ->default_str("labels.pdf")
        ->type_name("FILE");
    batch
        ->add_option("--report", options->report,
                     "Write a row per diskette to FILE (CSV, or JSON for FILE.json)")
        ->type_name("FILE");
    batch
        ->add_option("--work", options->work,
                     "Keep every row's work files in a folder of its own under FOLDER "
                     "(default: none are written)")
        ->type_name("FOLDER");
    batch
        ->add_option("--html", options->html,
                     "Write FOLDER/index.html, a page that shows and searches every diskette, "
                     "with a picture of each label under FOLDER/labels")
        ->type_name("FOLDER");
    batch->add_option("--drive", options->drive, "Drive designation tavello shows")
        ->default_str("A:")
        ->type_name("X:");
    batch->add_flag("--hidden", options->hidden, "List hidden and system files too");
    batch
        ->add_option("--dat", options->dats,
                     "Match each image against a DAT file, a folder or an archive of DATs, for "
                     "the report's dat_game and dat_status")
        ->type_name("DAT")
        ->expected(1)
        ->allow_extra_args(false)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    label::AddLabelOptions(*batch, options->label);
    batch->callback([options, &status] { status = RunBatch(*options); });
}

}  // namespace tvl::batch
