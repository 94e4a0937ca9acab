// The operating system's side of the real terminal: its modes and size, its input and output,
// and the signals that concern it. The terminal (terminal.hpp) does everything through this
// small interface, so that its timing (the Esc wait, resizes, stops, a stalled output) can be
// driven by a fake and a fake clock in tests.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace platform {

struct TerminalSize {
    int rows = 0;  // 0 and 0 when the terminal does not tell
    int cols = 0;
};

class TerminalSystem {
  public:
    enum class Await {
        kInput,    // a key's bytes to read
        kOutput,   // room to write (the terminal took what it could and wants no more yet)
        kSignals,  // nothing but a signal
    };
    enum class Wake { kReady, kSignal, kTimeout };
    enum class Read { kBytes, kNothing, kGone };

    virtual ~TerminalSystem() = default;

    // Saves the terminal's modes, sends the termination and terminal signals to the program
    // (what was waiting is dropped) and arms the crash handler to write `crash_restore` and put
    // the saved modes back. False, with `error`, when the modes cannot be read.
    virtual bool Attach(std::string_view crash_restore, std::string& error) = 0;
    // The crash handler and the signals as they were before Attach.
    virtual void Detach() = 0;

    // Keys byte by byte as typed, no echo, no signal keys; or the modes saved by Attach. Both
    // take effect at once, input typed ahead stays waiting.
    virtual void SetRawModes() = 0;
    virtual void SetSavedModes() = 0;
    virtual TerminalSize Size() = 0;

    // Waits for `what` or a signal, at most `timeout_ms` (-1: no limit). A signal wins.
    virtual Wake WaitFor(Await what, int timeout_ms) = 0;
    // Appends the bytes waiting, without blocking (a bounded amount at a time). kGone when the
    // terminal has gone away (hang-up, a read error).
    virtual Read ReadInput(std::string& buffer) = 0;
    // Writes what the terminal takes now without blocking: the count (0 when it takes nothing
    // for now), or -1 when it takes no output any more.
    virtual long WriteOutput(std::string_view bytes) = 0;

    // The next signal that arrived, 0 when none is waiting. Never blocks.
    virtual int TakeSignal() = 0;
    // Stops the program as SIGTSTP does without a handler; returns once it is continued.
    virtual void StopLikeSigtstp() = 0;
    // Stops the program's whole job as the suspend key of a terminal not in raw mode does;
    // returns once it is continued.
    virtual void StopJob() = 0;
    // Ends the program by `signal` with its default action (after Detach).
    virtual void EndBySignal(int signal) = 0;
};

// The terminal on `in_fd` (keys, modes) and `out_fd` (the screen, the size).
std::unique_ptr<TerminalSystem> PosixTerminalSystem(int in_fd, int out_fd);

}  // namespace platform
