#include "label/label_command.hpp"

#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "label/label_stock.hpp"
#include "label/label_text.hpp"
#include "platform/output_file.hpp"
#include "platform/write_all.hpp"
#include "shared/messages.hpp"
#include "shared/outputs.hpp"

namespace tvl {

namespace {

bool IsStandardOutput(const std::string& path) { return path.empty() || path == "-"; }

bool ParseOffset(std::string_view text, double& x, double& y) {
    const std::size_t comma = text.find(',');
    if (comma == std::string_view::npos) return false;
    const auto parse = [](std::string_view part, double& value) {
        if (!part.empty() && part.front() == '+') part.remove_prefix(1);
        const auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
        return !part.empty() && ec == std::errc() && end == part.data() + part.size() &&
               value > -1000 && value < 1000;
    };
    return parse(text.substr(0, comma), x) && parse(text.substr(comma + 1), y);
}

Status ReadSourceDateEpoch(std::optional<std::int64_t>& time) {
    const char* value = std::getenv("SOURCE_DATE_EPOCH");
    if (value == nullptr || *value == '\0') return Done();
    const std::string_view text(value);
    std::int64_t seconds = 0;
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

// The sheets past the last of this run that an earlier, longer run left beside `path`
// ("name-N.ext" for N after `documents`): they would pass for this run's output.
Status RemoveStaleSheets(const std::string& path, std::size_t documents) {
    namespace fs = std::filesystem;
    const fs::path base(path);
    const std::string stem = base.stem().string() + "-";
    const std::string extension = base.extension().string();
    const fs::path folder = base.has_parent_path() ? base.parent_path() : fs::path(".");
    std::error_code ec;
    std::vector<fs::path> stale;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!name.starts_with(stem) || !name.ends_with(extension) ||
            name.size() <= stem.size() + extension.size())
            continue;
        const std::string number =
            name.substr(stem.size(), name.size() - stem.size() - extension.size());
        std::size_t sheet = 0;
        const auto [end_of_number, error] =
            std::from_chars(number.data(), number.data() + number.size(), sheet);
        if (error != std::errc() || end_of_number != number.data() + number.size() ||
            number.front() == '0' || sheet <= documents)
            continue;
        if (!fs::is_directory(it->symlink_status(ec))) stale.push_back(it->path());
    }
    for (const fs::path& sheet : stale) {
        if (!fs::remove(sheet, ec) && ec)
            return Failure{
                FailureKind::kCannotWrite,
                "cannot remove " + sheet.string() + ", a sheet of an earlier run: " + ec.message()};
    }
    return Done();
}

Status WriteOutput(const std::string& path, const std::vector<std::string>& documents,
                   bool sheet_files = false) {
    if (IsStandardOutput(path)) {
        if (documents.size() > 1)
            return Failure{FailureKind::kUsage,
                           "the labels take " + std::to_string(documents.size()) +
                               " sheets, one file each in this format: give -o FILE"};
        return Written(platform::WriteOutput("-", documents.front()));
    }
    const std::vector<std::string> paths = OutputPaths(path, documents.size());
    for (std::size_t i = 0; i < documents.size(); ++i)
        if (Status written = Written(platform::WriteOutput(paths[i], documents[i])); !written)
            return written;
    return sheet_files ? RemoveStaleSheets(path, documents.size()) : Done();
}

void Report(const std::string& message) { WriteMessage("tvl label", message); }

}  // namespace

void AddLabelOptions(CLI::App& command, LabelOptions& options) {
    command
        .add_option("--format", options.format,
                    "text (UTF-8, the default on the terminal), cp437 (the PC code page, for a "
                    "printer), pdf, svg, png or ps; by default from the extension of -o")
        ->check(CLI::IsMember({"text", "cp437", "pdf", "svg", "png", "ps"}));
    command
        .add_option("--stock", options.stock,
                    "label stock: a name from --stock list, or WxH in millimetres")
        ->capture_default_str();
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
    command.add_flag("--outline", options.outline,
                     "draw the edges of every label place, for an alignment test");
}

