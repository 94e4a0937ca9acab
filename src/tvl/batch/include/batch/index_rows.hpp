// A batch row as the index page shows it (`tvl batch --html`).
#pragma once

#include <vector>

#include "batch/report.hpp"
#include "directory/dir_stage.hpp"
#include "fat/volume_tree.hpp"
#include "index/diskette.hpp"

namespace tvl::batch {

// The entries of the diskette's root directory as the page's tree, in directory order.
std::vector<index::TreeEntry> RootTree(const image::DirListing& listing);

// Every folder and file of the volume as the page's tree, depth first, as `tvl ls --json`
// gives them (contents::EntriesJson).
std::vector<index::TreeEntry> WholeTree(const fat::VolumeTree& tree);

// The row's report and tree as one diskette of the page, without its labels.
index::Diskette IndexDiskette(const ReportRow& row, std::vector<index::TreeEntry> tree);

}  // namespace tvl::batch
