/*
 * Reads the source as a diskette image, has the FAT layer look for damage and prints the findings
 * as text or JSON. AddCheckCommand ties the options to a shared CheckArguments, and RunCheck turns
 * them into the exit status when the command line is parsed. Failures go out as messages under the
 * command's name.
 */
#include "check/check_command.hpp"

#include <memory>
#include <string>

#include "check/check_report.hpp"
#include "directory/dir_stage.hpp"
#include "shared/messages.hpp"

namespace tvl::check {

namespace {

struct CheckArguments {
    std::string source;
    bool json = false;
};

constexpr const char* kCommand = "tvl check";

int RunCheck(const CheckArguments& args) {
    image::DirOptions options;
    options.source = args.source;
    options.hidden = true;
    // Asks for the image along with the listing: CheckDiskette works on `read->whole`, which is
    // tested before it is used.
    options.whole = true;
    const Result<image::DirListing> read = directory::ReadDiskette(options);
    if (!read) {
        WriteMessage(kCommand, args.source + ": " + read.message());
        return 2;
    }
    if (!read->whole) {
        WriteMessage(kCommand, args.source +
                                   ": a mounted file system, whose sectors tvl cannot see; check "
                                   "the diskette's image or its drive");
        return 2;
    }
    const Result<fat::DisketteCheck> checked =
        fat::CheckDiskette(*read->whole->image, read->whole->marks);
    if (!checked) {
        WriteMessage(kCommand, args.source + ": " + checked.message());
        return 2;
    }
    const std::string text = args.json ? CheckJson(checked->findings)
                                       : CheckText(args.source, checked->format, checked->findings);
    // Output that could not be written gives 2, so a script cannot take a lost report for a
    // verdict of 0 or 1.
    if (!WriteResult(kCommand, text)) return 2;
    return checked->findings.empty() ? 0 : 1;
}

}  // namespace

void AddCheckCommand(CLI::App& app, int& status) {
    auto args = std::make_shared<CheckArguments>();
    CLI::App* check = app.add_subcommand(
        "check", "Check a diskette's volume and name every file that damage reaches");
    check->footer(
        "SOURCE is what tvl dir takes, but a mounted folder. Prints one finding a line, then a "
        "verdict; the status is 0 for a whole volume, 1 when anything is damaged, 2 when it "
        "cannot be read. The image is only read.");
    check->add_option("SOURCE", args->source, "Diskette image or block device")->required();
    check->add_flag("--json", args->json,
                    "Print the findings as a JSON list of {kind, message, paths}");
    // Runs during parsing, after this function has returned: the copied pointer keeps the
    // arguments alive, while `status` is a reference and must outlive the parsing.
    check->callback([args, &status] { status = RunCheck(*args); });
}

}  // namespace tvl::check
