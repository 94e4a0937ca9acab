// The `tvl label` subcommand and the pieces of it that the runner and the batch share: the
// label options, planned once, and the output that the labels of one or many diskettes go to.
//
//   tvl label [-C FOLDER] [-o FILE] [--format text|cp437|pdf|svg|png|ps] [--stock NAME|WxH]
//             [--skip N] [--offset X,Y] [--scale X,Y] [--outline] [--print[=PRINTER]]
//             (--stock list [WORD] shows the stocks)
//
// Typical use from another stage:
//   tvl::Result<tvl::LabelPlan> plan = tvl::PlanLabels(options, "labels.pdf");  // once, first
//   if (!plan) -> report plan.message()
//   tvl::LabelOutput out(*plan, "labels.pdf", "GAMES");
//   out.Add(tvl::LayOutLabels(record, names));                    // a diskette at a time
//   tvl::Status done = out.Finish();                              // written, then printed
#pragma once

#include <CLI/CLI.hpp>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "label/label_files.hpp"
#include "label/label_layout.hpp"
#include "label/label_render.hpp"
#include "label/old_sheets.hpp"
#include "shared/failure.hpp"

namespace tvl::label {

// The options every command that draws labels takes; -o and -C belong to each command.
struct LabelOptions {
    std::string format;  // empty: from the output's extension, text when there is no output
    std::string stock = kDefaultStock;  // a built-in name, a product or WxH in mm
    int skip = 0;
    std::string offset;  // "X,Y" in mm; empty for none
    std::string scale;   // "X,Y" in percent; empty for 100,100
    bool outline = false;
    std::string print;  // "" not printed; "true" for the default printer (a bare --print)
};

// Adds --format, --stock, --skip, --offset, --scale, --outline and --print to `command`.
void AddLabelOptions(CLI::App& command, LabelOptions& options);

// The options made concrete for an output path ("" or "-" is standard output): the format and,
// for drawn formats, the drawing options (SOURCE_DATE_EPOCH read here), and the printer.
// With --print and no output path, the PDF goes to the printer alone.
struct LabelPlan {
    LabelFormat format = LabelFormat::kText;
    RenderOptions render;
    bool print = false;
    std::string printer;  // "" for the default printer
};
Result<LabelPlan> PlanLabels(const LabelOptions& options, const std::string& path);

// The files a drawn output of `documents` documents goes to: `path` for the first, then
// "name-2.ext", "name-3.ext" for the further sheets of SVG and PNG output.
std::vector<std::string> OutputPaths(const std::string& path, std::size_t documents);

// Where planned labels go: `path`, or standard output when it is "" or "-", and the printer
// when the plan says so. Labels are added in order, a diskette at a time, and each is drawn
// as it comes (a PDF to a file is written as it is drawn). Each file is written beside its
// place and renamed over it once complete, so an interrupted run never leaves half a file.
// The same labels and plan give the same bytes.
class LabelOutput {
  public:
    // `title` names the print job: the diskette's or the catalogue's name.
    LabelOutput(LabelPlan plan, std::string path, std::string title);
    LabelOutput(const LabelOutput&) = delete;
    LabelOutput& operator=(const LabelOutput&) = delete;
    ~LabelOutput();

    // After a failure, nothing more is drawn and Finish gives that failure.
    Status Add(const std::vector<Label>& labels);
    // Writes what is left, then sends it to the printer.
    Status Finish();
    // The files the run reads or writes: the sheets of an earlier run that Finish takes away
    // are never one of them, whatever their names.
    void SetRunFiles(RunFiles files) { run_files_ = std::move(files); }

    std::size_t labels() const { return labels_; }
    const std::string& job_id() const { return job_id_; }  // set when printed

  private:
    struct Parts;
    LabelPlan plan_;
    std::string path_;
    std::string title_;
    std::unique_ptr<Parts> parts_;
    std::size_t labels_ = 0;
    std::string job_id_;
    std::optional<Failure> failure_;
    RunFiles run_files_;
};

// The diskette's name in UTF-8, without the master flag or blanks: a print job's title.
std::string DiskTitle(const LabelRecord& record);

// "COMMAND: 3 labels sent to the printer as job lab-12\n", for a finished printed output.
std::string PrintedLine(std::string_view command, const LabelOutput& output);

// One diskette's labels as the framed UTF-8 text that the terminal shows.
std::string TextLabels(const LabelInput& diskette);

// Runs `tvl label` as the command line gave it; returns the exit status (0 when the labels
// were written). Messages go to standard error. `list_word` is the WORD of --stock list WORD.
int RunLabelCommand(const std::string& folder, const std::string& output,
                    const LabelOptions& options, const std::string& list_word = "");

// Adds `label` to the app. When the subcommand runs, it sets `status` to its exit status.
void AddLabelCommand(CLI::App& app, int& status);

}  // namespace tvl::label
