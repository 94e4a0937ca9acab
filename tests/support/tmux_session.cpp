/*
 * Drives a tmux server of its own for each session by running the tmux client as a child process
 * for every request. Session methods build arguments, Tmux adds the socket, and RunProcess returns
 * the output and exit status within a time limit. Captured panes become plain lines, or cells with
 * colours through ParseCapture and ApplySgr. Since a program in the pane draws in its own time,
 * tests repeat a look through WaitFor or WaitUntil until it fits.
 */
#include "support/tmux_session.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>

namespace tavello::testing {

namespace {

using SteadyTime = std::chrono::steady_clock;

constexpr double kCommandSeconds = 5.0;

// Never negative, because poll takes a negative time as no limit at all.
int Milliseconds(SteadyTime::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyTime::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// The process id keeps test processes running side by side apart, the counter keeps sessions
// within one process apart, and the clock part helps when a process id comes round again.
std::string UniqueSocket() {
    static std::atomic<int> counter{0};
    const auto now = SteadyTime::now().time_since_epoch().count();
    return "tavello-test-" + std::to_string(getpid()) + "-" + std::to_string(counter++) + "-" +
           std::to_string(now % 1000000007);
}

// The number of an SGR parameter list entry, -1 when it is not a number.
int Number(const std::string& text) {
    // An empty entry counts as 0, so a bare ESC[m resets the style just as ESC[0m does.
    if (text.empty()) return 0;
    int n = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return -1;
        n = n * 10 + (c - '0');
    }
    return n;
}

void ApplySgr(const std::string& params, PaneCell& style) {
    std::vector<int> numbers;
    std::string part;
    // The added ";" closes the last entry: "1;31" becomes 1 and 31.
    for (char c : params + ";") {
        if (c == ';' || c == ':') {
            numbers.push_back(Number(part));
            part.clear();
        } else {
            part += c;
        }
    }
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        const int n = numbers[i];
        if (n == 0) {
            style = PaneCell{};
        } else if (n == 1) {
            style.bold = true;
        } else if (n == 22) {
            style.bold = false;
        } else if ((n >= 30 && n <= 37) || n == 39 || (n >= 90 && n <= 97)) {
            style.fg = n;
        } else if ((n >= 40 && n <= 47) || n == 49 || (n >= 100 && n <= 107)) {
            style.bg = n;
        } else if (n == 38 || n == 48) {
            // 256 colours or RGB: recorded as a value no 16-colour number has.
            const bool indexed = i + 2 < numbers.size() && numbers[i + 1] == 5;
            // 38;5;196 gives fg 1196; an RGB colour gives 2000 whatever its parts are.
            const int value = indexed ? 1000 + numbers[i + 2] : 2000;
            (n == 38 ? style.fg : style.bg) = value;
            // Steps over the colour's own numbers, which would otherwise be read as codes: in
            // 38;5;1 the last 1 is not bold.
            i += indexed ? 2 : 4;
        }
    }
}

}  // namespace

// Collects standard output until it ends or the time is up, then reaps the child. `status` is set
// only when the child exits by itself; after a failed start, a kill or a death by signal it keeps
// its initial value.
ProcessResult RunProcess(const std::vector<std::string>& argv, double seconds) {
    ProcessResult result;
    int out[2];
    if (argv.empty() || pipe(out) != 0) return result;
    const pid_t pid = fork();
    if (pid < 0) {
        close(out[0]);
        close(out[1]);
        return result;
    }
    if (pid == 0) {
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(out[1], 1);
        dup2(null, 2);
        close(out[0]);
        close(out[1]);
        std::vector<char*> args;
        for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        // Reached only when execvp fails. _exit leaves out the exit handlers and buffered output
        // that the child inherited from the test process.
        _exit(127);
    }
    // The parent's copy of the write end must go, or the read below would never see the end of the
    // output.
    close(out[1]);
    const auto deadline =
        SteadyTime::now() + std::chrono::milliseconds(static_cast<int>(seconds * 1000));
    bool killed = false;
    for (;;) {
        pollfd fd = {out[0], POLLIN, 0};
        const int ready = poll(&fd, 1, Milliseconds(deadline));
        // A signal only repeats the wait, with the time still left rather than the full time.
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) {
            kill(pid, SIGKILL);
            killed = true;
            break;
        }
        char chunk[4096];
        const ssize_t n = read(out[0], chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        result.out.append(chunk, static_cast<std::size_t>(n));
    }
    close(out[0]);
    int status = 0;
    // The output has ended; the process itself ends at once, or is made to.
    for (int i = 0; i < 500; ++i) {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) break;
        if (done < 0 && errno != EINTR) return result;
        // Killing comes before the blocking waitpid, so that wait cannot hang on a child that
        // closed its output but runs on. This also reaps a child killed in the loop above if it
        // was not yet gone at the first look.
        if (i == 499 || SteadyTime::now() > deadline) {
            kill(pid, SIGKILL);
            killed = true;
            waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!killed && WIFEXITED(status)) result.status = WEXITSTATUS(status);
    return result;
}

bool TmuxInstalled() {
    const ProcessResult result = RunProcess({"tmux", "-V"}, kCommandSeconds);
    return result.status == 0 && result.out.starts_with("tmux");
}

