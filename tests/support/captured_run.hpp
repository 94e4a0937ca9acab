// The tests run programs with their streams piped through the platform's own runner, which
// the label stage uses to hand a PDF to lp: tvl, tavello and the field's tools (qpdf,
// pdftotext).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/captured_run.hpp"
#include "platform/child_process.hpp"

namespace tavello::testing {

using platform::CapturedRun;
using platform::RunCaptured;

// How one of the field's tools ended and what it printed.
struct ToolRun {
    int code = -1;  // the exit status; -1 when it did not start or was killed
    std::string out;
    std::string err;
};

// Runs the tool `argv[0]`, found as tvl finds a program, in the current folder with no input;
// a tool that is not installed fails the test and names the script that installs it.
inline ToolRun RunTool(const std::vector<std::string>& argv) {
    std::vector<std::string> command = argv;
    command[0] = platform::FindProgram(argv[0]);
    EXPECT_NE(command[0], "") << argv[0] << " is not installed (tools/deps)";
    const CapturedRun run = RunCaptured(command, ".", "", 60);
    return {run.error.empty() && !run.exit.signaled ? run.exit.code : -1, run.out, run.err};
}

}  // namespace tavello::testing
