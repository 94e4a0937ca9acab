/*
 * Turns the `dir` subcommand and its options into one run of the directory stage and an exit
 * status: 0 for success, 1 when reading or writing failed, 2 when the arguments are refused.
 * AddDirCommand only declares the options; parsing fills a shared DirArguments, and the callback
 * then passes it to RunDir. The result is printed last, once the work files are in place.
 */
#include "directory/dir_command.hpp"

#include <memory>
#include <string>

#include "directory/dir_json.hpp"
#include "directory/dir_stage.hpp"
#include "platform/write_all.hpp"
#include "shared/messages.hpp"
#include "shared/outputs.hpp"

namespace tvl::directory {

namespace {

struct DirArguments {
    std::string source;
    std::string drive = "A:";
    std::string folder = ".";
    bool hidden = false;
    bool json = false;
};

void Complain(const std::string& text) { WriteMessage("tvl dir", text); }

int RunDir(const DirArguments& args) {
    const std::string drive = NormalizeDrive(args.drive);
    if (drive.empty()) {
        Complain("--drive " + args.drive + ": not a drive letter such as A: or B:");
        return 2;
    }
    // Runs before ReadIntoWorkFiles, which replaces files in the folder, so a refusal leaves the
    // folder as it was.
    if (const Status spare = CheckWorkFilesSpare(args.folder, DisketteInput(args.source)); !spare) {
        Complain(spare.message());
        return 2;
    }
    const Result<image::DirListing> read =
        ReadIntoWorkFiles({args.source, args.hidden}, args.folder, drive, Complain);
    if (!read) {
        Complain(read.message());
        return 1;
    }
    // DirJson ends its text with a newline and SummaryLine does not. A failed print gives 1
    // although the work files are already written.
    return WriteResult("tvl dir", args.json ? DirJson(args.source, *read)
                                            : SummaryLine(args.source, *read) + "\n")
               ? 0
               : 1;
}

}  // namespace

void AddDirCommand(CLI::App& app, int& status) {
    // The options and the callback use these fields after this function has returned, so the
    // callback's copy of the pointer keeps them alive. `status` is held by reference and must
    // outlive the parsing.
    auto args = std::make_shared<DirArguments>();
    CLI::App* dir = app.add_subcommand(
        "dir",
        "Read a diskette's root directory and leave DISKLTR.ZQW, TEMPLIB.ZQW and TEMPSTAT.ZQW "
        "for tavello");
    dir->footer(
        "SOURCE is a FAT12 or FAT16 diskette image (raw, ImageDisk, TeleDisk or CopyQM; bare, "
        "compressed with gzip, xz, bzip2 or zstd, or in a zip, 7z, tar or rar archive), a member "
        "of an archive named through it (set.zip/DISK01.IMA), a block device holding a diskette "
        "(/dev/fd0), or the folder where a diskette is mounted. It is only read. Prints one line "
        "saying what was read; messages go to standard error.");
    dir->add_option("SOURCE", args->source, "Diskette image, block device or mount point")
        ->required();
    dir->add_option("--drive", args->drive, "Drive designation for DISKLTR.ZQW")
        ->default_str("A:")
        ->type_name("X:");
    dir->add_flag("--hidden", args->hidden, "List hidden and system files too");
    dir->add_flag("--json", args->json,
                  "Print the volume and every entry (name, size, date, time, attributes) as JSON");
    dir->add_option("-C", args->folder, "Write the work files into FOLDER, not the current one")
        ->type_name("FOLDER");
    dir->callback([args, &status] { status = RunDir(*args); });
}

}  // namespace tvl::directory
