// A program run as a job of an interactive shell with job control (bash) in a tmux pane, as a
// user runs it: stopped, continued with `fg`, and typed into after each return.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "support/tmux_session.hpp"

namespace tavello::testing {

// bash, interactive and so with job control, in `folder`, its prompt "shell> ".
std::unique_ptr<TmuxSession> ShellInPane(const std::string& folder, int cols, int rows);

// Whether the shell's prompt stands on the last line written: the job has stopped or ended
// and the shell reads.
bool ShellPromptLast(TmuxSession& tmux);

// `rounds` times over, from tavello's diskette name screen with its field empty: `stop(round)`
// stops the job (a key or a signal), the shell says so and prompts, `fg` continues the job,
// tavello's whole screen comes back as it was, and a key typed then lands first in the name
// field (and is taken back again). Fatal failures end it: callers wrap it in
// ASSERT_NO_FATAL_FAILURE.
void StopAndContinueRounds(TmuxSession& tmux, int rounds, const std::function<void(int)>& stop);

}  // namespace tavello::testing
