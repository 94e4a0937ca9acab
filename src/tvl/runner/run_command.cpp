/*
 * Runs the whole suite on one diskette: the checks that need no session come first, then the
 * folder is changed, tavello runs in the terminal, and the record it leaves is laid out as labels.
 * AddRunCommand binds the command line to a shared SuiteOptions, and its callback hands that to
 * RunSuite, whose return value becomes the caller's exit status. Each step of RunSuite relies on
 * those above it, and a failing step ends the run.
 */
#include "runner/run_command.hpp"

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <system_error>

#include "directory/dir_stage.hpp"
#include "label/label_files.hpp"
#include "platform/child_process.hpp"
#include "platform/signals.hpp"
#include "platform/write_all.hpp"
#include "shared/messages.hpp"
#include "shared/outputs.hpp"
#include "shared/tavello_ends.hpp"

namespace tvl::runner {

namespace {

namespace fs = std::filesystem;

void Complain(const std::string& text) { WriteMessage("tvl", text); }

}  // namespace

int RunSuite(const SuiteOptions& options) {
    const std::string drive = directory::NormalizeDrive(options.drive);
    if (drive.empty()) {
        Complain("--drive " + options.drive + ": not a drive letter such as A: or B:");
        return 2;
    }
    const std::string folder = options.folder.empty() ? std::string(".") : options.folder;
    std::error_code error;
    // The error_code form does not throw, so a folder that cannot be examined is reported as
    // missing too.
    if (!fs::is_directory(folder, error)) {
        Complain("-C " + folder + ": no such folder");
        return 2;
    }
    // The label is planned before anything runs, so a bad option costs no tavello session.
    const Result<label::LabelPlan> plan = label::PlanLabels(options.label, options.output);
    if (!plan) {
        Complain(plan.message());
        // The status follows the kind of failure: kUsage gives 2, while kNotInstalled, say, would
        // give 1.
        return ExitStatus(plan.failure());
    }
    // The label's file is checked before anything runs, so that a whole session is never
    // typed for an output that cannot be written.
    std::vector<RolePath> inputs = WorkFileInputs(folder);
    RolePath diskette = directory::DisketteInput(options.source);
    if (const Status spare = CheckWorkFilesSpare(folder, diskette); !spare) {
        Complain(spare.message());
        return 2;
    }
    // The diskette had to stay apart while it was compared with the work files. It goes in front
    // because CheckOutputs names the first input that clashes.
    inputs.insert(inputs.begin(), std::move(diskette));
    if (const Status clear = CheckOutputs(inputs, {{"the label", options.output}}); !clear) {
        Complain(clear.message());
        return 2;
    }
    const std::string tavello = platform::FindProgram("tavello");
    if (tavello.empty()) {
        Complain("tavello not found beside tvl or on PATH");
        return 1;
    }

    // The folder is changed from here on. This must come before the run: an earlier diskette's
    // record would otherwise satisfy LabelRecordLeft below.
    if (const Status removed = RemoveOldLabelFiles(folder); !removed) {
        Complain(removed.message());
        return 1;
    }
    if (const Result<image::DirListing> read =
            directory::ReadIntoWorkFiles({options.source, options.hidden}, folder, drive, Complain);
        !read) {
        Complain(read.message());
        return 1;
    }

    const platform::ForegroundRun run = platform::RunInForeground({tavello}, folder);
    if (!run.error.empty()) {
        Complain(run.error);
        return 1;
    }
    // A signal is looked at before the exit code, and the one that ended tavello is preferred to
    // the one noted in run.signal.
    if (run.exit.signaled || run.signal != 0) {
        const int signal = run.exit.signaled ? run.exit.signal : run.signal;
        // tavello ended where its cursor stood, in a field: the message starts a line.
        if (platform::IsTerminal(kStderr)) platform::WriteAll(kStderr, "\n");
        Complain("no label: tavello was ended by " + platform::SignalName(signal));
        platform::RaiseWithDefaultAction(signal);
        // Reached only if the raised signal did not end this process; SIGTERM, 15, then gives 143.
        return 128 + signal;
    }
    if (run.exit.code != 0) {
        Complain("no label: tavello ended with status " + std::to_string(run.exit.code));
        return 1;
    }
    // Status 0 alone does not prove that a label was recorded.
    if (const Status left = LabelRecordLeft(folder); !left) {
        Complain("no label: " + left.message());
        return 1;
    }

    const Result<label::LabelInput> label = label::ReadLabelFolder(folder);
    if (!label) {
        Complain(label.message());
        return 1;
    }
    // Laid out once, for the output and for the count told.
    const std::vector<label::Label> labels = label::LayOutLabels(label->record, label->names);
    label::LabelOutput out(*plan, options.output, label::DiskTitle(label->record));
    // The files are identified when this function is called, not now. It holds a reference to
    // inputs, which is declared before out and so outlives it.
    out.SetRunFiles([&inputs] { return IdentifyAll(inputs); });
    Status done = out.Add(labels);
    if (done) done = out.Finish();
    if (!done) {
        Complain(done.message());
        return 1;
    }
    if (!out.job_id().empty() && !WriteResult("tvl", label::PrintedLine("tvl", out))) return 1;
    // The count goes to standard output, so it is told only when the label went elsewhere.
    if (!options.output.empty() && options.output != "-") {
        return WriteResult("tvl", "tvl: " + std::to_string(labels.size()) +
                                      (labels.size() == 1 ? " label" : " labels") + " written to " +
                                      ShownText(options.output) + "\n")
                   ? 0
                   : 1;
    }
    return 0;
}

// The options are shared with the callback because parsing happens after this function returns;
// app and status are held by reference and must live until then.
void AddRunCommand(CLI::App& app, int& status) {
    auto options = std::make_shared<SuiteOptions>();
    app.add_option("SOURCE", options->source,
                   "Diskette image, block device or mount point: run the whole suite on it");
    // default_str sets only the text that help shows; without --drive, the value is what
    // SuiteOptions starts with.
    app.add_option("--drive", options->drive, "Drive designation tavello shows")
        ->default_str("A:")
        ->type_name("X:");
    app.add_flag("--hidden", options->hidden, "List hidden and system files too");
    app.add_option("-C", options->folder, "Run in FOLDER, not the current one")
        ->type_name("FOLDER");
    app.add_option("-o", options->output, "Write the label to FILE, not the terminal")
        ->type_name("FILE");
    label::AddLabelOptions(app, options->label);
    app.callback([&app, options, &status] {
        // The callback also runs when a subcommand was given, which needs no SOURCE, so this test
        // must come before the one below.
        if (!app.get_subcommands().empty()) return;
        if (options->source.empty())
            throw CLI::ValidationError("SOURCE", "give a diskette image, or a subcommand");
        status = RunSuite(*options);
    });
}

}  // namespace tvl::runner
