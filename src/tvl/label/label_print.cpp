/*
 * Hands a PDF to lp and returns the job id that lp reports. PrintPdf builds the arguments with
 * PrintCommand, runs the program under a time limit, and turns each way of failing into a message
 * in result.error, returning before job_id is set.
 */
#include "label/label_print.hpp"

#include <regex>

#include "platform/captured_run.hpp"
#include "platform/child_process.hpp"

namespace tvl {

namespace {

// lp's own message, without its "lp: " and "Error - " and its line end.
std::string LpSays(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    // Tested in this order, each on what the one before left, so "lp: Error - no such file"
    // becomes "no such file".
    for (const std::string prefix : {"lp: ", "Error - ", "error - "})
        if (text.rfind(prefix, 0) == 0) text.erase(0, prefix.size());
    return text;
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

PrintResult PrintPdf(const PrintJob& job, const std::string& pdf, const std::string& file) {
    PrintResult result;
    // PDF bytes in memory win over the file: they go to lp's standard input, and the file is named
    // only when pdf is empty.
    std::vector<std::string> argv = PrintCommand(job, pdf.empty() ? file : "");
    argv.front() = platform::FindProgram("lp");
    if (argv.front().empty()) {
        result.error = "cannot print: lp is not installed (Debian package cups-client)";
        return result;
    }
    // lp returns once the scheduler holds the whole job; a scheduler that hangs is given up on.
    constexpr double kSeconds = 300;
    const platform::CapturedRun run = platform::RunCaptured(argv, ".", pdf, kSeconds);
    if (!run.error.empty()) {
        result.error = "cannot print: " + run.error;
        return result;
    }
    if (run.timed_out) {
        // The 5 minutes spell out kSeconds; change both together.
        result.error = "cannot print: lp did not finish within 5 minutes";
        return result;
    }
    const std::string said = LpSays(run.err);
    if (run.exit.signaled || run.exit.code != 0) {
        if (said.find("No default destination") != std::string::npos)
            result.error =
                "cannot print: there is no default printer; give --print=PRINTER "
                "(lpstat -p lists the printers)";
        else
            result.error = "cannot print: " + (said.empty() ? "lp failed" : said);
        return result;
    }
    // From "request id is Office-12 (1 file(s))" this takes Office-12, as the group ends at the
    // blank.
    static const std::regex kRequest("request id is (\\S+)");
    std::smatch match;
    if (!std::regex_search(run.out, match, kRequest)) {
        result.error = "cannot print: lp gave no job id (" + LpSays(run.out) + ")";
        return result;
    }
    result.job_id = match[1];
    return result;
}

}  // namespace tvl
