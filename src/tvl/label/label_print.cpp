#include "label/label_print.hpp"

#include <regex>

#include "platform/captured_run.hpp"
#include "platform/child_process.hpp"

namespace tvl::label {

namespace {

// lp's own message, without the name it was run by ("lp: ", "/usr/bin/lp: "), its "Error - "
// and its line end.
std::string LpSays(std::string text, const std::string& program) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    for (const std::string& prefix : {program + ": ", std::string("lp: ")}) {
        if (text.rfind(prefix, 0) == 0) {
            text.erase(0, prefix.size());
            break;
        }
    }
    for (const std::string prefix : {"Error - ", "error - "})
        if (text.rfind(prefix, 0) == 0) text.erase(0, prefix.size());
    return text;
}

// Whether the print service runs, as lpstat -r tells: without it, lp says only that the
// printer does not exist. When lpstat cannot tell, lp's own words stand.
bool SchedulerRunning() {
    const std::string lpstat = platform::FindProgram("lpstat");
    if (lpstat.empty()) return true;
    const platform::CapturedRun run = platform::RunCaptured({lpstat, "-r"}, ".", "", 30);
    return !run.error.empty() || run.out.find("not running") == std::string::npos;
}

}  // namespace

std::vector<std::string> PrintCommand(const PrintJob& job, const std::string& file) {
    std::vector<std::string> argv = {"lp"};
    if (!job.printer.empty()) argv.insert(argv.end(), {"-d", job.printer});
    if (!job.title.empty()) argv.insert(argv.end(), {"-t", job.title});
    if (!job.media.empty()) argv.insert(argv.end(), {"-o", "media=" + job.media});
    // After -- a file name that starts with a dash is not taken for an option; a lone - makes lp
    // read standard input.
    argv.insert(argv.end(), {"-o", "print-scaling=none", "--", file.empty() ? "-" : file});
    return argv;
}

Result<std::string> PrintPdf(const PrintJob& job, const std::string& pdf, const std::string& file) {
    const auto refused = [](std::string why) {
        return Failure{FailureKind::kCannotPrint, "cannot print: " + std::move(why)};
    };
    std::vector<std::string> argv = PrintCommand(job, pdf.empty() ? file : "");
    argv.front() = platform::FindProgram("lp");
    if (argv.front().empty())
        return Failure{FailureKind::kNotInstalled,
                       "cannot print: lp is not installed (Debian package cups-client)"};
    // lp returns once the scheduler holds the whole job; a scheduler that hangs is given up on.
    constexpr double kSeconds = 300;
    const platform::CapturedRun run = platform::RunCaptured(argv, ".", pdf, kSeconds);
    if (!run.error.empty()) return refused(run.error);
    if (run.timed_out) return refused("lp did not finish within 5 minutes");
    const std::string said = LpSays(run.err, argv.front());
    if (run.exit.signaled || run.exit.code != 0) {
        if (!SchedulerRunning())
            return refused("no print service is running (CUPS's scheduler, cupsd, is not started)");
        if (said.find("No default destination") != std::string::npos)
            return refused(
                "there is no default printer; give --print=PRINTER (lpstat -p lists the "
                "printers)");
        return refused(said.empty() ? "lp failed" : said);
    }
    static const std::regex kRequest("request id is (\\S+)");
    std::smatch match;
    if (!std::regex_search(run.out, match, kRequest))
        return refused("lp gave no job id (" + LpSays(run.out, argv.front()) + ")");
    return std::string(match[1]);
}

}  // namespace tvl::label
