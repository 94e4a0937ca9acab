// The real executable in a real terminal emulator (a private tmux server) and with piped keys:
// the screens and colours a user sees, the keys, the state the terminal is left in, and the
// signals that can end or suspend a run at any of its screens.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "support/disk_images.hpp"
#include "support/pane_run.hpp"
#include "support/scripted_run.hpp"
#include "support/shell_job.hpp"
#include "support/tmux_session.hpp"

namespace tavello::testing {
namespace {

namespace fs = std::filesystem;

// POSIX treats an empty LC_ALL or LC_CTYPE as unset, so LANG alone chooses the character set here.
// Without the two empty settings, a locale in the environment of whoever runs the tests would win
// over C.UTF-8, and the frame and field glyphs compared below could come out differently.
constexpr const char* kColour = "TERM=xterm-256color LC_ALL= LC_CTYPE= LANG=C.UTF-8";
// The vt100 type has no colours, while the locale stays UTF-8, so the frame is still expected as
// the same double-line glyphs.
constexpr const char* kMonochrome = "TERM=vt100 LC_ALL= LC_CTYPE= LANG=C.UTF-8";

// The names of the folder's entries, sorted, the shell's own files left out.
std::vector<std::string> WorkEntries(const SampleFolder& folder) {
    std::vector<std::string> names = folder.Entries();
    // Names are matched whole. Anything else, such as a stray temporary file, stays in the list
    // and makes the comparisons with the expected work files fail.
    std::erase_if(names, [](const std::string& name) {
        return name == "before" || name == "after" || name == "status" || name == "pid" ||
               name == "done";
    });
    return names;
}

// tavello in a tmux pane. It runs as a job of its own in the terminal's foreground, as a
// job-control shell runs it, so that SIGTSTP can stop it.
PaneRun TavelloInPane(const SampleFolder& folder, const std::string& env, int cols = 80,
                      int rows = 25) {
    // The relative pid file name is one of those WorkEntries drops, so it does not count as
    // something the program left behind.
    return PaneRun(folder, env,
                   Quote(TERM_DEMO) + " --pidfile pid --job --exec " + Quote(TAVELLO_BINARY), cols,
                   rows);
}

// This has to be a macro: GTEST_SKIP returns from the function it stands in, so inside a helper
// function it would leave the helper and the test would run on. The do-while makes it a single
// statement that takes a semicolon.
#define REQUIRE_TMUX()                                                 \
    do {                                                               \
        if (!TmuxInstalled()) GTEST_SKIP() << "tmux is not installed"; \
    } while (0)

// The squares of an empty field.
std::string Bar(int n) { return Repeat("■", n); }

// Rows given to WaitLine and Line count from 1, while the cells are indexed from 0: the text
// awaited in row 9 is checked at cells[8]. Each key is sent after the screen that expects it has
// shown, and the cells are fetched again after a change because the vector is a snapshot.
TEST(ProgramInTerminal, ColourRunFromTitleToTheLastScreen) {
    REQUIRE_TMUX();
    SampleFolder folder;
    PaneRun run = TavelloInPane(folder, kColour);
    ASSERT_TRUE(run.tmux().started()) << run.tmux().error();
    ASSERT_TRUE(run.WaitLine(23, "Hit any key to continue..."));

    auto cells = run.tmux().Cells();
    ASSERT_GE(cells.size(), 19u);
    EXPECT_EQ(cells[4][8].glyph, "╔");
    EXPECT_EQ(cells[4][71].glyph, "╗");
    EXPECT_EQ(cells[18][8].glyph, "╚");
    EXPECT_EQ(cells[10][8].glyph, "║");
    EXPECT_EQ(cells[4][30].glyph, "═");
    // Light grey on red, frame and texts and blanks alike.
    for (auto [row, col] : {std::pair{0, 0}, {0, 25}, {4, 8}, {24, 79}}) {
        EXPECT_EQ(cells[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)].fg, 37);
        EXPECT_EQ(cells[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)].bg, 41);
    }

