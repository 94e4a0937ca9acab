// Running another program with its standard streams piped and collected: the label stage
// hands a PDF to lp this way, and the tests look at what a program prints and how it ends.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/child_process.hpp"

namespace platform {

struct CapturedRun {
    std::string error;       // why the program could not be started or waited for ("" when it ran)
    bool timed_out = false;  // killed after `timeout_seconds`
    ChildExit exit;
    std::string out;
    std::string err;
};

// Runs `argv` in `folder` with `input` on its standard input (closed after it) and collects its
// standard output and error. Safe to call from several threads at once: each child holds
// only its own pipes. A child still running after `timeout_seconds` is killed. From the first
// call on, a write to a pipe whose reader has gone gives an error, not SIGPIPE.
CapturedRun RunCaptured(const std::vector<std::string>& argv, const std::string& folder,
                        std::string_view input, double timeout_seconds);

}  // namespace platform
