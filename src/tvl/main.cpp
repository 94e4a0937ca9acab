// tvl: the labelling suite's front door. Each stage is a subcommand that registers itself
// with one call below; a stage sets `status` from its callback, and that is the exit status.
#include <CLI/CLI.hpp>
#include <cerrno>
#include <cstring>
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>

#include "batch/batch_command.hpp"
#include "catalog/catalog_command.hpp"
#include "check/check_command.hpp"
#include "contents/extract_command.hpp"
#include "contents/ls_command.hpp"
#include "directory/dir_command.hpp"
#include "find/find_command.hpp"
#include "label/label_command.hpp"
#include "match/dat_command.hpp"
#include "match/match_command.hpp"
#include "platform/signals.hpp"
#include "runner/run_command.hpp"
#include "shared/messages.hpp"
#include "shared/shown_text.hpp"

namespace {

// A word of the command line that begins with - and names a file is taken for an option, and
// the message says something else is wrong (SOURCE is required): it says how to give the file.
std::string DashFileHints(int argc, char** argv) {
    std::string hints;
    for (int i = 1; i < argc; ++i) {
        const std::string_view word = argv[i];
        if (word == "--") break;
        if (word.size() < 2 || word.front() != '-') continue;
        std::error_code ec;
        if (!std::filesystem::exists(std::filesystem::symlink_status(word, ec))) continue;
        hints += tvl::ShownText(word) + " is a file, taken for an option: give it as ./" +
                 tvl::ShownText(word) + ", or after --\n";
    }
    return hints;
}

// A wrong command line's message, each line after the command's name as every message of tvl
// is: the parser's words (one line, whatever bytes the words given hold), the hints, each a
// line already shown safely, and where the options are told.
std::string ParseErrorText(const std::string& command, std::string_view error,
                           const std::string& hints) {
    std::string text(error);
    // The parser's sentences begin in capitals; tvl's messages go on after the command's name.
    if (text.size() > 1 && text[0] >= 'A' && text[0] <= 'Z' && text[1] >= 'a' && text[1] <= 'z')
        text[0] = static_cast<char>(text[0] - 'A' + 'a');
    std::string lines = command + ": " + tvl::ShownText(text) + "\n";
    for (std::size_t start = 0; start < hints.size();) {
        const std::size_t end = hints.find('\n', start);
        lines += command + ": " + hints.substr(start, end - start) + "\n";
        start = end == std::string::npos ? hints.size() : end + 1;
    }
    return lines + command + ": " + command + " --help lists its options\n";
}

int RunTvl(int argc, char** argv) {
    CLI::App app{
        "tvl: the diskette labelling suite. Reads a diskette's directory, runs tavello "
        "and draws the label.",
        "tvl"};
    app.set_version_flag("--version", std::string("tvl ") + TAVELLO_VERSION);
    app.set_help_all_flag("--help-all", "Show the help of every subcommand");

    int status = 0;
    // One line per stage: include its header above and add it here.
    struct Stage {
        std::string_view name;
        void (*add)(CLI::App&, int&);
    };
    const Stage stages[] = {
        {"dir", tvl::directory::AddDirCommand},        {"ls", tvl::contents::AddLsCommand},
        {"extract", tvl::contents::AddExtractCommand}, {"label", tvl::label::AddLabelCommand},
        {"batch", tvl::batch::AddBatchCommand},        {"catalog", tvl::catalog::AddCatalogCommand},
        {"match", tvl::match::AddMatchCommand},        {"dat", tvl::match::AddDatCommand},
        {"find", tvl::find::AddFindCommand},           {"check", tvl::check::AddCheckCommand}};
    // A command line that starts with a stage's name builds that stage's options alone: a
    // short command run once per diskette pays for no other. Any other (SOURCE, --help)
    // builds them all, so that the help lists every stage.
    const std::string_view first = argc > 1 ? std::string_view(argv[1]) : std::string_view();
    bool named = false;
    for (const Stage& stage : stages) named = named || stage.name == first;
    for (const Stage& stage : stages)
        if (!named || stage.name == first) stage.add(app, status);
    // With no subcommand: `tvl SOURCE`, the whole suite on one diskette.
    if (!named) tvl::runner::AddRunCommand(app, status);
    // A wrong command line is told as every other message of the command is, and with the
    // words given in it, which may be any bytes.
    const std::string command = named ? "tvl " + std::string(first) : std::string("tvl");
    app.failure_message([argc, argv, command](const CLI::App*, const CLI::Error& e) {
        return ParseErrorText(command, e.what(), DashFileHints(argc, argv));
    });

    app.require_subcommand(0, 1);
    // A termination signal takes the temporary files of half-written work files and labels
    // with it; the handlers that see to it are set up once for the whole command, when a stage
    // is about to run (--help, --version and a wrong command line write no file).
    app.parse_complete_callback([] {
        platform::RemoveMarkedFilesOnTermination();
        platform::HoldRemovalHandlers();
    });
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // --help and --version end here too, with status 0; a wrong command line gives 2.
        const int code = app.exit(e);
        // The help and the version go through std::cout: lost, they are a failure.
        if (!std::cout.flush()) {
            tvl::WriteMessage(
                "tvl", std::string("cannot write to standard output: ") + std::strerror(errno));
            return 1;
        }
        return code == 0 ? 0 : 2;
    }
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return RunTvl(argc, argv);
    } catch (const std::exception& e) {
        // Whatever a stage did not foresee (no memory, a library's failure) still ends with a
        // message and a failing status, not an abort.
        tvl::WriteMessage("tvl", e.what());
        return 1;
    }
}