    run.tmux().SendText("x");
    ASSERT_TRUE(run.WaitLine(9, "DISKETTE NAME:"));
    EXPECT_NE(run.Line(5).find("The disk being labeled is in drive A:"), std::string::npos);
    cells = run.tmux().Cells();
    EXPECT_EQ(cells[8][9].fg, 93);  // yellow
    EXPECT_EQ(cells[8][9].bg, 44);  // on blue
    EXPECT_EQ(cells[24][79].bg, 44);
    // The label and its three blanks take 17 columns, so a label starting at index 9 puts the
    // first square of the field at index 26.
    EXPECT_EQ(cells[8][26].glyph, "■");

    // Backspace and Esc in the name field.
    run.tmux().SendText("gamx");
    run.tmux().SendKeys({"BSpace"});
    run.tmux().SendText("es");
    // "gamx" less its last character plus "es" gives "games": 5 of the field's 17 places are used
    // and 12 squares remain.
    ASSERT_TRUE(run.WaitLine(9, "games" + Bar(12)));
    run.tmux().SendKeys({"Escape"});
    // Esc empties the field, so all 17 squares are back. The wait also keeps Esc apart from the
    // letters sent next, since ESC followed at once by a letter is how terminals send Alt with
    // that letter.
    ASSERT_TRUE(run.WaitLine(9, "DISKETTE NAME:   " + Bar(17)));
    run.tmux().SendText("games");
    run.tmux().SendKeys({"Enter"});
    ASSERT_TRUE(run.WaitLine(9, "IS THIS A MASTER DISK (Y/N)"));
    // A function key is no answer: the question is asked again.
    run.tmux().SendKeys({"F1"});
    run.tmux().SendText("n");
    ASSERT_TRUE(run.WaitLine(5, "COMMENTS:"));
    EXPECT_NE(run.Line(3).find("GAMES"), std::string::npos);
    run.tmux().SendText("Hello there");
    run.tmux().SendKeys({"Enter"});
    // The first Enter ends the comment line; this one, on an empty line, ends the comments and
    // with them the run.
    run.tmux().SendKeys({"Enter"});
    ASSERT_TRUE(run.WaitDone());

    EXPECT_EQ(run.Status(), 0);
    EXPECT_TRUE(run.ModesRestored());
    // The last screen stays; the cursor stands at row 16, column 1.
    EXPECT_NE(run.Line(3).find("GAMES"), std::string::npos);
    EXPECT_EQ(run.Line(5), "COMMENTS: Hello there");
    const auto cursor = run.tmux().Cursor();
    ASSERT_TRUE(cursor.has_value());
    // The pair is column first, then row, both counted from 0.
    EXPECT_EQ(*cursor, std::make_pair(0, 15));
    // The first record is 48 bytes: 21 for the quoted 19-character name, 25 for the other fields
    // with their commas, and 2 for CR LF. The comment records come after it and are cut off here.
    EXPECT_EQ(folder.Read("NAMEDISK.ZQW").substr(0, 48),
              "\"GAMES              \",\" 23\",179200,183296,\"2S\"\r\n");
    // 384 is three blocks of 128 bytes.
    EXPECT_EQ(folder.Read("TEMPFILE.ZQW").size(), 384u);
}

