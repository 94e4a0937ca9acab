// Running another program with its standard streams piped and collected, under limits it
// cannot lift when asked (processor time, memory, no core file): the label stage hands a PDF
// to lp this way, and the tests look at what a program prints and how it ends. A child kept
// running answers request after request the same way: the directory stage decodes old image
// formats so with a library that crashes on some damaged images (a crash or an overrun ends
// the child alone, that image's failure).
#pragma once

#include <chrono>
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
// Closes the file, which is then gone.
void CloseMemoryFile(MemoryFile& file);

// How a request to a ServingChild went.
struct ServedReply {
    std::string error;       // why the child could not be started or limited ("" when it ran)
    bool timed_out = false;  // killed after `timeout_seconds`
    bool too_much = false;   // killed for a reply longer than `max_output`
    bool ended = false;      // it ended before its whole reply; `exit` says how
    ChildExit exit;
    std::string reply;
    bool Replied() const { return error.empty() && !timed_out && !too_much && !ended; }
};

// A child kept running to answer request after request over its standard input and output,
// each a frame (WriteFrame), under `limits` as RunCaptured sets them; its standard error is
// thrown away. It is started by the first request; one that does not reply in time, replies
// with more than `max_output` bytes or ends is killed and waited for, and the next request
// starts a fresh one. One thread at a time asks it; several may each ask their own.
class ServingChild {
  public:
    ServingChild(std::vector<std::string> argv, const ProcessLimits& limits);
    ~ServingChild();  // Retire()
    ServingChild(const ServingChild&) = delete;
    ServingChild& operator=(const ServingChild&) = delete;

    // Sends `request` and waits at most `timeout_seconds`, all told, for the reply.
    ServedReply Ask(std::string_view request, double timeout_seconds);
    // Closes the running child's input, where it ends, and waits for it (5 seconds, then it is
    // killed).
    void Retire();
    // The requests the running child has answered; 0 when none runs.
    std::size_t Answered() const { return answered_; }

  private:
    bool Start(ServedReply& reply);
    // Ends the running child: killed at once, or killed only if it has not ended by itself
    // at `deadline`.
    void Stop(bool kill, ServedReply* reply, std::chrono::steady_clock::time_point deadline);

    std::vector<std::string> argv_;
    ProcessLimits limits_;
    int pid_ = 0;
    int to_child_ = -1;
    int from_child_ = -1;
    std::size_t answered_ = 0;
};

// The serving child's side. A frame is its length in 4 bytes, least significant first, then
// its bytes.
bool WriteFrame(int fd, std::string_view frame);
enum class FrameRead {
    kFrame,
    kEnd,     // the input ended before a frame began
    kFailed,  // it failed, ended inside a frame, or declared more than `max_bytes`
};
FrameRead ReadFrame(int fd, std::size_t max_bytes, std::string& frame);
// Keeps the memory this process frees for its next request: given back to the system and
// taken again page by page, a diskette's worth of it costs more than its decoding.
void KeepFreedMemory();
// Sets this process's processor time limit to `seconds` past what it has used so far (never
// past the hard limit it was given): a serving child's limit for one request. False when the
// system refuses.
bool LimitProcessorTimeFromNow(unsigned seconds);

}  // namespace platform
