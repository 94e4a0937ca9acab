// The report module: ReadReport of report_reader.cpp behind the entry tvl looks up.
#include "index/report_module.hpp"

#include "index/report_reader.hpp"

extern "C" {
// The loader looks the entry point up by this name (kReportModuleSymbol).
// NOLINTNEXTLINE(readability-identifier-naming)
__attribute__((visibility("default"))) extern const tvl::index::ReportModuleEntry tvl_report_module;
const tvl::index::ReportModuleEntry tvl_report_module = {TAVELLO_VERSION, &tvl::index::ReadReport};
}
