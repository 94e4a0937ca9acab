// Running another program with its standard streams piped and collected, under limits it
// cannot lift when asked (processor time, memory, no core file): the label stage hands a PDF
// to lp this way, the directory stage decodes old image formats with a library that crashes on
// some damaged images (a crash or an overrun ends the child alone, that image's failure), and
// the tests look at what a program prints and how it ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/child_process.hpp"

namespace platform {

struct ProcessLimits {
    std::uint64_t memory_bytes = 0;  // address space; 0 for no limit
    unsigned cpu_seconds = 0;        // processor time, then SIGXCPU and SIGKILL; 0 for none
    bool core_files = true;          // false: a crash leaves no core file
    // The most bytes of standard output kept; a child that writes more is killed.
    std::size_t max_output = SIZE_MAX;
};

struct CapturedRun {
    std::string error;       // why the program could not be started or waited for ("" when it ran)
    bool timed_out = false;  // killed after `timeout_seconds`
    bool too_much = false;   // killed for writing more than `max_output`
    ChildExit exit;
    std::string out;
    std::string err;
};

// Runs `argv` in `folder` with `input` on its standard input (closed after it) and collects its
// standard output and error, the child under `limits` from before it is given its input (a
// filter whose work waits for its input runs all of it under them). Safe to call from
// several threads at once: each child holds only its own pipes. A child still running after
// `timeout_seconds` is killed. From the first call on, a write to a pipe whose reader has gone
// gives an error, not SIGPIPE.
CapturedRun RunCaptured(const std::vector<std::string>& argv, const std::string& folder,
                        std::string_view input, double timeout_seconds,
                        const ProcessLimits& limits = {});

// A file held in memory, never on a disk, holding `bytes`, for a library that only reads
// files by name. Removed when the process ends.
struct MemoryFile {
    int fd = -1;
    std::string path;   // "/proc/self/fd/N", openable by this process only
    std::string error;  // when fd is -1: why
};
MemoryFile MakeMemoryFile(std::string_view name, std::string_view bytes);

}  // namespace platform