TEST(ProgramInTerminal, MonochromeTerminalGetsNoColourAtAll) {
    REQUIRE_TMUX();
    SampleFolder folder;
    PaneRun run = TavelloInPane(folder, kMonochrome);
    ASSERT_TRUE(run.tmux().started()) << run.tmux().error();
    ASSERT_TRUE(run.WaitLine(23, "Hit any key to continue..."));
    // ESC [ 4 begins the sequences that set a background first (40 to 47, and 48 for extended
    // colours), so one search covers them all. It would also find an underline, ESC [ 4 m.
    EXPECT_EQ(run.tmux().Capture(true).find("\x1b[4"), std::string::npos);
    EXPECT_EQ(run.tmux().Cells()[4][8].glyph, "╔");
    run.tmux().SendText("x");
    ASSERT_TRUE(run.WaitLine(9, "DISKETTE NAME:"));
    for (const auto& row : run.tmux().Cells())
        for (const PaneCell& cell : row) {
            // 39 and 49 are the codes for the terminal's default foreground and background, so a
            // single cell with a colour of its own fails the test.
            EXPECT_EQ(cell.fg, 39);
            EXPECT_EQ(cell.bg, 49);
        }
    run.tmux().SendText("games");
    run.tmux().SendKeys({"Enter"});
    run.tmux().SendText("y");
    ASSERT_TRUE(run.WaitLine(5, "COMMENTS:"));
    // Enter on the first, still empty comment line ends the run at once.
    run.tmux().SendKeys({"Enter"});
    ASSERT_TRUE(run.WaitDone());
    EXPECT_EQ(run.Status(), 0);
    EXPECT_TRUE(run.ModesRestored());
    // The answer "y" puts an M in the last of the name's 19 places: 5 letters, 13 blanks, M. After
    // "n" that place is blank.
    EXPECT_EQ(folder.Read("NAMEDISK.ZQW").substr(0, 21), "\"GAMES             M\"");
}

TEST(ProgramInTerminal, PreconditionScreenAndCtrlCAtItsPrompt) {
    REQUIRE_TMUX();
    SampleFolder folder;
    // The file must be gone before the program starts. The title still comes first, and the
    // missing file shows once a key is hit.
    fs::remove(folder.File("TEMPLIB.ZQW"));
    PaneRun run = TavelloInPane(folder, kColour);
    ASSERT_TRUE(run.WaitLine(23, "Hit any key"));
    run.tmux().SendKeys({"Enter"});
    ASSERT_TRUE(run.WaitLine(5, "Hit <ENTER> to return to DOS.?"));
    const auto cells = run.tmux().Cells();
    EXPECT_EQ(cells[0][30].fg, 97);  // bright white
    EXPECT_EQ(cells[0][30].bg, 41);  // on red
    EXPECT_EQ(cells[1][30].bg, 44);  // row 2 stays blue
    run.tmux().SendText("ab");
    run.tmux().SendKeys({"C-c"});
    ASSERT_TRUE(run.WaitDone());
    // Ctrl+C at this prompt ends the run as an ordinary exit. Death by SIGINT would be 128 + 2 =
    // 130 by the rule SignalAtScreen checks.
    EXPECT_EQ(run.Status(), 0);
    EXPECT_EQ(run.Line(6), "*Break*");
    EXPECT_TRUE(run.ModesRestored());
    EXPECT_EQ(WorkEntries(folder), (std::vector<std::string>{"DISKLTR.ZQW", "TEMPSTAT.ZQW"}));
}

TEST(ProgramInTerminal, ControlBytesInFilesAndKeysShowAsGlyphsNeverRaw) {
    REQUIRE_TMUX();
    SampleFolder folder;
    // A drive item that would set the window title and clear the screen if sent raw.
    folder.Put("DISKLTR.ZQW", DosFile("\x1b]2;PWNED\x07\x1b[2J\r\n"));
    PaneRun run = TavelloInPane(folder, kColour);
    ASSERT_TRUE(run.tmux().started()) << run.tmux().error();
    ASSERT_TRUE(run.WaitLine(23, "Hit any key"));
    run.tmux().SendText("x");
    // The ESC byte of the drive item appears as a left arrow, its glyph in the PC character set,
    // and the bracket after it is plain text.
    ASSERT_TRUE(run.WaitLine(5, "The disk being labeled is in drive ←]"));
    // Ctrl+A and Tab typed into the name field are characters of the field.
    run.tmux().SendKeys({"C-a", "Tab"});
    // The two control characters take 2 of the 17 places, which leaves 15 squares.
    EXPECT_TRUE(run.WaitLine(9, "☺○" + Bar(15)));
    // ESC ] 2 ; text BEL sets a terminal's title, so the pane's title tells whether the bytes got
    // through raw.
    EXPECT_EQ(run.tmux().Display("#{pane_title}").find("PWNED"), std::string::npos);
    kill(run.Pid(), SIGTERM);
    ASSERT_TRUE(run.WaitDone());
    EXPECT_TRUE(run.ModesRestored());
}

