// The `tvl label` subcommand and the pieces of it that the runner and the batch share: the
// label options, and writing the labels of one or many diskettes into one output.
//
//   tvl label [-C FOLDER] [-o FILE] [--format text|cp437|pdf|svg|png|ps] [--stock NAME|WxH]
//             [--skip N] [--offset X,Y] [--outline]          (--stock list shows the stocks)
//
// Typical use from another stage:
//   tvl::Result<tvl::LabelInput> read = tvl::ReadLabelFolder(folder);  // label/label_files.hpp
//   if (!read) -> report read.message()
//   std::string text = tvl::TextLabels(*read);                         // the framed text label
//   tvl::Status written = tvl::WriteLabels({*read, ...}, options, "labels.pdf");
#pragma once

#include <CLI/CLI.hpp>
#include <string>
#include <vector>

#include "label/label_files.hpp"
#include "label/label_layout.hpp"
#include "label/label_render.hpp"

namespace tvl {

// The options every command that draws labels takes; -o and -C belong to each command.
struct LabelOptions {
    std::string format;  // empty: from the output's extension, text when there is no output
    std::string stock = kDefaultStock;  // a built-in name or WxH in mm
    int skip = 0;
    std::string offset;  // "X,Y" in mm; empty for none
    bool outline = false;
};

// Adds --format, --stock, --skip, --offset and --outline to `command`, filling `options`.
void AddLabelOptions(CLI::App& command, LabelOptions& options);

// The options made concrete for an output path ("" or "-" is standard output): the format and,
// for drawn formats, the drawing options (SOURCE_DATE_EPOCH read here).
struct LabelPlan {
    LabelFormat format = LabelFormat::kText;
    RenderOptions render;
};
Result<LabelPlan> PlanLabels(const LabelOptions& options, const std::string& path);

// The files a drawn output of `documents` documents goes to: `path` for the first, then
// "name-2.ext", "name-3.ext" for the further sheets of SVG and PNG output.
std::vector<std::string> OutputPaths(const std::string& path, std::size_t documents);

// Writes the labels in order to `path`, or to standard output when `path` is "" or "-". Each
// file is written beside its place and renamed over it once complete, so an interrupted run
// never leaves half a file. The same labels and options give the same bytes.
Status WriteLabels(const std::vector<Label>& labels, const LabelOptions& options,
                   const std::string& path);
// The labels of many diskettes in the given order (the catalogue's), on shared sheets.
Status WriteLabels(const std::vector<LabelInput>& diskettes, const LabelOptions& options,
                   const std::string& path);

// One diskette's labels as the framed UTF-8 text that the terminal shows.
std::string TextLabels(const LabelInput& diskette);

// Runs `tvl label` as the command line gave it; returns the exit status (0 when the labels
// were written). Messages go to standard error.
int RunLabelCommand(const std::string& folder, const std::string& output,
                    const LabelOptions& options);

// Adds `label` to the app. When the subcommand runs, it sets `status` to its exit status.
void AddLabelCommand(CLI::App& app, int& status);

}  // namespace tvl
