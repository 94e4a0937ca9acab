// One program in a tmux pane for end-to-end tests: the shell around it records the terminal
// modes before and after (stty -g), the exit status and the end of the run in files of its
// folder, then stays quiet so that the last screen stays visible.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>

#include "support/disk_images.hpp"
#include "support/tmux_session.hpp"

namespace tavello::testing {

class PaneRun {
  public:
    // `command`: the program and its arguments, quoted for the shell, run in `folder` with the
    // settings `env` (such as "TERM=xterm LANG=C.UTF-8") after the shell commands `first`.
    PaneRun(const ScratchFolder& folder, const std::string& env, const std::string& command,
            int cols = 80, int rows = 25, const std::string& first = "");
    // The same in a scratch folder of the run's own.
    PaneRun(const std::string& env, const std::string& command, int cols = 80, int rows = 25,
            const std::string& first = "");
    PaneRun(const PaneRun&) = delete;
    PaneRun& operator=(const PaneRun&) = delete;

    TmuxSession& tmux() { return *tmux_; }
    // A file of the run's folder: "status" (the exit status and a newline), "before" and
    // "after" (the terminal modes), "pid" (when the program writes one), the program's own.
    std::string File(const std::string& name) const { return folder_->Read(name); }

    // Whether the program ended within `seconds`.
    bool WaitDone(double seconds = 5.0);
    int Status() const;
    // The terminal modes after the run are those before it.
    bool ModesRestored() const;
    // The process id the program wrote to "pid"; -1 when none came within a few seconds.
    pid_t Pid();
    // The row (1-based) of the pane as text, trailing blanks removed.
    std::string Line(int row);
    bool WaitLine(int row, const std::string& text, double seconds = 5.0);

  private:
    std::unique_ptr<ScratchFolder> own_folder_;
    const ScratchFolder* folder_;
    std::unique_ptr<TmuxSession> tmux_;  // ends before the folder goes
};

}  // namespace tavello::testing