// The style carries on across newlines until a sequence changes it, and each glyph takes a copy of
// the style in force. "ESC[31mab" gives two cells, a and b, both with fg 31.
std::vector<std::vector<PaneCell>> ParseCapture(const std::string& capture) {
    std::vector<std::vector<PaneCell>> lines(1);
    PaneCell style;
    std::size_t i = 0;
    while (i < capture.size()) {
        const auto c = static_cast<unsigned char>(capture[i]);
        if (c == '\n') {
            lines.emplace_back();
            ++i;
        } else if (c == 0x1b && i + 1 < capture.size() && capture[i + 1] == '[') {
            std::size_t j = i + 2;
            while (j < capture.size() && (capture[j] < 0x40 || capture[j] > 0x7e)) ++j;
            // Other control sequences are skipped without a cell or a change of style.
            if (j < capture.size() && capture[j] == 'm')
                ApplySgr(capture.substr(i + 2, j - i - 2), style);
            i = j + 1;
        } else {
            // The first byte of a UTF-8 character tells its length: 0xE2 starts one of 3 bytes.
            // The limit on the next line keeps a character cut off at the end inside the text.
            std::size_t length = c >= 0xf0 ? 4 : c >= 0xe0 ? 3 : c >= 0xc0 ? 2 : 1;
            length = std::min(length, capture.size() - i);
            PaneCell cell = style;
            cell.glyph = capture.substr(i, length);
            lines.back().push_back(cell);
            i += length;
        }
    }
    // A closing newline opens a line that holds nothing; it is not a row of the pane.
    if (lines.back().empty()) lines.pop_back();
    return lines;
}

// A ";" given as an argument by itself separates tmux commands, so the session and its options are
// set in one client call. If that call fails, `started_` stays false and the destructor sends no
// kill-server.
TmuxSession::TmuxSession(int cols, int rows, const std::string& command) : socket_(UniqueSocket()) {
    // The window keeps the given size with no client attached (window-size manual); no status
    // line, no configuration of the user's.
    const auto out = Tmux({"new-session", "-d", "-s", "main", "-x", std::to_string(cols), "-y",
                           std::to_string(rows), command, ";", "set-option", "-g", "window-size",
                           "manual", ";", "set-option", "-g", "status", "off"});
    if (!out) {
        error_ = "tmux new-session failed";
        return;
    }
    started_ = true;
}

TmuxSession::~TmuxSession() {
    if (started_) Tmux({"kill-server"});
}

std::optional<std::string> TmuxSession::Tmux(const std::vector<std::string>& args) {
    // The named socket keeps this server apart from the user's own, so kill-server ends only the
    // test's sessions.
    std::vector<std::string> argv = {"tmux", "-u", "-L", socket_, "-f", "/dev/null"};
    argv.insert(argv.end(), args.begin(), args.end());
    ProcessResult result = RunProcess(argv, kCommandSeconds);
    if (result.status != 0) return std::nullopt;
    return std::move(result.out);
}

bool TmuxSession::SendKeys(const std::vector<std::string>& keys) {
    std::vector<std::string> args = {"send-keys", "-t", "main"};
    args.insert(args.end(), keys.begin(), keys.end());
    return Tmux(args).has_value();
}

bool TmuxSession::SendText(const std::string& text) {
    // With -l the text is typed letter by letter: "Enter" is five characters here, but the Enter
    // key in SendKeys.
    return Tmux({"send-keys", "-t", "main", "-l", text}).has_value();
}

std::string TmuxSession::Capture(bool attributes) {
    std::vector<std::string> args = {"capture-pane", "-p", "-t", "main"};
    // With the colours the trailing blanks stay too: a blank in a colour is a cell to check.
    if (attributes) {
        args.push_back("-e");
        args.push_back("-N");
    }
    // A failed call looks like an empty pane, so a wait for some text just tries again.
    return Tmux(args).value_or("");
}

std::vector<std::string> TmuxSession::Lines() {
    std::vector<std::string> lines;
    std::string line;
    for (char c : Capture()) {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line += c;
        }
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

std::vector<std::vector<PaneCell>> TmuxSession::Cells() { return ParseCapture(Capture(true)); }

std::optional<std::pair<int, int>> TmuxSession::Cursor() {
    // Column first, then row, both counted from 0.
    const std::string text = Display("#{cursor_x} #{cursor_y}");
    const auto space = text.find(' ');
    if (space == std::string::npos) return std::nullopt;
    // stoi throws when a part is not a number; the caller then gets no position.
    try {
        return std::make_pair(std::stoi(text.substr(0, space)), std::stoi(text.substr(space + 1)));
    } catch (...) {
        return std::nullopt;
    }
}

std::string TmuxSession::Display(const std::string& format) {
    std::string out = Tmux({"display-message", "-p", "-t", "main", format}).value_or("");
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

bool TmuxSession::Resize(int cols, int rows) {
    return Tmux({"resize-window", "-t", "main", "-x", std::to_string(cols), "-y",
                 std::to_string(rows)})
        .has_value();
}

bool TmuxSession::WaitFor(const std::function<bool(const std::string&)>& done, double seconds,
                          bool attributes) {
    return WaitUntil([&] { return done(Capture(attributes)); }, seconds);
}

bool WaitUntil(const std::function<bool()>& done, double seconds) {
    const auto deadline =
        SteadyTime::now() + std::chrono::milliseconds(static_cast<int>(seconds * 1000));
    for (;;) {
        // Tested before the clock, so `done` runs at least once even with 0 seconds. The time
        // taken by `done` itself is not cut short, so a wait can last longer than `seconds`.
        if (done()) return true;
        if (SteadyTime::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

bool TmuxSession::WaitForText(const std::string& text, double seconds) {
    return WaitFor(
        [&text](const std::string& pane) { return pane.find(text) != std::string::npos; }, seconds);
}

}  // namespace tavello::testing