// Drives a run to one of its screens.
struct ScreenCase {
    const char* screen;
    // 23 keeps the sample folder's own TEMPLIB.ZQW; another number above 0 has Prepare write a new
    // one.
    int names;                       // names in TEMPLIB.ZQW; 0: no TEMPLIB.ZQW at all
    std::vector<std::string> texts;  // typed one after the other, "\r" as Enter
    int row;                         // the row that shows when the screen is reached
    const char* shows;
    // Whether TEMPFILE.ZQW exists by the time the screen shows. It is false for the title and for
    // the precondition prompt.
    bool tempfile_written;
};

// Gathers characters up to each "\r", sends them as literal text and then sends Enter as a named
// key: "games\r" becomes the text "games" and one Enter. A lone "\r" sends no empty text.
void Type(PaneRun& run, const std::string& text) {
    std::string literal;
    for (char c : text) {
        if (c == '\r') {
            if (!literal.empty()) run.tmux().SendText(literal);
            literal.clear();
            run.tmux().SendKeys({"Enter"});
        } else {
            literal += c;
        }
    }
    // Text without a closing "\r", such as "x" or "n", is still waiting here.
    if (!literal.empty()) run.tmux().SendText(literal);
}

// googletest finds this through the namespace of ScreenCase and prints the screen's name for a
// parameter instead of a dump of its bytes.
void PrintTo(const ScreenCase& c, std::ostream* out) { *out << c.screen; }

// Eight lines are as many as the label record holds, so the eighth Enter leads on to the next
// screen without an empty line.
std::vector<std::string> EightLines() {
    std::vector<std::string> lines;
    for (int i = 1; i <= 8; ++i) lines.push_back("line " + std::to_string(i) + "\r");
    return lines;
}

std::vector<ScreenCase> ScreenCases() {
    // The head is taken by value and extended, so three opening texts and the eight lines make one
    // list of 11.
    auto with = [](std::vector<std::string> head, std::vector<std::string> tail) {
        head.insert(head.end(), tail.begin(), tail.end());
        return head;
    };
    return {
        {"title", 23, {}, 23, "Hit any key to continue...", false},
        {"name field", 23, {"x"}, 9, "DISKETTE NAME:", true},
        {"master question", 23, {"x", "games\r"}, 9, "IS THIS A MASTER DISK", true},
        {"comment field", 23, {"x", "games\r", "n"}, 5, "COMMENTS:", true},
        {"one-label question", 21, with({"x", "games\r", "n"}, EightLines()), 20,
         "Do you want to limit it to ONE label (Y/N)?", true},
        {"overall-limit message", 86, with({"x", "games\r", "n"}, EightLines()), 16,
         "Hit <ENTER> to continue?", true},
        {"precondition prompt", 0, {"x"}, 5, "Hit <ENTER> to return to DOS.?", false},
    };
}

// Must run before the program is started, because the number of names decides which screens the
// run can reach.
void Prepare(SampleFolder& folder, const ScreenCase& c) {
    if (c.names == 0) {
        fs::remove(folder.File("TEMPLIB.ZQW"));
    } else if (c.names != 23) {
        folder.Put("TEMPLIB.ZQW", TempLib(ManyNames(c.names)));
    }
}

// Waits for the title, then sends the texts one after another without waiting between them, so the
// program has to take keys typed ahead. With no texts, as for the title, the last wait looks for
// the row that already shows.
bool Reach(PaneRun& run, const ScreenCase& c) {
    if (!run.WaitLine(23, "Hit any key")) return false;
    for (const std::string& text : c.texts) Type(run, text);
    return run.WaitLine(c.row, c.shows);
}

class SignalAtScreen : public ::testing::TestWithParam<std::tuple<ScreenCase, int>> {};

