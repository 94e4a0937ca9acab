/*
 * Turns report rows into CSV or JSON text, the format chosen by the extension of the report's
 * path. ReportLine renders one row at a time, and ReportFile puts the joined lines between the
 * start and end their format needs, so rows can be rendered separately and assembled later. Both
 * formats take their status and whole-number rules from the same helpers, which keeps their
 * figures alike. Nothing here writes to disk.
 */
#include "batch/report.hpp"

#include <csv.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "shared/outputs.hpp"

namespace tvl::batch {

namespace {

// Whether a figure is a whole number small enough to be written as digits. Told by the
// conversion to a whole number, exact below 1e15, and not by a rounding function: tvl takes
// nothing from the maths library, which it would otherwise load at every start.
bool IsWholeFigure(double value) {
    // The size test must come first: converting a double too large for long long is undefined, and
    // NaN fails the comparison and stops here too.
    return std::fabs(value) < 1e15 && static_cast<double>(static_cast<long long>(value)) == value;
}

// Whole numbers as digits (the figures of a diskette are whole numbers of bytes).
std::string Figure(const std::optional<double>& value) {
    if (!value) return {};
    char text[64];
    if (IsWholeFigure(*value)) {
        std::snprintf(text, sizeof text, "%.0f", *value);
    } else {
        // Seven significant digits are kept, so 1234.5678 becomes "1234.568".
        std::snprintf(text, sizeof text, "%.7g", *value);
    }
    return text;
}

// An unknown count gives an empty field, distinct from a known zero, which gives "0".
template <class T>
std::string Count(const std::optional<T>& value) {
    return value ? std::to_string(*value) : std::string();
}

}  // namespace

void AppendCsvField(std::string& out, const std::string& text) {
    // A space at either end also calls for quotes, since a CSV reader may trim it from a bare
    // field.
    const bool plain = text.find_first_of(",\"\r\n") == std::string::npos &&
                       (text.empty() || (text.front() != ' ' && text.back() != ' '));
    if (plain) {
        out += text;
        return;
    }
    // The first call has no buffer and only returns the length needed, the second fills it. The
    // three characters a"b become the six of "a""b", quotes included.
    std::string quoted(csv_write(nullptr, 0, text.data(), text.size()), '\0');
    csv_write(quoted.data(), quoted.size(), text.data(), text.size());
    out += quoted;
}

std::string StatusText(const Status& status) {
    if (status) return "ok";
    // Only a refusal is marked as such; any other failure shows its bare message.
    if (status.kind() == FailureKind::kRefused) return "refused: " + status.message();
    return status.message();
}

// The argument decides the header's DAT columns while each row's own flag decides its fields, so
// the two must agree or the columns will not line up.
std::string ReportCsv(const std::vector<ReportRow>& rows, bool dat_columns) {
    std::string out(kReportCsvHeader);
    out += dat_columns ? ",dat_game,dat_status\r\n" : "\r\n";
    for (const ReportRow& row : rows) {
        const std::string fields[] = {row.image,
                                      row.name,
                                      row.master ? "y" : "n",
                                      Count(row.files),
                                      Figure(row.free_bytes),
                                      Figure(row.used_bytes),
                                      row.sides,
                                      Count(row.labels)};
        bool first = true;
        for (const std::string& field : fields) {
            if (!first) out += ',';
            first = false;
            AppendCsvField(out, field);
        }
        // Every comment slot is written, empty or not, so that the status and the fields after it
        // stay in their columns.
        for (const std::string& comment : row.comments) {
            out += ',';
            AppendCsvField(out, comment);
        }
        for (const std::string& field : {StatusText(row.status), row.format, Count(row.bytes),
                                         row.crc32, row.md5, row.sha1, Count(row.damage)}) {
            out += ',';
            AppendCsvField(out, field);
        }
        if (row.dat_columns) {
            for (const std::string& field : {row.dat_game, row.dat_status}) {
                out += ',';
                AppendCsvField(out, field);
            }
        }
        out += "\r\n";
    }
    return out;
}

namespace {

nlohmann::ordered_json RowObject(const ReportRow& row) {
    const auto optional = [](const auto& value) {
        return value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json(nullptr);
    };
    // The figures of a diskette are whole bytes: whole numbers, as in the CSV.
    const auto figure = [](const std::optional<double>& value) {
        if (!value) return nlohmann::ordered_json(nullptr);
        // The conversion makes JSON show 1024 rather than 1024.0.
        if (IsWholeFigure(*value)) return nlohmann::ordered_json(static_cast<long long>(*value));
        return nlohmann::ordered_json(*value);
    };
    // The lines the diskette has, not the record's eight slots.
    nlohmann::ordered_json comments = nlohmann::ordered_json::array();
    // Counts up to the last line that is not empty, so a blank line between two others is kept:
    // "a", "", "c" gives three entries.
    const std::size_t used = dos::CommentLinesUsed(row.comments);
    for (std::size_t i = 0; i < used; ++i) comments.push_back(row.comments[i]);
    nlohmann::ordered_json object = {{"image", row.image},
                                     {"name", row.name},
                                     {"master", row.master},
                                     {"files", optional(row.files)},
                                     {"free_bytes", figure(row.free_bytes)},
                                     {"used_bytes", figure(row.used_bytes)},
                                     {"sides", row.sides},
                                     {"labels", optional(row.labels)},
                                     {"comments", comments},
                                     {"status", StatusText(row.status)},
                                     {"format", row.format},
                                     {"bytes", optional(row.bytes)},
                                     {"crc32", row.crc32},
                                     {"md5", row.md5},
                                     {"sha1", row.sha1},
                                     {"damage", optional(row.damage)},
                                     {"file_names", row.file_names},
                                     {"entries", row.entries}};
    // The two DAT keys are absent when the row has no DAT columns, and null when it has them but
    // the text is empty.
    if (row.dat_columns) {
        const auto text_or_null = [](const std::string& text) {
            return text.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(text);
        };
        object["dat_game"] = text_or_null(row.dat_game);
        object["dat_status"] = text_or_null(row.dat_status);
    }
    return object;
}

// The match is case-sensitive: a path ending in ".JSON" gets CSV.
bool IsJson(const std::string& path) { return path.ends_with(".json"); }

}  // namespace

// Each JSON line ends in a comma and a newline, which ReportFile relies on to close the array.
std::string ReportLine(const std::string& path, const ReportRow& row) {
    if (IsJson(path))
        // Text that is not UTF-8 is replaced, never a reason to lose the report.
        return "    " +
               RowObject(row).dump(-1, ' ', false,
                                   nlohmann::ordered_json::error_handler_t::replace) +
               ",\n";
    // The row is rendered as a report of its own, then cut after the first line end, which is the
    // header's. Line breaks inside a quoted field come later and are untouched.
    const std::string one = ReportCsv({row}, row.dat_columns);
    return one.substr(std::min(one.size(), one.find("\r\n") + 2));
}

std::string ReportFile(const std::string& path, std::string lines, bool dat_columns) {
    if (!IsJson(path)) return ReportCsv({}, dat_columns) + lines;
    // The lines end in ",\n", so the comma is the second character from the end; the newline after
    // it stays. With no rows there is nothing to remove and the array is empty.
    if (lines.size() >= 2) lines.erase(lines.size() - 2, 1);  // the last row's comma
    return std::string(kReportJsonStart) + lines + "]}\n";
}

Status CheckReportOutput(const std::string& path) {
    // Both starts are passed whatever the path's extension, so a report in either format is
    // compared with both.
    const std::string_view starts[] = {kReportCsvHeader, kReportJsonStart};
    return CheckReplacesOnlyItsOwn(path, starts, "report of tvl batch",
                                   "give the name of a new file");
}

}  // namespace tvl::batch
