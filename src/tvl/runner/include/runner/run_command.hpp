// The suite in one command, `tvl SOURCE`: the directory stage, tavello in the terminal, then
// the label, in one folder, as the suite's batch file ran them on DOS.
#pragma once

#include <CLI/CLI.hpp>
#include <string>

#include "label/label_command.hpp"

namespace tvl::runner {

struct SuiteOptions {
    std::string source;
    std::string drive = "A:";
    bool hidden = false;
    std::string folder = ".";  // where the work files go and tavello runs
    std::string output;        // "" or "-": the text label on standard output
    label::LabelOptions label;
};

// Runs the three stages; returns the exit status (0 when a label was made). When tavello is
// ended by a signal, or this process receives one while tavello runs, this process ends by
// that signal too.
int RunSuite(const SuiteOptions& options);

// Makes `tvl SOURCE [--drive X:] [--hidden] [-C FOLDER] [-o FILE] [label options]` the form
// the app takes when no subcommand is given.
void AddRunCommand(CLI::App& app, int& status);

}  // namespace tvl::runner