TEST_P(SignalAtScreen, RestoresTheTerminalAndLeavesFilesWhole) {
    REQUIRE_TMUX();
    const auto& [c, signal] = GetParam();
    SCOPED_TRACE(c.screen);
    SampleFolder folder;
    Prepare(folder, c);
    // Read before the start, so that the comparison at the end shows any change the run made to
    // the file.
    const std::string templib = folder.Read("TEMPLIB.ZQW");
    PaneRun run = TavelloInPane(folder, kColour);
    ASSERT_TRUE(run.tmux().started()) << run.tmux().error();
    ASSERT_TRUE(Reach(run, c)) << run.tmux().Capture();
    const pid_t pid = run.Pid();
    // kill with 0 or -1 would signal the test's own process group or every process it may signal,
    // so a missing pid has to stop the test here.
    ASSERT_GT(pid, 0);
    ASSERT_EQ(kill(pid, signal), 0);
    ASSERT_TRUE(run.WaitDone());

    // The shell convention for death by a signal: 143 for SIGTERM (15) and 129 for SIGHUP (1).
    EXPECT_EQ(run.Status(), 128 + signal);
    EXPECT_TRUE(run.ModesRestored());
    // Only the work files: no temporary file is left behind.
    std::vector<std::string> expected = {"DISKLTR.ZQW", "TEMPSTAT.ZQW"};
    if (c.names != 0) expected.push_back("TEMPLIB.ZQW");
    if (c.tempfile_written) expected.push_back("TEMPFILE.ZQW");
    // WorkEntries is sorted, while the names above are added as they apply, with TEMPLIB and
    // TEMPFILE after TEMPSTAT.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(WorkEntries(folder), expected);
    EXPECT_EQ(folder.Read("TEMPLIB.ZQW"), templib);
    if (c.tempfile_written) {
        const std::string tempfile = folder.Read("TEMPFILE.ZQW");
        EXPECT_EQ(tempfile.size() % 128, 0u);
        // 0x1A is the DOS end-of-file mark. An empty file would pass the size check, since 0 is a
        // multiple of 128, but it fails here.
        EXPECT_NE(tempfile.find('\x1A'), std::string::npos);
    }
}

// Seven screens with two signals each make 14 tests.
INSTANTIATE_TEST_SUITE_P(EveryScreen, SignalAtScreen,
                         ::testing::Combine(::testing::ValuesIn(ScreenCases()),
                                            ::testing::Values(SIGTERM, SIGHUP)),
                         [](const auto& test_info) {
                             // googletest wants unique names without blanks or hyphens; the suffix
                             // keeps the two signals of one screen apart.
                             return TestName(std::get<0>(test_info.param).screen) +
                                    (std::get<1>(test_info.param) == SIGTERM ? "_TERM" : "_HUP");
                         });

class SuspendAtScreen : public ::testing::TestWithParam<ScreenCase> {};

TEST_P(SuspendAtScreen, StopRestoresTheTerminalAndContinueRedrawsEverything) {
    REQUIRE_TMUX();
    const ScreenCase& c = GetParam();
    SampleFolder folder;
    Prepare(folder, c);
    PaneRun run = TavelloInPane(folder, kColour);
    ASSERT_TRUE(run.tmux().started()) << run.tmux().error();
    ASSERT_TRUE(Reach(run, c)) << run.tmux().Capture();
    // The picture the screen must return to after the stop, taken once the wanted row shows.
    const std::vector<std::string> before = run.tmux().Lines();
    const pid_t pid = run.Pid();
    const std::string tty = run.tmux().Display("#{pane_tty}");
    ASSERT_EQ(kill(pid, SIGTSTP), 0);
    // While it is stopped the terminal is back in its own modes.
    EXPECT_TRUE(WaitUntil([&] {
        const ProcessResult stty = RunProcess({"sh", "-c", "stty -g < " + tty}, 3.0);
        return stty.status == 0 && stty.out == folder.Read("before");
    })) << "terminal modes while stopped";
    // Clear the pane behind its back; continuing must draw the whole screen again.
    run.tmux().Tmux({"clear-history"});
    // Written to the pane's terminal from outside, this moves the cursor home and clears the
    // screen without the program's knowledge. A redraw that sent only what had changed since its
    // last drawing would leave the pane blank.
    RunProcess({"sh", "-c", "printf '\\033[H\\033[2J' > " + tty}, 3.0);
    ASSERT_EQ(kill(pid, SIGCONT), 0);
    EXPECT_TRUE(WaitUntil([&] { return run.tmux().Lines() == before; })) << run.tmux().Capture();
    // And typing goes on.
    if (c.row == 9 && std::string(c.shows) == "DISKETTE NAME:") {
        run.tmux().SendText("abc");
        // Three of 17 places are taken, so 14 squares remain.
        EXPECT_TRUE(run.WaitLine(9, "abc" + Bar(14)));
    }
    kill(pid, SIGTERM);
    ASSERT_TRUE(run.WaitDone());
    EXPECT_TRUE(run.ModesRestored());
}

