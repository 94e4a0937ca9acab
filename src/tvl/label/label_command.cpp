/*
 * Turns the options of a label run into a checked plan, passes laid-out labels through one output
 * object and ends in files, standard output or a print job. PlanLabels settles format, stock and
 * placement before any work file is read. LabelOutput then takes labels by Add and is closed by
 * Finish, without which no output is completed. Text is gathered in memory, while drawn formats go
 * to the sheets, whose PDF bytes may stream to a file on the way. RunLabelCommand ties these steps
 * together and turns failures into exit statuses; AddLabelCommand hangs it on the command line
 * parser.
 */
#include "label/label_command.hpp"

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

#include "dos/cp437.hpp"
#include "label/label_print.hpp"
#include "label/label_stock.hpp"
#include "label/label_text.hpp"
#include "label/old_sheets.hpp"
#include "platform/output_file.hpp"
#include "platform/write_all.hpp"
#include "shared/messages.hpp"
#include "shared/outputs.hpp"
#include "shared/shown_text.hpp"

namespace tvl::label {

namespace {

// The ranges of --offset (mm either way) and --scale (percent), both ends included.
constexpr int kMostOffset = 1000;
// Given in percent as typed; PlanLabels divides by 100, so the factors used in drawing lie between
// 0.5 and 2.
constexpr int kLeastScale = 50;
constexpr int kMostScale = 200;

// "X,Y", each from `low` to `high`, both included: the messages give the range so.
bool ParsePair(std::string_view text, double& x, double& y, double low, double high) {
    // The first comma splits the pair, so a second one lands in the Y part and fails the
    // full-match test there: "1,2,3" is refused.
    const std::size_t comma = text.find(',');
    if (comma == std::string_view::npos) return false;
    // from_chars accepts no leading plus sign, so one is removed first and "+1.5" reads as 1.5. It
    // skips no blanks and must reach the end of the part, so "1, 2" and "1mm,2" are refused. A NaN
    // fails the range comparisons.
    const auto parse = [low, high](std::string_view part, double& value) {
        if (!part.empty() && part.front() == '+') part.remove_prefix(1);
        const auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
        return !part.empty() && ec == std::errc() && end == part.data() + part.size() &&
               value >= low && value <= high;
    };
    // X is stored before Y is tried, so after a false result the outputs may hold half a pair and
    // must not be used.
    return parse(text.substr(0, comma), x) && parse(text.substr(comma + 1), y);
}

// An unset or empty variable leaves `time` as the caller made it and counts as success; only a
// value that is present can fail.
Status ReadSourceDateEpoch(std::optional<std::int64_t>& time) {
    const char* value = std::getenv("SOURCE_DATE_EPOCH");
    if (value == nullptr || *value == '\0') return Done();
    const std::string_view text(value);
    std::int64_t seconds = 0;
    // The number must fill the whole value: "12x" stops before the end, and one too large for 64
    // bits comes back as an error code.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    // Up to the year 9999, the last that a PDF date can hold.
    if (ec != std::errc() || end != text.data() + text.size() || seconds < 0 ||
        seconds > 253402300799)
        return Failure{FailureKind::kUsage,
                       "SOURCE_DATE_EPOCH is not a number of seconds since 1970"};
    time = seconds;
    return Done();
}

// The platform's words for a write that failed, as a failure of tvl.
Status Written(const std::string& problem) {
    if (problem.empty()) return Done();
    return Failure{FailureKind::kCannotWrite, problem};
}

// A drawn PDF written to its file as it is drawn, through the platform's atomic file: the
// target is the old file or the whole new one, never a part.
class StreamedFile {
  public:
    // "" or why the file cannot be made.
    std::string Open(const std::string& path, const platform::OutputTarget& target) {
        // The path as given is kept for messages; the file opened is target.file.
        path_ = path;
        // Attributes are looked up only where a regular file already stands, to be handed to the
        // file that replaces it. A new file has none.
        const std::optional<platform::KeptAttributes> kept =
            target.kind == platform::OutputKind::kRegularFile
                ? platform::RegularFileAttributes(target.file)
                : std::nullopt;
        if (const int error =
                file_.Open(target.file, platform::TemporaryStem(target.file), 0666, kept))
            return "cannot create " + path + ": " + std::strerror(error);
        return {};
    }
    bool Write(std::string_view bytes) {
        // The first error sticks: later writes are skipped, and Commit reports that error instead
        // of putting an incomplete file in the target's place.
        if (error_ == 0) error_ = file_.Write(bytes);
        return error_ == 0;
    }
    Status Commit() {
        if (error_ == 0) error_ = file_.Commit();
        if (error_ != 0) return Written("cannot write " + path_ + ": " + std::strerror(error_));
        return Done();
    }

