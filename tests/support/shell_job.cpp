#include "support/shell_job.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <vector>

#include "support/disk_images.hpp"

namespace tavello::testing {

namespace {

constexpr const char* kPrompt = "shell>";

// The line of the screen that holds `text`, "" when none does.
std::string LineWith(const std::vector<std::string>& lines, const std::string& text) {
    for (const std::string& line : lines)
        if (line.find(text) != std::string::npos) return line;
    return {};
}

// What the name field of `lines` begins with: its first cell, after the prompt and its blanks.
std::string FirstCellOfName(const std::vector<std::string>& lines) {
    const std::string line = LineWith(lines, "DISKETTE NAME:");
    const std::size_t field = line.find_first_not_of(' ', line.find(':') + 1);
    return field == std::string::npos ? std::string() : line.substr(field);
}

}  // namespace

std::unique_ptr<TmuxSession> ShellInPane(const std::string& folder, int cols, int rows) {
    return std::make_unique<TmuxSession>(
        cols, rows,
        "cd " + Quote(folder) + " && env PS1='" + kPrompt +
            " ' TERM=xterm-256color LANG=C.UTF-8 bash --norc --noprofile -i");
}

bool ShellPromptLast(TmuxSession& tmux) {
    const std::vector<std::string> lines = tmux.Lines();
    for (auto line = lines.rbegin(); line != lines.rend(); ++line)
        if (!line->empty()) return *line == kPrompt;
    return false;
}

void StopAndContinueRounds(TmuxSession& tmux, int rounds, const std::function<void(int)>& stop) {
    ASSERT_TRUE(tmux.WaitForText("DISKETTE NAME:")) << tmux.Capture();
    const std::vector<std::string> screen = tmux.Lines();
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        stop(round);
        ASSERT_TRUE(tmux.WaitForText("Stopped")) << tmux.Capture();
        ASSERT_TRUE(WaitUntil([&] { return ShellPromptLast(tmux); })) << tmux.Capture();
        tmux.SendText("fg");
        tmux.SendKeys({"Enter"});
        // Every line as it was before the stop: the shell's lines are drawn over.
        ASSERT_TRUE(WaitUntil([&] { return tmux.Lines() == screen; })) << tmux.Capture();
        const char key = static_cast<char>('a' + round % 26);
        tmux.SendText(std::string(1, key));
        ASSERT_TRUE(WaitUntil([&] {
            const std::string cell = FirstCellOfName(tmux.Lines());
            return !cell.empty() && std::toupper(static_cast<unsigned char>(cell[0])) ==
                                        std::toupper(static_cast<unsigned char>(key));
        })) << tmux.Capture();
        tmux.SendKeys({"BSpace"});
        // Taken back before the next stop, so that no key waits in the terminal meanwhile.
        ASSERT_TRUE(WaitUntil([&] { return tmux.Lines() == screen; })) << tmux.Capture();
    }
}

}  // namespace tavello::testing