INSTANTIATE_TEST_SUITE_P(EveryScreen, SuspendAtScreen, ::testing::ValuesIn(ScreenCases()),
                         [](const auto& test_info) { return TestName(test_info.param.screen); });

// tavello as a job of a shell with job control: Ctrl+Z stops it as it stops every full-screen
// program, twenty times over, and after each `fg` the screen is back and typing goes on. The
// key never becomes a character of the field: the name typed at the end is the name written.
TEST(ProgramInTerminal, CtrlZStopsTheJobAndFgGoesOn) {
    REQUIRE_TMUX();
    SampleFolder folder;
    const std::unique_ptr<TmuxSession> shell = ShellInPane(folder.path(), 80, 25);
    TmuxSession& tmux = *shell;
    ASSERT_TRUE(tmux.started()) << tmux.error();
    ASSERT_TRUE(tmux.WaitForText("shell>")) << tmux.Capture();
    tmux.SendText(Quote(TAVELLO_BINARY));
    tmux.SendKeys({"Enter"});
    ASSERT_TRUE(tmux.WaitForText("Hit any key", 10)) << tmux.Capture();
    tmux.SendText("x");
    ASSERT_NO_FATAL_FAILURE(StopAndContinueRounds(tmux, 20, [&](int) { tmux.SendKeys({"C-z"}); }));
    tmux.SendText("games");
    tmux.SendKeys({"C-z"});
    ASSERT_TRUE(tmux.WaitForText("Stopped")) << tmux.Capture();
    ASSERT_TRUE(WaitUntil([&] { return ShellPromptLast(tmux); })) << tmux.Capture();
    tmux.SendText("fg");
    tmux.SendKeys({"Enter"});
    ASSERT_TRUE(tmux.WaitForText("games" + Bar(12))) << tmux.Capture();
    tmux.SendKeys({"Enter"});
    ASSERT_TRUE(tmux.WaitForText("IS THIS A MASTER DISK")) << tmux.Capture();
    tmux.SendText("n");
    ASSERT_TRUE(tmux.WaitForText("COMMENTS:")) << tmux.Capture();
    tmux.SendKeys({"Enter"});
    ASSERT_TRUE(WaitUntil([&] { return ShellPromptLast(tmux); }, 10)) << tmux.Capture();
    tmux.SendText("echo \"status $?\"");
    tmux.SendKeys({"Enter"});
    EXPECT_TRUE(tmux.WaitForText("status 0")) << tmux.Capture();
    EXPECT_EQ(folder.Read("NAMEDISK.ZQW").substr(0, 48),
              "\"GAMES              \",\" 23\",179200,183296,\"2S\"\r\n");
}

