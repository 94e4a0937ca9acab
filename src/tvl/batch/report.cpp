#include "batch/report.hpp"

#include <csv.h>

#include <cmath>
#include <cstdio>

namespace tvl {

namespace {

void AppendField(std::string& out, const std::string& text) {
    const bool plain = text.find_first_of(",\"\r\n") == std::string::npos &&
                       (text.empty() || (text.front() != ' ' && text.back() != ' '));
    if (plain) {
        out += text;
        return;
    }
    std::string quoted(csv_write(nullptr, 0, text.data(), text.size()), '\0');
    csv_write(quoted.data(), quoted.size(), text.data(), text.size());
    out += quoted;
}

// Whole numbers as digits (the figures of a diskette are whole numbers of bytes).
std::string Figure(const std::optional<double>& value) {
    if (!value) return {};
    char text[64];
    if (std::nearbyint(*value) == *value && std::fabs(*value) < 1e15) {
        std::snprintf(text, sizeof text, "%.0f", *value);
    } else {
        std::snprintf(text, sizeof text, "%.7g", *value);
    }
    return text;
}

template <class T>
std::string Count(const std::optional<T>& value) {
    return value ? std::to_string(*value) : std::string();
}

}  // namespace

std::string StatusText(const Status& status) {
    if (status) return "ok";
    if (status.kind() == FailureKind::kRefused) return "refused: " + status.message();
    return status.message();
}

std::string ReportCsv(const std::vector<ReportRow>& rows) {
    std::string out =
        "image,name,master,files,free bytes,used bytes,sides,labels,comment 1,comment 2,"
        "comment 3,comment 4,comment 5,comment 6,comment 7,comment 8,status\r\n";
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
            AppendField(out, field);
        }
        for (const std::string& comment : row.comments) {
            out += ',';
            AppendField(out, comment);
        }
        out += ',';
        AppendField(out, StatusText(row.status));
        out += "\r\n";
    }
    return out;
}

}  // namespace tvl
