// The `tvl dir` subcommand: the command-line side of the directory stage.
#pragma once

#include <CLI/CLI.hpp>

namespace tvl::directory {

// Adds `dir SOURCE [--drive X:] [--hidden] [-C FOLDER]` to the app. When the subcommand runs,
// it sets `status` to its exit status (0 when the work files were written).
void AddDirCommand(CLI::App& app, int& status);

}  // namespace tvl::directory