TEST(ProgramInTerminal, SmallTerminalWaitsForResizeThenRunsOn) {
    REQUIRE_TMUX();
    SampleFolder folder;
    PaneRun run = TavelloInPane(folder, kColour, 60, 20);
    ASSERT_TRUE(run.tmux().started()) << run.tmux().error();
    // At 60x20 the title cannot show; the "80" comes from the notice that names the size needed.
    ASSERT_TRUE(WaitUntil([&] { return run.tmux().Capture().find("80") != std::string::npos; }))
        << run.tmux().Capture();
    // Larger than 80x25 in both directions, yet the title's lines are still expected in rows 1 and
    // 23.
    run.tmux().Resize(100, 30);
    ASSERT_TRUE(run.WaitLine(23, "Hit any key to continue..."));
    EXPECT_NE(run.Line(1).find("T A V E L L O"), std::string::npos);
    run.tmux().SendText("x");
    ASSERT_TRUE(run.WaitLine(9, "DISKETTE NAME:"));
}

// Piped keys: the whole run from a byte string, and the end when the input runs out.
ProcessResult RunPiped(const SampleFolder& folder, const std::string& keys) {
    // The keys are printf's format inside single quotes, so "\\r" in the C++ source reaches the
    // program as a carriage return, and a quote or percent sign in them would not arrive as
    // written. The closing echo makes the shell itself end with 0, so the program's own status has
    // to be read from the last line of the output.
    return RunProcess({"sh", "-c",
                       "cd '" + folder.path() + "' && printf '" + keys + "' | '" + TAVELLO_BINARY +
                           "' 2>&1; echo \"status $?\""},
                      20.0);
}

TEST(PipedKeys, TypicalRunPrintsTheLastScreen) {
    SampleFolder folder;
    const ProcessResult result =
        RunPiped(folder, "xgames\\rnArcade and adventure\\rShareware, 1986\\r\\r");
    ASSERT_EQ(result.status, 0);
    std::vector<std::string> lines;
    std::stringstream in(result.out);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 26u) << result.out;  // 25 screen lines, then the status
    EXPECT_EQ(lines[2], std::string(36, ' ') + "GAMES");
    EXPECT_EQ(lines[4], "COMMENTS: Arcade and adventure");
    // The ten blanks are the width of "COMMENTS: ", which sets the second line under the first.
    EXPECT_EQ(lines[5], std::string(10, ' ') + "Shareware, 1986");
    EXPECT_EQ(lines[25], "status 0");
    // Eight comment records follow the name: the two typed and six empty ones.
    EXPECT_EQ(folder.Read("NAMEDISK.ZQW"),
              DosFile("\"GAMES              \",\" 23\",179200,183296,\"2S\"\r\n"
                      "\"Arcade and adventure\"\r\n\"Shareware, 1986\"\r\n"
                      "\"\"\r\n\"\"\r\n\"\"\r\n\"\"\r\n\"\"\r\n\"\"\r\n"));
}

TEST(PipedKeys, InputEndingEarlySaysSoAndExitsWithOne) {
    SampleFolder folder;
    const ProcessResult result = RunPiped(folder, "xgam");
    ASSERT_EQ(result.status, 0);
    EXPECT_NE(result.out.find("tavello: keyboard input ended\n"), std::string::npos);
    // The screen as it stood when the keys ran out is printed too, with the unfinished name in its
    // field.
    EXPECT_NE(result.out.find("DISKETTE NAME:   gam"), std::string::npos);
    EXPECT_NE(result.out.find("status 1"), std::string::npos);
    // TEMPFILE.ZQW is written before the name is complete, the label record only after the
    // questions, so an input that ends here leaves the first without the second.
    EXPECT_EQ(folder.Read("TEMPFILE.ZQW").size(), 384u);
    EXPECT_FALSE(folder.Has("NAMEDISK.ZQW"));
}

TEST(CommandLine, HelpAndVersionPrintAndExitWithoutTheTerminal) {
    // Started without a shell, so status is the program's own exit status here.
    const ProcessResult help = RunProcess({TAVELLO_BINARY, "--help"}, 5.0);
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("Usage: tavello"), std::string::npos);
    const ProcessResult version = RunProcess({TAVELLO_BINARY, "--version"}, 5.0);
    EXPECT_EQ(version.status, 0);
    // rfind with position 0 can match at the start alone, so this checks that the output begins
    // with the program's name.
    EXPECT_EQ(version.out.rfind("tavello ", 0), 0u);
}

}  // namespace
}  // namespace tavello::testing
