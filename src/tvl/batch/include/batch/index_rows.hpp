// A batch row as the index page shows it (`tvl batch --html`).
#pragma once

#include <vector>

#include "batch/report.hpp"
#include "directory/dir_stage.hpp"
#include "index/diskette.hpp"

namespace tvl::batch {

// The entries of the diskette's root directory as the page's tree, in directory order.
std::vector<index::TreeEntry> RootTree(const image::DirListing& listing);

// The row's report and tree as one diskette of the page, without its labels.
index::Diskette IndexDiskette(const ReportRow& row, std::vector<index::TreeEntry> tree);

}  // namespace tvl::batch
