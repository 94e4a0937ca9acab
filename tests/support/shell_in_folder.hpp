// Command lines run by /bin/sh in a scratch folder, as a user types them there: tvl's own and
// the field's tools that make or check what tvl reads and writes.
#pragma once

#include <string>

#include "support/disk_images.hpp"

namespace tavello::testing {

// Runs `command` with /bin/sh in `folder`, in the mtools setting of RunShell.
ShellResult In(const ScratchFolder& folder, const std::string& command);

// Runs `command` in `folder` and fails the test, with the command and what it printed, when it
// does not end with status 0. Callers check for a fatal failure (ASSERT_NO_FATAL_FAILURE)
// where what follows needs the command's work.
void Shell(const ScratchFolder& folder, const std::string& command);

// The command line running the tvl built beside the tests with `arguments` (quoted by the
// caller where they need it).
std::string Tvl(const std::string& arguments);

}  // namespace tavello::testing
