// Signals reach the program through a self-pipe: the handler only writes the signal's number
// into a pipe, and the waits of the terminal layer poll that pipe beside their input, so a
// signal is dealt with in ordinary code and never interrupts a half-written screen.
//
// A crash signal cannot wait for ordinary code: its handler puts the terminal back itself
// (with a restore string and the saved terminal modes prepared beforehand) and then lets the
// signal take its default course.
#pragma once

#include <string_view>

struct termios;

namespace platform {

// SIGTERM, SIGHUP, SIGINT and SIGQUIT: the program is asked to end.
bool IsTerminationSignal(int signal);

// Which signals go to the pipe.
enum class SignalSet {
    kTermination,  // the four termination signals (keys from a pipe)
    kTerminal,     // those, and SIGTSTP, SIGCONT and SIGWINCH (the real terminal)
};

// Starts sending the signals of `set` to the pipe. Installations nest: a signal goes back to
// the disposition it had before only when every installation of it is removed. A termination
// signal that was ignored when the program started (nohup) stays ignored.
void InstallSignalHandlers(SignalSet set);
void RemoveSignalHandlers(SignalSet set);

// The read end of the pipe, for poll(); -1 before the first installation.
int SignalPipeFd();
// The next signal that arrived, 0 when none is waiting. Never blocks.
int TakePendingSignal();
// Drops signals waiting in the pipe (a new terminal session starts from nothing).
void DiscardPendingSignals();

// On SIGSEGV, SIGBUS, SIGFPE, SIGILL and SIGABRT, and on every other signal whose default
// action ends the process and that is not handled otherwise (SIGUSR1, SIGUSR2, SIGALRM,
// SIGPIPE, the real-time signals, ...): write `restore` to `fd`, set the terminal of `fd` to
// `saved`, remove the files marked below, then die of the signal as without the handler.
// `restore` is copied (at most 255 bytes are kept).
void ArmCrashRestore(int fd, const termios& saved, std::string_view restore);
void DisarmCrashRestore();

// Stops the program as SIGTSTP does without a handler, and returns once it is continued; the
// handler of SIGTSTP, if any, is in place again afterwards.
void StopLikeSigtstp();
// The same for the program's whole process group, the job a shell runs it in (a parent that
// runs it, such as tvl, stops with it): what the terminal's suspend key sends.
void StopJobLikeSigtstp();

// Dies of `signal` with its default action (the caller has put everything back): removes any
// handler of it, unblocks it and raises it. Returns only when the default action does not end
// the program.
void RaiseWithDefaultAction(int signal);

// The termination signal waiting in the pipe, 0 when none; unlike TakePendingSignal it
// leaves the pipe as it is, so long work can look without taking other signals away.
int PendingTerminationSignal();

// A file that a signal ending the process removes first (a half-written temporary file):
// while at least one is marked, the crash handler is in place for the signals above (SIGPIPE
// left out). Returns the slot to unmark, -1 when none was free or the path too long.
int MarkForRemovalOnSignal(std::string_view path);
void UnmarkForRemoval(int slot);
// While held, that handler stays in place between marked files too, so that a run writing
// many files one after another (a batch, on several threads) does not set it up for each.
void HoldRemovalHandlers();
void ReleaseRemovalHandlers();

// Brackets the making of a file that is to be marked for removal, from before it is created
// until it is marked: a signal that ends the process waits for the brackets open on other
// threads to close before it removes the marked files (so that none made meanwhile is left),
// and the calling thread takes no such signal inside one. EnterFileCreation is false when the
// process is already ending: nothing is to be made then, and LeaveFileCreation is not called.
bool EnterFileCreation();
void LeaveFileCreation();

// While one is held on a thread, the signals that remove marked files are blocked there, and
// the files that thread makes and marks meanwhile need no masking of their own: a stage
// writing its work files one after another changes the mask once, not for each file. Such a
// signal reaches another thread meanwhile, or this one when it is let go. Holds nest.
class RemovalSignalsBlocked {
  public:
    RemovalSignalsBlocked();
    ~RemovalSignalsBlocked();
    RemovalSignalsBlocked(const RemovalSignalsBlocked&) = delete;
    RemovalSignalsBlocked& operator=(const RemovalSignalsBlocked&) = delete;
};

// A child that a signal ending the process through the handler above ends first, with SIGTERM,
// so that none outlives the program waiting for it (lp still handing over a print job).
// Returns the slot to unmark before the child is reaped, -1 when none was free.
int MarkChildForEnding(int pid);
void UnmarkChild(int slot);

// A file-size limit then fails the write (EFBIG) instead of ending the process.
void IgnoreFileSizeSignal();

// For a program with no terminal of its own to put right (tvl): a termination signal removes
// the files marked for removal and then ends the process by that signal. Ignored signals stay
// ignored.
void RemoveMarkedFilesOnTermination();

}  // namespace platform
