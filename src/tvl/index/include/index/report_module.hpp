// What the report module tvl-report.so offers `tvl find`: the report reader of report_reader.cpp,
// which links simdjson. tvl loads it when it first reads a report, so that no other command
// maps the library.
#pragma once

#include <functional>
#include <string>

#include "index/diskette.hpp"
#include "shared/failure.hpp"

namespace tvl::index {

inline constexpr const char* kReportModuleFile = "tvl-report.so";
inline constexpr const char* kReportModuleSymbol = "tvl_report_module";

struct ReportModuleEntry {
    const char* version;
    Status (*read)(const std::string& path, const std::function<void(const Diskette&)>& each);
};

}  // namespace tvl::index
