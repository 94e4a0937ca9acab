/*
 * Runs one program inside a shell line in a tmux pane and learns how it went from small files
 * which that shell leaves in the folder. Tests call WaitDone first; Status and ModesRestored then
 * read files that are complete. Line and WaitLine look at the pane itself.
 */
#include "support/pane_run.hpp"

#include <cstdlib>

namespace tavello::testing {

namespace {

// "done" is touched last, so once it exists "status" and "after" are whole. `first` is pasted
// straight before `env`, so a full command in it has to bring its own closing `;` or `&&`.
std::unique_ptr<TmuxSession> Start(const ScratchFolder& folder, const std::string& env,
                                   const std::string& command, int cols, int rows,
                                   const std::string& first) {
    const std::string shell = "cd " + Quote(folder.path()) + " && stty -g > before && " + first +
                              " env " + env + " " + command +
                              "; echo $? > status; stty -g > after; touch done; exec sleep 60";
    return std::make_unique<TmuxSession>(cols, rows, shell);
}

}  // namespace

PaneRun::PaneRun(const ScratchFolder& folder, const std::string& env, const std::string& command,
                 int cols, int rows, const std::string& first)
    : folder_(&folder), tmux_(Start(folder, env, command, cols, rows, first)) {}

PaneRun::PaneRun(const std::string& env, const std::string& command, int cols, int rows,
                 const std::string& first)
    : own_folder_(std::make_unique<ScratchFolder>()),
      folder_(own_folder_.get()),
      tmux_(Start(*own_folder_, env, command, cols, rows, first)) {}

bool PaneRun::WaitDone(double seconds) {
    return WaitUntil([&] { return folder_->Has("done"); }, seconds);
}

// An empty text also gives 0, so the value means something only after WaitDone returned true.
int PaneRun::Status() const { return std::atoi(File("status").c_str()); }

bool PaneRun::ModesRestored() const {
    // Without the test for empty, two empty texts would pass as restored modes.
    return !File("before").empty() && File("before") == File("after");
}

pid_t PaneRun::Pid() {
    pid_t pid = -1;
    const bool written = WaitUntil([&] {
        // Text with no number yet gives 0, which keeps the wait going.
        pid = std::atoi(File("pid").c_str());
        return pid > 0;
    });
    return written ? pid : -1;
}

std::string PaneRun::Line(int row) {
    const auto lines = tmux_->Lines();
    return row - 1 < static_cast<int>(lines.size()) ? lines[static_cast<std::size_t>(row - 1)] : "";
}

bool PaneRun::WaitLine(int row, const std::string& text, double seconds) {
    return WaitUntil([&] { return Line(row).find(text) != std::string::npos; }, seconds);
}

}  // namespace tavello::testing
