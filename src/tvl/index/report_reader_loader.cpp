// The report reader of the tvl executable: the reading comes from tvl-report.so, loaded with
// simdjson when the first report is read. Every other program links report_reader.cpp itself.
#include "index/report_module.hpp"
#include "index/report_reader.hpp"
#include "shared/suite_module.hpp"

namespace tvl::index {

Status ReadReport(const std::string& path, const std::function<void(const Diskette&)>& each) {
    const Result<const ReportModuleEntry*> module =
        SuiteModule<ReportModuleEntry>(kReportModuleFile, kReportModuleSymbol);
    if (!module) return Failure{module.kind(), "cannot read a report: " + module.message()};
    return (*module)->read(path, each);
}

}  // namespace tvl::index
