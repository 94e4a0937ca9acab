/*
 * Converts a diskette's listing and its report row into what the index page shows. WholeContents
 * first settles whether the full tree can be had, DisketteTree takes its result and picks that
 * tree or the root directory, and IndexDiskette joins the chosen tree to the row's report. The
 * functions share no state beyond what is passed between them.
 */
#include "batch/index_rows.hpp"

#include "contents/volume_contents.hpp"
#include "directory/dir_json.hpp"
#include "dos/cp437.hpp"
#include "dos/label_record.hpp"
#include "shared/shown_text.hpp"

namespace tvl::batch {

std::vector<index::TreeEntry> RootTree(const image::DirListing& listing) {
    std::vector<index::TreeEntry> tree;
    tree.reserve(listing.entries.size());
    for (const fat::RootEntry& entry : listing.entries) {
        index::TreeEntry shown;
        shown.name = dos::Cp437GlyphsToUtf8(entry.name);
        // A folder's path ends in a slash: GAMES has the name "GAMES" and the path "GAMES/".
        shown.path = shown.name + (entry.directory ? "/" : "");
        shown.folder = entry.directory;
        shown.size = entry.size;
        shown.date = directory::DosDateText(entry.date);
        shown.time = directory::DosTimeText(entry.time);
        shown.attributes = fat::AttributeLetters(entry.attributes);
        tree.push_back(std::move(shown));
    }
    return tree;
}

std::vector<index::TreeEntry> WholeTree(const fat::VolumeTree& tree) {
    std::vector<index::TreeEntry> shown;
    shown.reserve(tree.entries.size());
    for (const fat::TreeEntry& e : tree.entries) {
        index::TreeEntry entry;
        entry.path = ShownText(e.path);
        entry.name = dos::Cp437GlyphsToUtf8(e.name);
        if (e.long_name) entry.long_name = ShownText(*e.long_name);
        entry.folder = e.folder;
        entry.size = e.size;
        entry.date = directory::DosDateText(e.date);
        entry.time = directory::DosTimeText(e.time);
        entry.attributes = fat::AttributeLetters(e.attributes, fat::kFileAttributes);
        shown.push_back(std::move(entry));
    }
    return shown;
}

std::optional<contents::VolumeContents> WholeContents(const image::DirListing& listing) {
    if (!listing.whole) return std::nullopt;
    Result<contents::VolumeContents> whole = contents::ContentsOf(listing);
    // The failure's reason is dropped: the caller gets the same none as for a listing not read
    // whole, and DisketteTree falls back to the root.
    if (!whole) return std::nullopt;
    return std::move(*whole);
}

std::vector<index::TreeEntry> DisketteTree(const image::DirListing& listing,
                                           const std::optional<contents::VolumeContents>& whole) {
    return whole ? WholeTree(whole->tree) : RootTree(listing);
}

index::Diskette IndexDiskette(const ReportRow& row, std::vector<index::TreeEntry> tree) {
    index::Diskette diskette;
    diskette.image = row.image;
    diskette.name = row.name;
    diskette.master = row.master;
    const std::size_t used = dos::CommentLinesUsed(row.comments);
    // Copies the first `used` lines, empty ones among them included, so with `used` at 3 the page
    // gets comments 1 to 3 in their places.
    diskette.comments.assign(row.comments.begin(),
                             row.comments.begin() + static_cast<std::ptrdiff_t>(used));
    diskette.format = row.format;
    diskette.bytes = row.bytes;
    diskette.sha1 = row.sha1;
    // Left unset when the sectors were not read, since 0 would claim a whole volume.
    if (row.damage) diskette.damage = static_cast<long long>(*row.damage);
    diskette.status = StatusText(row.status);
    if (row.dat_columns) {
        diskette.dat_game = row.dat_game;
        diskette.dat_status = row.dat_status;
    }
    diskette.entries = std::move(tree);
    return diskette;
}

}  // namespace tvl::batch
