// A batch row as the index page shows it (`tvl batch --html`).
#pragma once

#include <optional>
#include <vector>

#include "batch/report.hpp"
#include "contents/volume_contents.hpp"
#include "directory/dir_stage.hpp"
#include "fat/volume_tree.hpp"
#include "index/diskette.hpp"

namespace tvl::batch {

// The entries of the diskette's root directory as the page's tree, in directory order.
std::vector<index::TreeEntry> RootTree(const image::DirListing& listing);

// Every folder and file of the volume as the page's tree, depth first, as `tvl ls --json`
// gives them (contents::EntriesJson).
std::vector<index::TreeEntry> WholeTree(const fat::VolumeTree& tree);

// The volume's whole contents from a listing read with DirOptions::whole, or none for a mounted
// diskette or one whose folders cannot be read: the page and `tvl find` then show its root.
std::optional<contents::VolumeContents> WholeContents(const image::DirListing& listing);

// The diskette as the page and `tvl find` show it: the whole tree when its contents were read,
// else the root directory.
std::vector<index::TreeEntry> DisketteTree(const image::DirListing& listing,
                                           const std::optional<contents::VolumeContents>& whole);

// The row's report and tree as one diskette of the page, without its labels.
index::Diskette IndexDiskette(const ReportRow& row, std::vector<index::TreeEntry> tree);

}  // namespace tvl::batch
