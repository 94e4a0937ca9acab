// `tvl batch CATALOG.csv`: the suite on a whole collection of diskette images, each row of the
// catalogue on work files of its own (in memory, or in a folder under the work folder when one
// is asked for), tavello run in this process on the row's keys, every label in one output in
// catalogue order.
#pragma once

#include <CLI/CLI.hpp>
#include <optional>
#include <string>
#include <vector>

#include "batch/catalog.hpp"
#include "batch/report.hpp"
#include "dat/matcher.hpp"
#include "index/diskette.hpp"
#include "label/label_command.hpp"

namespace tvl::batch {

struct BatchOptions {
    std::string catalog;
    std::string output = "labels.pdf";
    std::string report;  // "" for none
    std::string work;    // the folder that keeps the rows' work files; "" to hold them in memory
    std::string html;    // the folder of the index page and its label pictures; "" for none
    int jobs = 0;        // rows at once; 0 for one per processor
    std::string drive = "A:";
    bool hidden = false;
    label::LabelOptions label;
    // DAT files (a file, a folder or an archive of them) the images are matched against, for
    // the report's dat_game and dat_status.
    std::vector<std::string> dats;
};

struct RowOutcome {
    ReportRow report;
    std::vector<label::Label> labels;       // the row's labels, laid out; none when it failed
    std::vector<index::TreeEntry> tree;     // the diskette's entries, for the index page
    std::optional<dat::ImageToMatch> sums;  // the image's, when it was read with them
};

// One catalogue row, start to end, in `folder` (made when missing), or with its work files held
// in memory when `folder` is "". Never throws; a failure is the report's status. Safe to run
// for different rows in parallel.
RowOutcome RunRow(const CatalogRow& row, const std::string& image_path, const std::string& folder,
                  const BatchOptions& options);

// Runs the batch; returns the exit status: 0 when every row gave a label, 1 when any failed,
// 2 when the catalogue or an option could not be used.
int RunBatch(const BatchOptions& options);

void AddBatchCommand(CLI::App& app, int& status);

}  // namespace tvl::batch
