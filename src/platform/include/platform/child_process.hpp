// Running another program: found beside this one or on PATH, started in a folder of its own
// choosing in the foreground with the caller's terminal, and waited for. The suite's front
// door runs tavello this way.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// How a child ended.
struct ChildExit {
    bool signaled = false;  // killed by `signal` (else it exited with `code`)
    int code = 0;
    int signal = 0;

    // Whether it crashed of itself: killed by a signal other than the one its limit of
    // processor time sends and the one its parent kills it with when it takes too long.
    bool Crashed() const;
};

// A signal as the system describes it ("Segmentation fault"), or "signal N" for a number it
// does not know.
std::string SignalName(int signal);

// Starts argv[0] in `folder` with no signal blocked and SIGPIPE at its default, whatever the
// caller (or the calling thread) has set; signals ignored on purpose (nohup) stay ignored. Its
// standard input, output and error are `streams` where one is not -1, else this process's.
// 0 and the child's pid, or the error number posix_spawn gives.
int StartChild(const std::vector<std::string>& argv, const std::string& folder,
               const std::array<int, 3>& streams, int& pid);
// "cannot run PROGRAM: REASON", for a StartChild that failed.
std::string StartFailure(const std::string& program, int error);
// How a child ended, from the status waitpid gave for it.
ChildExit ExitOf(int wait_status);

// The path of the running executable; "" when the system does not say.
std::string OwnExecutablePath();

// The program `name`: in the folder of the running executable, then in each of `also` (folders
// relative to it), then in the folders of PATH. "" when none holds an executable file of
// that name.
std::string FindProgram(std::string_view name, const std::vector<std::string>& also = {});

// The processors this process may run on (at least 1).
int AvailableProcessors();

struct ForegroundRun {
    std::string error;  // why the program could not be started ("" when it ran)
    ChildExit exit;
    // A termination signal (SIGTERM, SIGHUP, SIGINT, SIGQUIT) this process received while the
    // child ran, 0 when none.
    int signal = 0;
};

// Runs `argv` in `folder` with this process's standard input, output and error (the terminal)
// and waits for it. A termination signal sent to this process is passed on to the child; one
// the terminal sent to the whole foreground group has reached the child already and is not
// sent twice. The previous handling of those signals is back in place on return.
ForegroundRun RunInForeground(const std::vector<std::string>& argv, const std::string& folder);

}  // namespace platform
