// The terminal layer in a real terminal emulator: term_demo in a tmux pane, keys typed into it,
// the cells, colours, cursor and terminal modes read back.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/disk_images.hpp"
#include "support/pane_run.hpp"
#include "support/text.hpp"
#include "support/tmux_session.hpp"

namespace tavello::testing {
namespace {

constexpr const char* kUtf8Colour = "TERM=xterm-256color LC_ALL= LC_CTYPE= LANG=C.UTF-8";
constexpr const char* kTitle = "TAVELLO terminal check";

// term_demo in a tmux window of a scratch folder of its own. `first`: shell commands run
// before the demo starts.
PaneRun Demo(int cols, int rows, const std::string& env, const std::string& args = "",
             const std::string& first = "") {
    return PaneRun(env, Quote(TERM_DEMO) + " --pidfile pid " + args, cols, rows, first);
}

// The keys the demo has listed, rows 8-14 of its screen, one blank between them.
std::string KeyLog(const std::string& pane) {
    std::stringstream lines(pane);
    std::string line;
    std::string log;
    for (int row = 1; std::getline(lines, line); ++row) {
        if (row < 8 || row > 14) continue;
        std::stringstream words(line);
        std::string word;
        while (words >> word) log += (log.empty() ? "" : " ") + word;
    }
    return log;
}

// The stty state of the pane's terminal, read from outside.
std::string PaneStty(TmuxSession& tmux) {
    return RunProcess({"stty", "-g", "-F", tmux.Display("#{pane_tty}")}, 5.0).out;
}

// The state letter of a process (R, S, T ...), from /proc.
char ProcessState(pid_t pid) {
    const std::string stat = ReadBytes("/proc/" + std::to_string(pid) + "/stat");
    const auto paren = stat.rfind(')');
    return paren != std::string::npos && paren + 2 < stat.size() ? stat[paren + 2] : '?';
}

bool WaitForState(pid_t pid, char state) {
    for (int i = 0; i < 250; ++i) {
        if (ProcessState(pid) == state) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

#define REQUIRE_TMUX()                                                 \
    do {                                                               \
        if (!TmuxInstalled()) GTEST_SKIP() << "tmux is not installed"; \
    } while (0)

#define START(run)                                                               \
    do {                                                                         \
        ASSERT_TRUE((run).tmux().started()) << (run).tmux().error();             \
        ASSERT_TRUE((run).tmux().WaitForText(kTitle)) << (run).tmux().Capture(); \
    } while (0)

// The first screen in each colour depth and locale: the TerminalKind table below.
TEST(Terminal, HidesTheCursorWhileRunningAndLeavesTheLastScreenAtTheEnd) {
    REQUIRE_TMUX();
    PaneRun run = Demo(80, 25, kUtf8Colour);
    START(run);
    EXPECT_EQ(run.tmux().Display("#{cursor_flag}"), "0");  // hidden while the program runs

    ASSERT_TRUE(run.tmux().SendText("Q"));
    ASSERT_TRUE(run.WaitDone()) << run.tmux().Capture();
    EXPECT_EQ(run.File("status"), "0\n");
    const std::string before = run.File("before");
    EXPECT_FALSE(before.empty());
    EXPECT_EQ(run.File("after"), before);
    // The last screen stays, the cursor shown where the PC cursor stood (row 16, column 1).
    const auto lines = run.tmux().Lines();
    ASSERT_GE(lines.size(), 25u);
    EXPECT_TRUE(lines[0].starts_with("\u2554\u2550")) << lines[0];
    EXPECT_TRUE(lines[1].find(kTitle) != std::string::npos) << lines[1];
    EXPECT_TRUE(lines[24].ends_with("*")) << lines[24];
    EXPECT_EQ(run.tmux().Cursor(), std::make_pair(0, 15));
    EXPECT_EQ(run.tmux().Display("#{cursor_flag}"), "1");
}

TEST(Terminal, TypedKeysDecode) {
    REQUIRE_TMUX();
    PaneRun run = Demo(80, 25, kUtf8Colour);
    START(run);
    struct Step {
        std::vector<std::string> keys;  // tmux key names; a single entry "=text" is typed literally
        const char* log;
    };
    const std::vector<Step> steps = {
        {{"=ab"}, "C97 C98"},
        {{"Escape"}, "C27"},  // a lone ESC, settled by its timeout
        {{"F1"}, "E59"},
        {{"Up", "Down", "Left", "Right"}, "E72 E80 E75 E77"},
        {{"C-c"}, "C3"},  // a key, not an interrupt (Ctrl+Z stops the job: no key to log)
        {{"Enter"}, "C13"},
        {{"Tab", "BSpace", "BTab"}, "C9 C8 E15"},
        {{"Home", "End", "PPage", "NPage", "IC", "DC"}, "E71 E79 E73 E81 E82 E83"},
        {{"F5", "F10", "F11", "F12"}, "E63 E68 E133 E134"},
        {{"=\u00e9"}, "C130"},
        // Esc, and x after the Esc wait; ESC and x at once are Alt+X, a two-code key.
        {{"Escape"}, "C27"},
        {{"=x"}, "C120"},
        {{"M-x"}, "E45"},
    };
    std::string log;
    for (const Step& step : steps) {
        if (step.keys.size() == 1 && step.keys[0].starts_with("=")) {
            ASSERT_TRUE(run.tmux().SendText(step.keys[0].substr(1)));
        } else {
            ASSERT_TRUE(run.tmux().SendKeys(step.keys));
        }
        log += (log.empty() ? "" : " ") + std::string(step.log);
        EXPECT_TRUE(run.tmux().WaitFor([&log](const std::string& pane) {
            return KeyLog(pane) == log;
        })) << "after "
            << step.log << ": " << KeyLog(run.tmux().Capture());
    }
    // The printable keys went into the bar; the rest of it still shows filled squares.
    const auto lines = run.tmux().Lines();
    ASSERT_GT(lines.size(), 4u);
    EXPECT_NE(lines[4].find("ab\u00e9x\u25a0\u25a0"), std::string::npos) << lines[4];
    ASSERT_TRUE(run.tmux().SendText("Q"));
    ASSERT_TRUE(run.WaitDone());
    EXPECT_EQ(run.File("after"), run.File("before"));
}

TEST(Terminal, KeysTypedBeforeTheStartAreKept) {
    REQUIRE_TMUX();
    PaneRun run = Demo(80, 25, kUtf8Colour, "", "sleep 0.5;");
    ASSERT_TRUE(run.tmux().started());
    ASSERT_TRUE(run.tmux().SendText("xy"));  // while the shell still sleeps, in cooked mode
    ASSERT_TRUE(run.tmux().WaitForText(kTitle)) << run.tmux().Capture();
    EXPECT_TRUE(run.tmux().WaitFor([](const std::string& pane) {
        return KeyLog(pane) == "C120 C121";
    })) << run.tmux().Capture();
    ASSERT_TRUE(run.tmux().SendText("Q"));
    ASSERT_TRUE(run.WaitDone());
}

TEST(Terminal, LargerTerminalShowsTheScreenAtTheTopLeft) {
    REQUIRE_TMUX();
    PaneRun run = Demo(100, 30, kUtf8Colour);
    START(run);
    const auto cells = run.tmux().Cells();
    ASSERT_GE(cells.size(), 25u);
    EXPECT_EQ(cells[0][0].glyph, "\u2554");
    ASSERT_GE(cells[0].size(), 80u);
    EXPECT_EQ(cells[0][79].glyph, "\u2557");
    ASSERT_GE(cells[24].size(), 80u);
    EXPECT_EQ(cells[24][79].glyph, "*");
    // Beyond the PC screen the terminal stays blank in its own colours.
    for (std::size_t row = 0; row < cells.size(); ++row) {
        for (std::size_t col = row < 25 ? 80 : 0; col < cells[row].size(); ++col) {
            EXPECT_EQ(cells[row][col].glyph, " ") << row << "," << col;
            EXPECT_EQ(cells[row][col].bg, 49) << row << "," << col;
        }
    }
    ASSERT_TRUE(run.tmux().SendText("Q"));
    ASSERT_TRUE(run.WaitDone());
    EXPECT_EQ(run.tmux().Cursor(), std::make_pair(0, 15));
    EXPECT_EQ(run.File("after"), run.File("before"));
}

TEST(Terminal, TooSmallTerminalWaitsUntilEnlarged) {
    REQUIRE_TMUX();
    PaneRun run = Demo(60, 20, kUtf8Colour);
    ASSERT_TRUE(run.tmux().started()) << run.tmux().error();
    ASSERT_TRUE(run.tmux().WaitForText("80x25")) << run.tmux().Capture();
    EXPECT_NE(run.tmux().Capture().find("(now 60x20)"), std::string::npos) << run.tmux().Capture();
    // Keys typed meanwhile wait for the screen.
    ASSERT_TRUE(run.tmux().SendText("a"));
    ASSERT_TRUE(run.tmux().Resize(80, 25));
    ASSERT_TRUE(run.tmux().WaitForText(kTitle)) << run.tmux().Capture();
    EXPECT_TRUE(run.tmux().WaitFor([](const std::string& pane) { return KeyLog(pane) == "C97"; }))
        << run.tmux().Capture();
    EXPECT_EQ(run.tmux().Capture().find("enlarge"), std::string::npos) << run.tmux().Capture();

    // Too small again while running, then large: the whole screen comes back.
    ASSERT_TRUE(run.tmux().Resize(70, 24));
    ASSERT_TRUE(run.tmux().WaitForText("(now 70x24)")) << run.tmux().Capture();
    ASSERT_TRUE(run.tmux().Resize(80, 25));
    ASSERT_TRUE(run.tmux().WaitForText(kTitle)) << run.tmux().Capture();
    ASSERT_TRUE(run.tmux().SendText("b"));
    EXPECT_TRUE(run.tmux().WaitFor([](const std::string& pane) {
        return KeyLog(pane) == "C97 C98";
    })) << run.tmux().Capture();
    const auto lines = run.tmux().Lines();
    ASSERT_GE(lines.size(), 25u);
    EXPECT_TRUE(lines[2].starts_with("\u255a\u2550")) << lines[2];
    EXPECT_TRUE(lines[24].ends_with("*")) << lines[24];
    ASSERT_TRUE(run.tmux().SendText("Q"));
    ASSERT_TRUE(run.WaitDone());
    EXPECT_EQ(run.File("after"), run.File("before"));
}

// ---- The first screen on every kind of terminal ------------------------------------------

// Whether a cell must be bold: an 8-colour terminal shows the bright PC colours so.
enum class Bold { kAny, kYes, kNo };

struct CellCheck {
    int row, col;  // 0-based
    const char* glyph;
    int fg, bg;
    Bold bold;
};

enum class Match { kIs, kStartsWith, kHolds };

struct LineCheck {
    int row;  // 0-based
    Match match;
    std::string text;
};

struct TerminalKindCase {
    const char* what;
    const char* env;
    std::vector<CellCheck> cells;
    bool plain;                     // every cell in the terminal's own colours, none bold
    std::vector<LineCheck> lines;   // the pane's lines as text
    const char* sgr;                // held by the capture with attributes; nullptr: not checked
    std::vector<std::string> keys;  // typed before Q, by tmux's names
    const char* key_log;            // the codes the demo lists for them
};

void PrintTo(const TerminalKindCase& c, std::ostream* out) { *out << c.what; }

std::vector<TerminalKindCase> TerminalKinds() {
    const std::string bar = Repeat("\u25a0", 17);
    return {
        // PC yellow (14) on blue (1) is the terminal's bright yellow on its blue.
        {"16 colours, UTF-8 glyphs",
         kUtf8Colour,
         {{0, 0, "\u2554", 93, 44, Bold::kAny},
          {0, 1, "\u2550", 93, 44, Bold::kAny},
          {0, 79, "\u2557", 93, 44, Bold::kAny},
          {1, 0, "\u2551", 93, 44, Bold::kAny},
          {1, 2, "T", 93, 44, Bold::kAny},
          {2, 0, "\u255a", 93, 44, Bold::kAny},
          {2, 79, "\u255d", 93, 44, Bold::kAny},
          {4, 1, "F", 37, 40, Bold::kAny},
          {4, 19, "\u25a0", 30, 47, Bold::kAny},
          {4, 35, "\u25a0", 30, 47, Bold::kAny},
          {4, 36, " ", 37, 40, Bold::kAny},
          {6, 1, "K", 92, 40, Bold::kAny},
          {24, 79, "*", 91, 40, Bold::kAny},
          {10, 10, " ", 37, 40, Bold::kAny}},
         false,
         {{4, Match::kHolds, bar}},
         // tmux shows the colours as it keeps them: bright yellow, then blue.
         "\x1b[93m\x1b[44m",
         {},
         ""},
        {"8 colours: bright as bold",
         "TERM=linux LC_ALL= LC_CTYPE= LANG=C.UTF-8",
         {{0, 0, "\u2554", 33, 44, Bold::kYes},  // yellow, bold
          {4, 19, "\u25a0", 30, 47, Bold::kNo},  // black on white, not bold
          {24, 79, "*", 31, 40, Bold::kYes}},    // bright red: red, bold
         false,
         {{0, Match::kStartsWith, "\u2554\u2550"}},
         nullptr,
         {},
         ""},
        {"monochrome: no colour at all",
         "TERM=vt100 LC_ALL= LC_CTYPE= LANG=C.UTF-8",
         {},
         true,
         {{0, Match::kStartsWith, "\u2554\u2550"}, {4, Match::kHolds, bar}},
         nullptr,
         {},
         ""},
        {"no UTF-8: ASCII stand-ins in colour",
         "TERM=xterm-256color LC_ALL=C LANG=C",
         {{0, 0, "+", 93, 44, Bold::kAny}, {4, 19, "#", 30, 47, Bold::kAny}},
         false,
         {{0, Match::kIs, "+" + std::string(78, '=') + "+"},
          {1, Match::kStartsWith, "| TAVELLO"},
          {4, Match::kHolds, std::string(17, '#')}},
         nullptr,
         {},
         ""},
        // The keys still decode by the forms every terminal uses.
        {"TERM unset: a plain screen",
         "-u TERM LC_ALL= LC_CTYPE= LANG=C.UTF-8",
         {},
         true,
         {{0, Match::kStartsWith, "\u2554\u2550"}},
         nullptr,
         {"F1", "Up"},
         "E59 E72"},
        {"unknown TERM: a plain screen",
         "TERM=no-such-terminal LC_ALL= LC_CTYPE= LANG=C.UTF-8",
         {},
         true,
         {{0, Match::kStartsWith, "\u2554\u2550"}},
         nullptr,
         {"F1", "Up"},
         "E59 E72"},
    };
}

class TerminalKind : public ::testing::TestWithParam<TerminalKindCase> {};

TEST_P(TerminalKind, ShowsTheScreenAsItCanAndRestoresTheModes) {
    REQUIRE_TMUX();
    const TerminalKindCase& c = GetParam();
    PaneRun run = Demo(80, 25, c.env);
    START(run);
    const std::string capture = run.tmux().Capture(true);
    const auto cells = ParseCapture(capture);
    ASSERT_EQ(cells.size(), 25u) << capture;
    for (const CellCheck& e : c.cells) {
        SCOPED_TRACE(std::to_string(e.row) + "," + std::to_string(e.col));
        const auto row = static_cast<std::size_t>(e.row);
        const auto col = static_cast<std::size_t>(e.col);
        ASSERT_LT(col, cells[row].size()) << capture;
        const PaneCell& cell = cells[row][col];
        EXPECT_EQ(cell.glyph, e.glyph);
        EXPECT_EQ(cell.fg, e.fg);
        EXPECT_EQ(cell.bg, e.bg);
        if (e.bold != Bold::kAny) {
            EXPECT_EQ(cell.bold, e.bold == Bold::kYes);
        }
    }
    if (c.plain) {
        for (const auto& line : cells) {
            for (const PaneCell& cell : line) {
                ASSERT_EQ(cell.fg, 39) << capture;
                ASSERT_EQ(cell.bg, 49) << capture;
                ASSERT_FALSE(cell.bold) << capture;
            }
        }
    }
    const auto lines = run.tmux().Lines();
    for (const LineCheck& e : c.lines) {
        ASSERT_LT(static_cast<std::size_t>(e.row), lines.size()) << e.row;
        const std::string& line = lines[static_cast<std::size_t>(e.row)];
        switch (e.match) {
            case Match::kIs: EXPECT_EQ(line, e.text) << e.row; break;
            case Match::kStartsWith:
                EXPECT_TRUE(line.starts_with(e.text)) << e.row << ": " << line;
                break;
            case Match::kHolds:
                EXPECT_NE(line.find(e.text), std::string::npos) << e.row << ": " << line;
                break;
        }
    }
    if (c.sgr != nullptr) {
        EXPECT_NE(capture.find(c.sgr), std::string::npos) << capture;
    }
    if (!c.keys.empty()) {
        ASSERT_TRUE(run.tmux().SendKeys(c.keys));
        EXPECT_TRUE(run.tmux().WaitFor([&c](const std::string& pane) {
            return KeyLog(pane) == c.key_log;
        })) << run.tmux().Capture();
    }

    ASSERT_TRUE(run.tmux().SendText("Q"));
    ASSERT_TRUE(run.WaitDone()) << run.tmux().Capture();
    EXPECT_EQ(run.File("status"), "0\n");
    EXPECT_FALSE(run.File("before").empty());
    EXPECT_EQ(run.File("after"), run.File("before"));
}

INSTANTIATE_TEST_SUITE_P(ColourDepthAndLocale, TerminalKind, ::testing::ValuesIn(TerminalKinds()),
                         [](const auto& test_info) { return TestName(test_info.param.what); });

TEST(Terminal, SigtermRestoresTheTerminal) {
    REQUIRE_TMUX();
    PaneRun run = Demo(80, 25, kUtf8Colour);
    START(run);
    const pid_t pid = run.Pid();
    ASSERT_GT(pid, 0);
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    ASSERT_TRUE(run.WaitDone()) << run.tmux().Capture();
    EXPECT_EQ(run.File("status"), "143\n");  // ended by the signal, as the shell reports it
    EXPECT_EQ(run.File("after"), run.File("before"));
    EXPECT_EQ(run.tmux().Display("#{cursor_flag}"), "1");
    EXPECT_TRUE(run.tmux().Lines()[0].starts_with("\u2554\u2550"));
}

TEST(Terminal, SigtermWhileWaitingForALargerTerminal) {
    REQUIRE_TMUX();
    PaneRun run = Demo(60, 20, kUtf8Colour);
    ASSERT_TRUE(run.tmux().started());
    ASSERT_TRUE(run.tmux().WaitForText("80x25")) << run.tmux().Capture();
    const pid_t pid = run.Pid();
    ASSERT_GT(pid, 0);
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    ASSERT_TRUE(run.WaitDone()) << run.tmux().Capture();
    EXPECT_EQ(run.File("status"), "143\n");
    EXPECT_EQ(run.File("after"), run.File("before"));
}

TEST(Terminal, CrashLeavesTheTerminalUsable) {
    REQUIRE_TMUX();
    PaneRun run = Demo(80, 25, kUtf8Colour);
    START(run);
    ASSERT_TRUE(run.tmux().SendText("K"));  // the demo aborts
    ASSERT_TRUE(run.WaitDone()) << run.tmux().Capture();
    EXPECT_EQ(run.File("status"), "134\n");  // died of SIGABRT
    EXPECT_EQ(run.File("after"), run.File("before"));
    EXPECT_EQ(run.tmux().Display("#{cursor_flag}"), "1");
}

// Something else wrote on the terminal (here: the test clears it behind the program's back);
// SIGCONT and SIGWINCH make the program paint the whole screen again.
TEST(Terminal, ContinueAndResizePaintTheWholeScreenAgain) {
    REQUIRE_TMUX();
    PaneRun run = Demo(80, 25, kUtf8Colour);
    START(run);
    const pid_t pid = run.Pid();
    ASSERT_GT(pid, 0);
    const std::string tty = run.tmux().Display("#{pane_tty}");
    for (const int signal : {SIGCONT, SIGWINCH}) {
        FILE* pane = std::fopen(tty.c_str(), "w");
        ASSERT_NE(pane, nullptr) << tty;
        std::fputs("\x1b[H\x1b[2Jcleared", pane);
        std::fclose(pane);
        ASSERT_TRUE(run.tmux().WaitFor(
            [](const std::string& text) { return text.find(kTitle) == std::string::npos; }));
        if (signal == SIGCONT) {
            // As a shell might leave it while the program was stopped.
            ASSERT_EQ(RunProcess({"stty", "-F", tty, "sane"}, 5.0).status, 0);
        }
        ASSERT_EQ(kill(pid, signal), 0);
        EXPECT_TRUE(run.tmux().WaitForText(kTitle)) << signal << "\n" << run.tmux().Capture();
        EXPECT_TRUE(run.tmux().Lines()[24].ends_with("*")) << signal;
    }
    // Raw again after SIGCONT: the key arrives alone, with no echo and no Enter.
    ASSERT_TRUE(run.tmux().SendText("z"));
    EXPECT_TRUE(run.tmux().WaitFor([](const std::string& pane) { return KeyLog(pane) == "C122"; }))
        << run.tmux().Capture();
    ASSERT_TRUE(run.tmux().SendText("Q"));
    ASSERT_TRUE(run.WaitDone());
    EXPECT_EQ(run.File("after"), run.File("before"));
}

TEST(Terminal, StopAndContinue) {
    REQUIRE_TMUX();
    PaneRun run = Demo(80, 25, kUtf8Colour, "--job");
    START(run);
    const std::string before = run.File("before");
    const pid_t pid = run.Pid();
    ASSERT_GT(pid, 0);
    ASSERT_EQ(kill(pid, SIGTSTP), 0);
    ASSERT_TRUE(WaitForState(pid, 'T')) << "state " << ProcessState(pid);
    // Stopped, the terminal is as the shell had it, the cursor shown.
    EXPECT_EQ(PaneStty(run.tmux()), before);
    EXPECT_EQ(run.tmux().Display("#{cursor_flag}"), "1");

    ASSERT_EQ(kill(pid, SIGCONT), 0);
    ASSERT_TRUE(WaitForState(pid, 'S')) << "state " << ProcessState(pid);
    // Raw again: a key arrives at once and is not echoed.
    ASSERT_TRUE(run.tmux().SendText("z"));
    EXPECT_TRUE(run.tmux().WaitFor([](const std::string& pane) { return KeyLog(pane) == "C122"; }))
        << run.tmux().Capture();
    EXPECT_EQ(run.tmux().Display("#{cursor_flag}"), "0");
    EXPECT_NE(PaneStty(run.tmux()), before);
    ASSERT_TRUE(run.tmux().SendText("Q"));
    ASSERT_TRUE(run.WaitDone());
    EXPECT_EQ(run.File("status"), "0\n");
    EXPECT_EQ(run.File("after"), before);
}

TEST(Terminal, BellRings) {
    REQUIRE_TMUX();
    PaneRun run = Demo(80, 25, kUtf8Colour);
    START(run);
    EXPECT_EQ(run.tmux().Display("#{window_bell_flag}"), "0");
    ASSERT_TRUE(run.tmux().SendText("B"));
    EXPECT_TRUE(run.tmux().WaitFor(
        [&run](const std::string&) { return run.tmux().Display("#{window_bell_flag}") == "1"; }));
    ASSERT_TRUE(run.tmux().SendText("Q"));
    ASSERT_TRUE(run.WaitDone());
}

}  // namespace
}  // namespace tavello::testing
