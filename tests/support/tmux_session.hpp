// A private terminal emulator for end-to-end tests: a tmux server of its own (its own socket,
// no configuration file) with one window of a chosen size running one command. The test types
// keys into it and reads back the cells, their colours and the cursor. Every wait is bounded;
// the server is killed when the session object goes.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tavello::testing {

// Whether a tmux executable can be run.
bool TmuxInstalled();

// One cell of the pane as tmux shows it: its glyph (UTF-8) and its colours as SGR numbers
// (30-37/90-97 foreground, 40-47/100-107 background, 39/49 for the defaults).
struct PaneCell {
    std::string glyph = " ";
    int fg = 39;
    int bg = 49;
    bool bold = false;
};

// The cells of the lines of a `capture-pane -p -e` output.
std::vector<std::vector<PaneCell>> ParseCapture(const std::string& capture);

class TmuxSession {
  public:
    // Starts the server and a window of `cols` x `rows` running `command` with sh -c.
    TmuxSession(int cols, int rows, const std::string& command);
    ~TmuxSession();
    TmuxSession(const TmuxSession&) = delete;
    TmuxSession& operator=(const TmuxSession&) = delete;

    // False when the server could not be started; error() says why.
    bool started() const { return started_; }
    const std::string& error() const { return error_; }

    // Runs one tmux command on this server (arguments after `tmux -L <socket>`); its standard
    // output, or nullopt when it failed or took longer than a few seconds.
    std::optional<std::string> Tmux(const std::vector<std::string>& args);

    // Keys by tmux's names ("Escape", "F1", "Up", "C-c", "Enter") into the pane.
    bool SendKeys(const std::vector<std::string>& keys);
    // Characters typed literally.
    bool SendText(const std::string& text);

    // The visible lines of the pane (trailing blanks removed by tmux); with `attributes`, the
    // lines carry tmux's SGR sequences.
    std::string Capture(bool attributes = false);
    std::vector<std::string> Lines();
    std::vector<std::vector<PaneCell>> Cells();

    // The cursor of the pane, 0-based column and row.
    std::optional<std::pair<int, int>> Cursor();
    // A format of `display -p`, such as "#{pane_width}".
    std::string Display(const std::string& format);

    bool Resize(int cols, int rows);

    // Polls the pane every few milliseconds until `done` holds for its text, at most `seconds`.
    bool WaitFor(const std::function<bool(const std::string&)>& done, double seconds = 5.0,
                 bool attributes = false);
    bool WaitForText(const std::string& text, double seconds = 5.0);

  private:
    std::string socket_;
    bool started_ = false;
    std::string error_;
};

// Polls `done` every 20 milliseconds until it holds, at most `seconds`; whether it held.
bool WaitUntil(const std::function<bool()>& done, double seconds = 5.0);

// Runs `argv` with no input, waiting at most `seconds` (then killing it); its exit status
// (-1 when it could not run or was killed) and standard output.
struct ProcessResult {
    int status = -1;
    std::string out;
};
ProcessResult RunProcess(const std::vector<std::string>& argv, double seconds);

}  // namespace tavello::testing