  private:
    std::string path_;
    platform::AtomicFile file_;
    int error_ = 0;
};

// With `sheet_files`, the sheets an earlier, longer run left past these go, but for the files
// of this run.
Status WriteOutput(const std::string& path, const std::vector<std::string>& documents,
                   bool sheet_files = false, const RunFiles& run_files = {}) {
    // A device or a named pipe takes one document, as standard output does: the sheets after
    // the first would be files made beside it, in the device's folder.
    const bool stream = IsStandardOutput(path) ||
                        platform::InspectOutput(path).kind == platform::OutputKind::kStream;
    if (stream) {
        if (documents.size() > 1)
            return Failure{FailureKind::kUsage,
                           "the labels take " + std::to_string(documents.size()) +
                               " sheets, one file each in this format: give -o FILE"};
        // front() needs at least one document. Standard output is handed on as "-", however the
        // path spelled it.
        return Written(
            platform::WriteOutput(IsStandardOutput(path) ? "-" : path, documents.front()));
    }
    const std::vector<std::string> paths = OutputPaths(path, documents.size());
    // The first file that fails ends the loop; sheets written before it stay on disk.
    for (std::size_t i = 0; i < documents.size(); ++i)
        if (Status written = Written(platform::WriteOutput(paths[i], documents[i])); !written)
            return written;
    // Old sheets are removed only after each new one is written, so a failed write leaves them
    // where they are.
    return sheet_files ? RemoveOldSheets(path, documents.size(), run_files) : Done();
}

void Report(const std::string& message) { WriteMessage("tvl label", message); }

}  // namespace

// The parser keeps references to the fields of `options`, which must therefore outlive the parse
// of `command`.
void AddLabelOptions(CLI::App& command, LabelOptions& options) {
    command
        .add_option("--format", options.format,
                    "text (UTF-8, the default on the terminal), cp437 (the PC code page, for a "
                    "printer), pdf, svg, png or ps; by default from the extension of -o")
        ->check(CLI::IsMember({"text", "cp437", "pdf", "svg", "png", "ps"}));
    // The default shown in the help is what options.stock holds at this moment, so it has to be
    // set before this call.
    command
        .add_option("--stock", options.stock,
                    "label stock: a name from --stock list, a label product (\"Avery 5196\"), or "
                    "WxH in millimetres")
        ->capture_default_str();
    // The validator sees the text before it is turned into a number, so "-3" gets this message.
    // The upper limit depends on the stock and waits for CheckSkip in PlanLabels.
    command
        .add_option("--skip", options.skip,
                    "places already used on the first sheet: start at label N+1")
        ->check(CLI::Validator(
            [](const std::string& text) {
                return text.starts_with('-') ? text + " must be 0 or more" : std::string();
            },
            ""));
    command.add_option("--offset", options.offset,
                       "X,Y in mm: shift everything right and down (--offset=-1,0.5 for left "
                       "and down)");
    command.add_option("--scale", options.scale,
                       "X,Y in percent: draw at this size across and down, for a printer that "
                       "prints larger or smaller than asked (default 100,100)");
    command.add_flag("--outline", options.outline,
                     "draw the edges of every label place, for an alignment test");
    // Being a flag, it takes a printer only when joined by an equals sign. A bare --print stores
    // "true", which PlanLabels turns into an empty printer name, meaning the default one.
    command
        .add_flag("--print", options.print,
                  "send the PDF to the printer (--print=PRINTER, else the default one) through "
                  "CUPS's lp, at actual size; with -o the file is written first")
        ->option_text("[=PRINTER]");
}

// Returns the first failure met, in the order format, terminal, stock, skip, offset, scale,
// placement, date. The render settings are filled in only for a drawn format or when a drawing
// option was given.
Result<LabelPlan> PlanLabels(const LabelOptions& options, const std::string& path) {
    const auto usage = [](std::string message) {
        return Failure{FailureKind::kUsage, std::move(message)};
    };
    LabelPlan plan;
    plan.print = !options.print.empty();
    plan.printer = options.print == "true" ? "" : options.print;
    // An explicit --format outranks the extension: --print --format pdf -o label.out passes, while
    // --print -o label.svg is refused. A name whose extension tells no format gives an empty
    // optional, which also differs from kPdf and is refused.
    if (plan.print && ((!options.format.empty() && options.format != "pdf") ||
                       (options.format.empty() && !IsStandardOutput(path) &&
                        FormatFromPath(path) != LabelFormat::kPdf)))
        return usage(
            "--print sends a PDF to the printer: give -o FILE.pdf, or no -o, and no other "
            "--format");
    // This case has to come before the plain standard output case below, which would choose text.
    if (plan.print && options.format.empty() && IsStandardOutput(path)) {
        plan.format = LabelFormat::kPdf;
    } else if (!options.format.empty()) {
        const std::optional<LabelFormat> format = FormatFromName(options.format);
        if (!format) return usage("unknown format \"" + options.format + "\"");
        plan.format = *format;
    } else if (IsStandardOutput(path)) {
        plan.format = LabelFormat::kText;
    } else if (const std::optional<LabelFormat> format = FormatFromPath(path)) {
        plan.format = *format;
    } else {
        return usage("cannot tell the format from the name " + path +
                     ": give --format text, cp437, pdf, svg, png or ps");
    }

    // Standard output or a path such as /dev/tty: the same terminal either way.
    if (!plan.print &&
        (IsStandardOutput(path) ? platform::IsTerminal(kStdout) : platform::IsTerminalPath(path))) {
        if (plan.format == LabelFormat::kCp437)
            return usage(
                "the PC code page is for a printer or a file, not the terminal: give -o FILE or "
                "send it through a pipe");
        // Code page text is not a drawn format, so it needed its own test above; UTF-8 text passes
        // both.
        if (IsDrawn(plan.format))
            return usage(std::string(FormatName(plan.format)) +
                         " output would fill the terminal with binary: give -o FILE");
    }
    // A drawing option given for text labels is checked all the same: a wrong one is told
    // before any file is read, whatever the output.
    const bool drawing_asked = options.stock != kDefaultStock || options.skip != 0 ||
                               !options.offset.empty() || !options.scale.empty() || options.outline;
    // Plain text leaves with default render settings, which LabelOutput does not read for text.
    if (!IsDrawn(plan.format) && !drawing_asked) return plan;

    const Result<LabelStock> stock = ChooseStock(options.stock);
    if (!stock) return stock.failure();
    plan.render.format = plan.format;
    plan.render.stock = *stock;
    plan.render.skip = options.skip;
    // The skip can be judged only once the stock is known. BeginDrawing takes 0 to PerSheet() - 1,
    // so on a sheet of 10 places 9 is the highest.
    if (Status skip = CheckSkip(plan.render.stock, options.skip); !skip) return skip.failure();
    if (!options.offset.empty() && !ParsePair(options.offset, plan.render.offset_x,
                                              plan.render.offset_y, -kMostOffset, kMostOffset))
        return usage("--offset \"" + options.offset + "\" is not X,Y in millimetres from " +
                     std::to_string(-kMostOffset) + " to " + std::to_string(kMostOffset) +
                     " (like 1.5,-2)");
    // The percentages go through locals because the plan holds factors: "98.5,101" becomes 0.985
    // and 1.01. Without the option the factors keep their defaults.
    if (!options.scale.empty()) {
        double x = 0;
        double y = 0;
        if (!ParsePair(options.scale, x, y, kLeastScale, kMostScale))
            return usage("--scale \"" + options.scale + "\" is not X,Y in percent from " +
                         std::to_string(kLeastScale) + " to " + std::to_string(kMostScale) +
                         " (like 98.5,101)");
        plan.render.scale_x = x / 100;
        plan.render.scale_y = y / 100;
    }
    // Comes last because it weighs stock, offset and scale together; values that pass their own
    // range tests can still fail here.
    if (Status placed =
            CheckPlacement(plan.render.stock, plan.render.offset_x, plan.render.offset_y,
                           plan.render.scale_x, plan.render.scale_y);
        !placed)
        return placed.failure();
    plan.render.outline = options.outline;
    // Text formats came this far only to have their drawing options checked. SOURCE_DATE_EPOCH
    // stays unread for them, so a bad value does not stop a text label.
    if (!IsDrawn(plan.format)) return plan;
    if (Status epoch = ReadSourceDateEpoch(plan.render.creation_time); !epoch)
        return epoch.failure();
    return plan;
}

// The first document keeps the given name and later ones get a number before the extension:
// labels.svg with 3 documents gives labels.svg, labels-2.svg and labels-3.svg. No documents give
// no paths.
std::vector<std::string> OutputPaths(const std::string& path, std::size_t documents) {
    std::vector<std::string> paths;
    if (documents == 0) return paths;
    paths.push_back(path);
    const std::filesystem::path base(path);
    for (std::size_t n = 2; n <= documents; ++n) {
        // Each name starts from a fresh copy of the base, which keeps the folder and stops the
        // numbers from piling up.
        std::filesystem::path next = base;
        next.replace_filename(base.stem().string() + "-" + std::to_string(n) +
                              base.extension().string());
        paths.push_back(next.string());
    }
    return paths;
}

// What the output holds until it is finished: text, or the drawing and the PDF's file.
struct LabelOutput::Parts {
    std::string text;
    LabelSheets sheets;
    // Set by the first Add that draws, so the file is opened and the sheets are begun once, and
    // not at all when no label comes.
    bool begun = false;
    std::unique_ptr<StreamedFile> pdf_file;  // a PDF to a file goes there as it is drawn
    std::string pdf;                         // a PDF only for the printer is held here
};

// Opens nothing yet: the output is first touched by an Add that draws, or by Finish for text.
LabelOutput::LabelOutput(LabelPlan plan, std::string path, std::string title)
    : plan_(std::move(plan)),
      path_(std::move(path)),
      title_(std::move(title)),
      parts_(std::make_unique<Parts>()) {}

// Defined here because deleting parts_ needs the complete type Parts.
LabelOutput::~LabelOutput() = default;

// A drawing failure is kept in failure_ and returned by each later Add and by Finish, so a
// half-drawn document is never continued. An empty batch returns early and does not open the
// output.
Status LabelOutput::Add(const std::vector<Label>& labels) {
    if (failure_) return *failure_;
    if (labels.empty()) return Done();
    labels_ += labels.size();
    if (plan_.format == LabelFormat::kText) {
        // The newline goes between batches, so the first has none before it.
        if (!parts_->text.empty()) parts_->text += '\n';
        parts_->text += LabelsAsUtf8(labels);
        return Done();
    }
    if (plan_.format == LabelFormat::kCp437) {
        parts_->text += LabelsAsCp437(labels);
        return Done();
    }
    if (!parts_->begun) {
        parts_->begun = true;
        RenderOptions render = plan_.render;
        // The kind of target decides where a PDF goes. A new or regular file gets the bytes as
        // they are drawn; otherwise --print collects them in memory. In the remaining cases no
        // sink is set, and Finish takes the documents from the sheets.
        const platform::OutputTarget target = platform::InspectOutput(path_);
        const bool file = target.kind == platform::OutputKind::kNewFile ||
                          target.kind == platform::OutputKind::kRegularFile;
        if (plan_.format == LabelFormat::kPdf && file) {
            parts_->pdf_file = std::make_unique<StreamedFile>();
            // `begun` is already true here, so failure_ is what keeps a later Add from drawing
            // without an open file.
            if (std::string error = parts_->pdf_file->Open(path_, target); !error.empty())
                return *(failure_ = Failure{FailureKind::kCannotWrite, std::move(error)});
            // The sink holds a bare pointer to a file that parts_ owns, so parts_ must live as
            // long as the sink may be called.
            StreamedFile* out = parts_->pdf_file.get();
            render.sink = [out](std::string_view bytes) { return out->Write(bytes); };
        } else if (plan_.format == LabelFormat::kPdf && plan_.print) {
            std::string* pdf = &parts_->pdf;
            render.sink = [pdf](std::string_view bytes) {
                pdf->append(bytes);
                return true;
            };
        }
        if (Status begun = parts_->sheets.Begin(render); !begun)
            return *(failure_ = begun.failure());
    }
    if (Status added = parts_->sheets.Add(labels); !added) return *(failure_ = added.failure());
    return Done();
}

// The output is written or committed before anything is printed, so a failed write sends nothing
// to the printer.
Status LabelOutput::Finish() {
    if (failure_) return *failure_;
    if (labels_ == 0) return Failure{FailureKind::kUsage, "there are no labels to draw"};
    // Text needs no print step: PlanLabels refuses --print for any format but PDF.
    if (!IsDrawn(plan_.format)) return WriteOutput(path_, {parts_->text});
    // The drawing is finished before the file is committed, since finishing can still send bytes
    // to the sink.
    Result<LabelDocuments> rendered = parts_->sheets.Finish();
    if (!rendered) return rendered.failure();
    // With --print and no -o neither branch runs, and the PDF stays in memory for the printer
    // alone.
    if (parts_->pdf_file) {
        if (Status written = parts_->pdf_file->Commit(); !written) return written;
    } else if (!plan_.print || !IsStandardOutput(path_)) {
        // A PDF held for the printer goes to a stream output too; SVG and PNG come a file a
        // sheet.
        const std::vector<std::string> documents =
            plan_.print ? std::vector<std::string>{parts_->pdf} : std::move(*rendered);
        const bool sheet_files =
            plan_.format == LabelFormat::kSvg || plan_.format == LabelFormat::kPng;
        if (Status written = WriteOutput(path_, documents, sheet_files, run_files_); !written)
            return written;
    }
    if (!plan_.print) return Done();
    // The PDF reaches the printer in one of two ways: as the bytes held in memory with an empty
    // path, or as the path of the committed file, in which case parts_->pdf is empty.
    const Result<std::string> printed = PrintPdf({plan_.printer, title_, plan_.render.stock.media},
                                                 parts_->pdf, parts_->pdf_file ? path_ : "");
    if (!printed) return printed.failure();
    // Set only after a print succeeded; RunLabelCommand takes a job id that is not empty as the
    // sign of it.
    job_id_ = *printed;
    return Done();
}

// Blanks are cut while the name is still in code page bytes; a name of nothing but blanks gives an
// empty title.
std::string DiskTitle(const LabelRecord& record) {
    std::string name = record.name;
    while (!name.empty() && name.back() == ' ') name.pop_back();
    return dos::Cp437TextToUtf8(name);
}

// The count is of labels added, not of sheets: one sheet with three labels reads "3 labels".
std::string PrintedLine(std::string_view command, const LabelOutput& output) {
    return std::string(command) + ": " + std::to_string(output.labels()) +
           (output.labels() == 1 ? " label" : " labels") + " sent to the printer as job " +
           ShownText(output.job_id()) + "\n";
}

std::string TextLabels(const LabelInput& diskette) {
    return LabelsAsUtf8(LayOutLabels(diskette.record, diskette.names));
}

// Returns 0 on success, 2 for a stray WORD, the status ExitStatus gives for a refused plan, and 1
// for the other failures.
int RunLabelCommand(const std::string& folder, const std::string& output,
                    const LabelOptions& options, const std::string& list_word) {
    // `--stock list diskette` and `--stock "list diskette"` alike.
    const std::string_view stock(options.stock);
    if (stock == "list" || stock.rfind("list ", 0) == 0) {
        // "list " is five characters, so "list diskette" yields "diskette". A bare "list" falls
        // back to list_word, and a word inside the quotes wins over a separate one.
        const std::string word = stock.size() > 5 ? std::string(stock.substr(5)) : list_word;
        const Result<std::string> list = StockList(word);
        if (!list) {
            Report(list.message());
            return 1;
        }
        return WriteResult("tvl label", *list) ? 0 : 1;
    }
    if (!list_word.empty()) {
        Report("\"" + list_word + "\" is not an option: a WORD goes only after --stock list");
        return 2;
    }
    // Options first: a wrong option is told before any file is looked at.
    const Result<LabelPlan> plan = PlanLabels(options, output);
    if (!plan) {
        Report(plan.message());
        return ExitStatus(plan.failure());
    }
    const std::string where = folder.empty() ? "." : folder;
    // With an error code is_directory does not throw; a folder that cannot be examined gives false
    // and the same message.
    std::error_code ec;
    if (!std::filesystem::is_directory(where, ec)) {
        Report("the folder " + where + " does not exist");
        return 1;
    }
    const std::vector<RolePath> inputs = WorkFileInputs(where);
    // Must come before LabelOutput opens anything, so that an output that clashes with a work file
    // is refused while that file is still whole.
    if (const Status clear = CheckOutputs(inputs, {{"the labels", output}}); !clear) {
        Report(clear.message());
        return 1;
    }
    const Result<LabelInput> read = ReadLabelFolder(where);
    if (!read) {
        Report(read.message());
        return 1;
    }
    LabelOutput out(*plan, output, DiskTitle(read->record));
    // The inputs are identified only if the function is called. It refers to `inputs`, which is
    // declared before `out` and so outlives it.
    out.SetRunFiles([&inputs] { return IdentifyAll(inputs); });
    Status done = out.Add(LayOutLabels(read->record, read->names));
    // A failed Add skips Finish, so no streamed file is committed.
    if (done) done = out.Finish();
    if (!done) {
        Report(done.message());
        return 1;
    }
    if (!out.job_id().empty()) platform::WriteAll(kStdout, PrintedLine("tvl label", out));
    return 0;
}

void AddLabelCommand(CLI::App& app, int& status) {
    struct Settings {
        std::string folder;
        std::string output;
        std::string list_word;
        LabelOptions options;
    };
    // The parse runs after this function has returned, so the callback shares ownership of the
    // settings that the options refer to. `status` is held by reference and must outlive the parse
    // too.
    auto settings = std::make_shared<Settings>();
    CLI::App* command = app.add_subcommand(
        "label", "Lay out and print the diskette label from NAMEDISK.ZQW and TEMPFILE.ZQW");
    command->add_option("-C", settings->folder, "the folder that holds the work files")
        ->option_text("FOLDER");
    command
        ->add_option("-o", settings->output,
                     "write to FILE (- for standard output); the format follows its extension")
        ->option_text("FILE");
    AddLabelOptions(*command, settings->options);
    // A positional argument: --stock takes one value, so in `--stock list diskette` the second
    // word lands here.
    command->add_option("WORD", settings->list_word,
                        "after --stock list: only the label products whose brand, part or "
                        "description holds WORD");
    command->callback([settings, &status] {
        status = RunLabelCommand(settings->folder, settings->output, settings->options,
                                 settings->list_word);
    });
}

}  // namespace tvl::label
