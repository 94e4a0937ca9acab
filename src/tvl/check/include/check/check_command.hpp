// The `tvl check` subcommand: the health of a diskette's volume, for an archivist's dumps.
#pragma once

#include <CLI/CLI.hpp>

namespace tvl::check {

// Adds `check SOURCE [--json]` to the app. When it runs it sets `status`: 0 for a whole
// volume, 1 when anything is damaged, 2 when the volume cannot be read.
void AddCheckCommand(CLI::App& app, int& status);

}  // namespace tvl::check
