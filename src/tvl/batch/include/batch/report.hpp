// The batch report: one CSV row per catalogue row, in catalogue order.
#pragma once

#include <array>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dos/label_record.hpp"
#include "shared/failure.hpp"

namespace tvl::batch {

struct ReportRow {
    std::string image;  // as the catalogue wrote it
    std::string name;   // the label's name when there is a label, else the catalogue's
    bool master = false;
    std::optional<long long> files;  // the figures of the label record; none without one
    std::optional<double> free_bytes;
    std::optional<double> used_bytes;
    std::string sides;  // "1S" or "2S"
    std::optional<int> labels;
    std::array<std::string, dos::kCommentLines> comments;
    Status status = Done();  // or why the row has no label
    // What the image is and the checksums of its bytes as stored (for a member of an archive,
    // its uncompressed bytes): empty when the image was not read.
    std::string format;  // "FAT12 1.44M", "FAT12 360K IMD", "FAT12 720K in zip"
    std::optional<std::uint64_t> bytes;
    std::string crc32, md5, sha1;
    std::vector<std::string> file_names;  // UTF-8, as the diskette's directory lists them
    // The findings of `tvl check` on the diskette, 0 for a whole volume; none when its sectors
    // were not read (the image could not be, or a mounted file system).
    std::optional<std::size_t> damage;
    // With DATs to match against: the report has the columns dat_game (the game the image
    // is, empty when none) and dat_status ("matched", "unknown", "duplicate"; empty when the
    // image was not read).
    bool dat_columns = false;
    std::string dat_game;
    std::string dat_status;
    // For a JSON report: every folder and file of the volume, as `tvl ls --json` gives its
    // entries; null when the tree could not be read.
    nlohmann::ordered_json entries;
};

// How a report begins: the CSV's header (the DAT columns may follow it), or the JSON's first
// line.
inline constexpr std::string_view kReportCsvHeader =
    "image,name,master,files,free bytes,used bytes,sides,labels,comment 1,comment 2,comment 3,"
    "comment 4,comment 5,comment 6,comment 7,comment 8,status,format,bytes,crc32,md5,sha1,damage";
inline constexpr std::string_view kReportJsonStart = "{\"diskettes\": [\n";

// Whether a report may be written to `path`: a file there is replaced only when it is empty
// or a report of tvl batch, so that a catalogue, an image or any other file of the user's
// named by mistake is left as it is.
Status CheckReportOutput(const std::string& path);

// The status column: "ok", "refused: " and the reasons for a refused row, else the failure's
// message ("image missing: a.img", "tavello fatal error 61 at step 1110").
std::string StatusText(const Status& status);

// UTF-8, CR LF line ends, a header row; a field is quoted when it holds a comma, a quote, a
// line break or blanks at either end.
// A CSV field as the suite's CSV files write it: quoted when it holds a comma, a quote, a line
// break or blanks at either end.
void AppendCsvField(std::string& out, const std::string& text);

std::string ReportCsv(const std::vector<ReportRow>& rows, bool dat_columns = false);

// One row as the report at `path` holds it: its CSV line, or for a path ending in .json its
// JSON object ({"diskettes": [...]}, each row with its file names too); and the whole report from
// those lines in order, so that a batch keeps no more of a finished row than its line.
std::string ReportLine(const std::string& path, const ReportRow& row);
std::string ReportFile(const std::string& path, std::string lines, bool dat_columns = false);

}  // namespace tvl::batch
