/*
 * Builds command lines for /bin/sh; Shell runs its command through In, so both start in the
 * folder.
 */
#include "support/shell_in_folder.hpp"

#include <gtest/gtest.h>

namespace tavello::testing {

ShellResult In(const ScratchFolder& folder, const std::string& command) {
    // With `&&`, a failed cd gives a failing status instead of starting the command elsewhere.
    return RunShell("cd " + Quote(folder.path()) + " && " + command);
}

void Shell(const ScratchFolder& folder, const std::string& command) {
    const ShellResult run = In(folder, command);
    ASSERT_EQ(run.status, 0) << command << "\n" << run.out << run.err;
}

std::string Tvl(const std::string& arguments) { return Quote(TVL_EXECUTABLE) + " " + arguments; }

}  // namespace tavello::testing
