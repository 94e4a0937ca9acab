// A catalogue of diskettes for a batch: CSV with a header row, then one row per diskette:
// image, diskette name, master (y/n), comment 1 to comment 8. Missing columns are empty.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "dos/label_record.hpp"
#include "platform/read_file.hpp"
#include "shared/failure.hpp"

namespace tvl::batch {

// image, name, master, then the comment lines
inline constexpr std::size_t kCatalogColumns = 3 + dos::kCommentLines;
// The longest line a catalogue may hold, in bytes: far past any row, short of a file that is
// no catalogue at all.
inline constexpr std::size_t kMaxCatalogLine = 64 * 1024;

enum class CatalogEncoding { kUtf8, kCp437 };

struct CatalogRow {
    int line = 0;       // the catalogue line the row begins on
    std::string image;  // the image path as written, relative to the catalogue's folder
    std::string name;   // UTF-8, as written
    bool master = false;
    std::array<std::string, dos::kCommentLines> comments;  // UTF-8, as written
    // Why the row cannot run ("" when it can): the reasons, joined by "; ".
    std::string error;
};

struct Catalog {
    CatalogEncoding encoding = CatalogEncoding::kUtf8;
    std::vector<CatalogRow> rows;       // every diskette row in order, refused ones included
    std::vector<std::string> warnings;  // about the catalogue as a whole, each naming its line
    // A folder or an archive run in place of a catalogue that could not be read whole: its
    // rows are those of what was read, and the run ends with status 1.
    bool incomplete = false;
    // Why the catalogue as a whole cannot be used ("" when it can): no header row, or a line
    // past kMaxCatalogLine. No row is read then.
    std::string error;
};

// Reads the bytes of a catalogue. A file that is valid UTF-8 (a byte-order mark is skipped)
// is read as UTF-8, anything else as the PC character set; fields come out as UTF-8 either
// way. A row that cannot be read (an unterminated quote, a stray quote) or whose values are
// refused keeps its line and its reason; reading goes on with the next line, so one bad row
// never hides the rows after it.
Catalog ReadCatalog(std::string_view bytes);

// Why the catalogue file at `path` was not read (`file` is what reading it gave), naming it
// and what it was to be: "cannot read the catalogue list.csv: no such file or folder".
Failure CatalogFileFailure(const std::string& path, const platform::FileRead& file);

}  // namespace tvl::batch