Result<LabelPlan> PlanLabels(const LabelOptions& options, const std::string& path) {
    const auto usage = [](std::string message) {
        return Failure{FailureKind::kUsage, std::move(message)};
    };
    LabelPlan plan;
    if (!options.format.empty()) {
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
    if (IsStandardOutput(path) ? platform::IsTerminal(kStdout) : platform::IsTerminalPath(path)) {
        if (plan.format == LabelFormat::kCp437)
            return usage(
                "the PC code page is for a printer or a file, not the terminal: give -o FILE or "
                "send it through a pipe");
        if (IsDrawn(plan.format))
            return usage(std::string(FormatName(plan.format)) +
                         " output would fill the terminal with binary: give -o FILE");
    }
    if (!IsDrawn(plan.format)) return plan;

    const Result<LabelStock> stock = ChooseStock(options.stock);
    if (!stock) return stock.failure();
    plan.render.format = plan.format;
    plan.render.stock = *stock;
    plan.render.skip = options.skip;
    if (options.skip < 0 || options.skip >= plan.render.stock.PerSheet())
        return usage("--skip " + std::to_string(options.skip) + ": a sheet of " +
                     plan.render.stock.name + " holds " +
                     std::to_string(plan.render.stock.PerSheet()) + " labels, so skip 0 to " +
                     std::to_string(plan.render.stock.PerSheet() - 1));
    if (!options.offset.empty() &&
        !ParseOffset(options.offset, plan.render.offset_x, plan.render.offset_y))
        return usage("--offset \"" + options.offset + "\" is not X,Y in millimetres (like 1.5,-2)");
    if (Status placed =
            CheckPlacement(plan.render.stock, plan.render.offset_x, plan.render.offset_y);
        !placed)
        return placed.failure();
    plan.render.outline = options.outline;
    if (Status epoch = ReadSourceDateEpoch(plan.render.creation_time); !epoch)
        return epoch.failure();
    return plan;
}

std::vector<std::string> OutputPaths(const std::string& path, std::size_t documents) {
    std::vector<std::string> paths;
    if (documents == 0) return paths;
    paths.push_back(path);
    const std::filesystem::path base(path);
    for (std::size_t n = 2; n <= documents; ++n) {
        std::filesystem::path next = base;
        next.replace_filename(base.stem().string() + "-" + std::to_string(n) +
                              base.extension().string());
        paths.push_back(next.string());
    }
    return paths;
}

Status WriteLabels(const std::vector<Label>& labels, const LabelOptions& options,
                   const std::string& path) {
    const Result<LabelPlan> plan = PlanLabels(options, path);
    if (!plan) return plan.failure();
    if (plan->format == LabelFormat::kText) return WriteOutput(path, {LabelsAsUtf8(labels)});
    if (plan->format == LabelFormat::kCp437) return WriteOutput(path, {LabelsAsCp437(labels)});
    RenderedLabels rendered = RenderLabels(labels, plan->render);
    if (!rendered.error.empty()) return Failure{FailureKind::kCannotWrite, rendered.error};
    // SVG and PNG come a file a sheet.
    const bool sheet_files = plan->format == LabelFormat::kSvg || plan->format == LabelFormat::kPng;
    return WriteOutput(path, rendered.documents, sheet_files);
}

Status WriteLabels(const std::vector<LabelInput>& diskettes, const LabelOptions& options,
                   const std::string& path) {
    std::vector<Label> labels;
    for (const LabelInput& diskette : diskettes) {
        std::vector<Label> own = LayOutLabels(diskette.record, diskette.names);
        labels.insert(labels.end(), std::make_move_iterator(own.begin()),
                      std::make_move_iterator(own.end()));
    }
    return WriteLabels(labels, options, path);
}

std::string TextLabels(const LabelInput& diskette) {
    return LabelsAsUtf8(LayOutLabels(diskette.record, diskette.names));
}

int RunLabelCommand(const std::string& folder, const std::string& output,
                    const LabelOptions& options) {
    if (options.stock == "list") {
        return WriteResult("tvl label", StockList()) ? 0 : 1;
    }
    // Options first: a wrong option is told before any file is looked at.
    if (const Result<LabelPlan> plan = PlanLabels(options, output); !plan) {
        Report(plan.message());
        return 2;
    }
    const std::string where = folder.empty() ? "." : folder;
    std::error_code ec;
    if (!std::filesystem::is_directory(where, ec)) {
        Report("the folder " + where + " does not exist");
        return 1;
    }
    if (const Status clear = CheckOutputs(WorkFileInputs(where), {{"the labels", output}});
        !clear) {
        Report(clear.message());
        return 1;
    }
    const Result<LabelInput> read = ReadLabelFolder(where);
    if (!read) {
        Report(read.message());
        return 1;
    }
    const std::vector<Label> labels = LayOutLabels(read->record, read->names);
    if (const Status written = WriteLabels(labels, options, output); !written) {
        Report(written.message());
        return 1;
    }
    return 0;
}

void AddLabelCommand(CLI::App& app, int& status) {
    struct Settings {
        std::string folder;
        std::string output;
        LabelOptions options;
    };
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
    command->callback([settings, &status] {
        status = RunLabelCommand(settings->folder, settings->output, settings->options);
    });
}

}  // namespace tvl
