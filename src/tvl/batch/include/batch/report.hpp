// The batch report: one CSV row per catalogue row, in catalogue order.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "dos/label_record.hpp"
#include "shared/failure.hpp"

namespace tvl {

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
};

// The status column: "ok", "refused: " and the reasons for a refused row, else the failure's
// message ("image missing: a.img", "tavello fatal error 61 at step 1110").
std::string StatusText(const Status& status);

// UTF-8, CR LF line ends, a header row; a field is quoted when it holds a comma, a quote, a
// line break or blanks at either end.
std::string ReportCsv(const std::vector<ReportRow>& rows);

}  // namespace tvl
