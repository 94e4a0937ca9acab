// The real terminal's logic over a fake operating system and a fake clock: the Esc wait and
// Alt keys, keys from the terminal, a resize and the wait for a larger terminal, stop and
// continue, a terminal that takes no output, a hang-up, and the terminal types refused.
#include "platform/terminal.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <memory>
#include <string>
#include <vector>

#include "console/field_editor.hpp"
#include "support/fake_clock.hpp"
#include "support/fake_terminal_system.hpp"
#include "support/script_keyboard.hpp"

namespace platform {
namespace {

using tavello::testing::FakeClock;
using tavello::testing::FakeTerminalSystem;

TerminalTraits ColourTraits() {
    TerminalTraits traits;
    traits.known = true;
    traits.colors = 256;
    return traits;
}

class TerminalTest : public ::testing::Test {
  protected:
    std::unique_ptr<Terminal> Open(TerminalTraits traits = ColourTraits()) {
        std::string error;
        auto terminal = Terminal::Start(screen, system, clock, traits, true, error);
        EXPECT_NE(terminal, nullptr) << error;
        return terminal;
    }

    struct Typed {
        std::string keys;           // the keys read, separated by blanks
        std::vector<double> times;  // when each was read, seconds after the start
        int ended_by = 0;           // the termination signal that ended the reading, if any
    };

    // Reads keys until the script has nothing more to give.
    Typed ReadAll(Terminal& terminal) {
        Typed typed;
        try {
            for (;;) {
                const console::KeyRead key = terminal.keyboard().ReadKey();
                if (key.count == 0) continue;
                if (!typed.keys.empty()) typed.keys += ' ';
                typed.keys += tavello::KeyName(key);
                typed.times.push_back(system.Elapsed());
            }
        } catch (const FakeTerminalSystem::Idle&) {
        } catch (const console::TerminationRequested& request) {
            typed.ended_by = request.signal;
        }
        return typed;
    }

    FakeClock clock;
    FakeTerminalSystem system{clock};
    console::Screen screen;
};

struct TimedInput {
    double at;
    std::string bytes;
};

struct EscCase {
    const char* what;
    std::vector<TimedInput> input;
    std::string keys;
};

// A terminal sends a key's sequence, or Alt and a key, as ESC and the rest at once: within the
// Esc wait. A person typing Esc and then a key takes far longer than the wait.
TEST_F(TerminalTest, TheEscWaitTellsAltKeysAndSequencesFromEsc) {
    const std::vector<EscCase> cases = {
        {"ESC and d in one read: Alt+D",
         {{0,
           "\x1b"
           "d"}},
         "E32"},
        {"d 10 ms after ESC: Alt+D", {{0, "\x1b"}, {0.010, "d"}}, "E32"},
        {"d 100 ms after ESC: Esc, then d", {{0, "\x1b"}, {0.100, "d"}}, "C27 C100"},
        {"ESC [ and A 5 ms apart: Up", {{0, "\x1b["}, {0.005, "A"}}, "E72"},
        {"a sequence byte by byte, each within the wait of the one before",
         {{0, "\x1b"}, {0.015, "["}, {0.030, "1"}, {0.045, ";"}, {0.060, "5"}, {0.075, "A"}},
         "E72"},
        {"ESC O and nothing more: Alt+O", {{0, "\x1bO"}}, "E24"},
        {"Alt+1 with the 1 8 ms late", {{0, "\x1b"}, {0.008, "1"}}, "E120"},
    };
    for (const EscCase& c : cases) {
        SCOPED_TRACE(c.what);
        FakeClock case_clock;
        FakeTerminalSystem case_system(case_clock);
        for (const TimedInput& input : c.input) case_system.Input(input.at, input.bytes);
        std::string error;
        auto terminal =
            Terminal::Start(screen, case_system, case_clock, ColourTraits(), true, error);
        ASSERT_NE(terminal, nullptr) << error;
        std::string keys;
        try {
            for (;;) {
                const console::KeyRead key = terminal->keyboard().ReadKey();
                if (key.count != 0) keys += (keys.empty() ? "" : " ") + tavello::KeyName(key);
            }
        } catch (const FakeTerminalSystem::Idle&) {
        }
        EXPECT_EQ(keys, c.keys);
    }
}

TEST_F(TerminalTest, ALoneEscIsEscOnceTheWaitIsOver) {
    system.Input(0.5, "\x1b");
    auto terminal = Open();
    const Typed typed = ReadAll(*terminal);
    ASSERT_EQ(typed.keys, "C27");
    // Longer than a terminal takes between the bytes of one key, shorter than a person does.
    EXPECT_GT(typed.times[0] - 0.5, 0.010);
    EXPECT_LT(typed.times[0] - 0.5, 0.060);
    EXPECT_NEAR(typed.times[0] - 0.5, kEscWaitSeconds, 0.002);
}

// Alt+D ends the name field like a function key: the text typed so far, the flag set.
TEST_F(TerminalTest, AltKeyEndsAFieldAsAnExtendedKey) {
    system.Input(0, "abc");
    system.Input(0.5,
                 "\x1b"
                 "d");
    auto terminal = Open();
    console::Console console{screen, terminal->keyboard(), terminal->speaker()};
    console::FieldState field;
    field.width = 17;
    field.column = 27;
    field.row = 9;
    screen.Locate(9, 27);
    console::FieldEditor(console, field);
    EXPECT_EQ(field.text, "abc");
    EXPECT_TRUE(field.extended_key);
    EXPECT_EQ(screen.At(9, 30).ch, 0xFE);  // no d: the squares after the text stay
}

TEST_F(TerminalTest, KeysFromTheTerminalAreThePcKeys) {
    system.Input(0, "\n");
    system.Input(0.1, std::string("\0", 1));
    system.Input(0.2, "\xe2\x82\xac");  // the euro sign, not in the PC character set
    system.Input(0.3, "\r");
    auto terminal = Open();
    EXPECT_EQ(ReadAll(*terminal).keys, "C10 E3 N C13");
}

// Keys typed ahead wait in the terminal until the program asks for them; the screen is
// written only when the program waits.
TEST_F(TerminalTest, StartsRawShowsTheScreenAndPutsEverythingBack) {
    screen.Locate(5, 10);
    screen.Print("hello");
    auto terminal = Open();
    EXPECT_EQ(system.calls(), (std::vector<std::string>{"attach", "raw", "write"}));
    EXPECT_NE(system.output().find("hello"), std::string::npos);
    EXPECT_NE(system.output().find("\x1b[?7l"), std::string::npos);  // autowrap off
    terminal->Close();
    EXPECT_EQ(system.calls(),
              (std::vector<std::string>{"attach", "raw", "write", "saved", "detach"}));
    EXPECT_FALSE(system.raw());
    EXPECT_NE(system.output().find("\x1b[?7h"), std::string::npos);   // autowrap back
    EXPECT_NE(system.output().find("\x1b[?25h"), std::string::npos);  // cursor shown
    terminal->Close();                                                // a second close does nothing
    EXPECT_EQ(system.calls().size(), 5u);
}

TEST_F(TerminalTest, AttachFailureIsReported) {
    system.attach_error = "cannot read the terminal modes: Input/output error";
    std::string error;
    EXPECT_EQ(Terminal::Start(screen, system, clock, ColourTraits(), true, error), nullptr);
    EXPECT_EQ(error, system.attach_error);
}

// A terminal type whose entry cannot place the cursor (TERM=dumb) is refused before anything
// is touched; an unknown type gets the common ANSI sequences.
TEST_F(TerminalTest, TerminalThatCannotPlaceTheCursorIsRefused) {
    TerminalTraits dumb = ReadTerminalTraits("dumb", -1);
    ASSERT_TRUE(dumb.known);
    EXPECT_FALSE(dumb.cursor_addressing);
    std::string error;
    EXPECT_EQ(Terminal::Start(screen, system, clock, dumb, true, error), nullptr);
    EXPECT_NE(error.find("cannot place the cursor"), std::string::npos) << error;
    EXPECT_TRUE(system.calls().empty());

    const TerminalTraits unknown = ReadTerminalTraits("no-such-terminal-type", -1);
    EXPECT_FALSE(unknown.known);
    EXPECT_NE(Terminal::Start(screen, system, clock, unknown, true, error), nullptr) << error;
    EXPECT_TRUE(ReadTerminalTraits("xterm-256color", -1).cursor_addressing);
    EXPECT_TRUE(ReadTerminalTraits("vt100", -1).cursor_addressing);
}

TEST_F(TerminalTest, ResizeRedrawsAndTooSmallWaitsForMoreRoom) {
    screen.Locate(1, 1);
    screen.Print("top line");
    system.Resize(0.5, 20, 60);
    system.Input(0.7, "a");  // typed while too small: it waits
    system.Resize(1.0, 25, 80);
    system.Resize(1.5, 30, 100);  // larger: only a redraw
    system.Input(2.0, "b");
    auto terminal = Open();
    const std::size_t started = system.output().size();
    const Typed typed = ReadAll(*terminal);
    EXPECT_EQ(typed.keys, "C97 C98");
    ASSERT_EQ(typed.times.size(), 2u);
    EXPECT_GE(typed.times[0], 1.0);
    const std::string after = system.OutputFrom(started);
    const auto notice = after.find("Please enlarge the terminal");
    ASSERT_NE(notice, std::string::npos) << after;
    EXPECT_NE(after.find("to at least 80x25 (now 60x20)."), std::string::npos);
    // Enlarged: the whole screen again, twice (at 80x25 and at 100x30).
    const auto first = after.find("top line", notice);
    ASSERT_NE(first, std::string::npos);
    EXPECT_NE(after.find("top line", first + 1), std::string::npos);
}

// The notice laid out for the size the terminal has: each line placed by itself, within the
// width and the rows, whole down to 20x5.
TEST_F(TerminalTest, TheEnlargeNoticeFitsSmallTerminals) {
    struct SizeCase {
        int cols;
        int rows;
        const char* shows;  // every word of it, in order
    };
    const std::vector<SizeCase> cases = {
        {79, 25, "Please enlarge the terminal to at least 80x25 (now 79x25)."},
        {40, 10, "Please enlarge the terminal to at least 80x25 (now 40x10)."},
        {20, 5, "Please enlarge the terminal to at least 80x25 (now 20x5)."},
        {20, 2, "Enlarge to 80x25"},
        {5, 1, "80x25"},
        {1, 1, "8"},
    };
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.cols) + "x" + std::to_string(c.rows));
        FakeClock case_clock;
        FakeTerminalSystem case_system(case_clock, {c.rows, c.cols});
        case_system.Resize(1.0, 25, 80);
        std::string error;
        auto terminal =
            Terminal::Start(screen, case_system, case_clock, ColourTraits(), true, error);
        ASSERT_NE(terminal, nullptr) << error;
        // The notice: everything before the redraw's clear.
        const std::string& out = case_system.output();
        const std::string notice = out.substr(0, out.find("\x1b[2J", out.find("\x1b[2J") + 1));
        std::string words;
        int lines = 0;
        for (std::size_t at = notice.find(";1H"); at != std::string::npos;
             at = notice.find(";1H", at)) {
            const int row = std::stoi(notice.substr(notice.rfind('[', at) + 1));
            EXPECT_EQ(row, lines + 1);
            at += 3;
            const std::size_t end = notice.find('\x1b', at);
            const std::string line = notice.substr(at, end - at);
            EXPECT_LE(line.size(), static_cast<std::size_t>(c.cols)) << line;
            words += (words.empty() ? "" : " ") + line;
            ++lines;
        }
        EXPECT_LE(lines, c.rows);
        EXPECT_EQ(words, c.shows);
    }
}

TEST_F(TerminalTest, TerminationSignalWhileWaitingForALargerTerminal) {
    FakeTerminalSystem small(clock, {24, 80});
    small.Signal(0.3, SIGTERM);
    std::string error;
    try {
        Terminal::Start(screen, small, clock, ColourTraits(), true, error);
        ADD_FAILURE() << "no termination";
    } catch (const console::TerminationRequested& request) {
        EXPECT_EQ(request.signal, SIGTERM);
    }
    EXPECT_FALSE(small.raw());
    EXPECT_FALSE(small.attached());
}

// SIGTSTP: the terminal's own modes and the cursor back, stopped; continued: raw again and
// the whole screen drawn again. Keys typed then are read as usual.
TEST_F(TerminalTest, StopGivesTheTerminalBackAndContinueRedraws) {
    screen.Locate(3, 3);
    screen.Print("screen text");
    system.Signal(0.2, SIGTSTP);
    system.Input(0.5, "z");
    auto terminal = Open();
    const std::size_t started = system.output().size();
    const Typed typed = ReadAll(*terminal);
    EXPECT_EQ(typed.keys, "C122");
    // Raw again on returning from the stop, and again for the SIGCONT that continued it.
    EXPECT_EQ(system.calls(), (std::vector<std::string>{"attach", "raw", "write", "saved", "stop",
                                                        "raw", "raw", "write"}));
    const std::string after = system.OutputFrom(started);
    const auto shown = after.find("\x1b[?25h");
    const auto redraw = after.find("\x1b[2J");
    ASSERT_NE(shown, std::string::npos);
    ASSERT_NE(redraw, std::string::npos);
    EXPECT_LT(shown, redraw);
    EXPECT_NE(after.find("screen text", redraw), std::string::npos);
}

// Ctrl+Z, which the raw terminal sends as a byte, stops the whole job as the stop above stops
// the program: the terminal given back first, and the screen drawn again on continuing. It is
// no key: those typed before and after it are read in their order.
TEST_F(TerminalTest, CtrlZStopsTheJobAndIsNoKey) {
    screen.Locate(3, 3);
    screen.Print("screen text");
    system.Input(0.2, "ab\x1a");
    system.Input(0.5, "c");
    auto terminal = Open();
    const std::size_t started = system.output().size();
    const Typed typed = ReadAll(*terminal);
    EXPECT_EQ(typed.keys, "C97 C98 C99");
    // Raw again on returning from the stop, and again for the SIGCONT that continued it.
    EXPECT_EQ(system.calls(), (std::vector<std::string>{"attach", "raw", "write", "saved",
                                                        "stop job", "raw", "raw", "write"}));
    const std::string after = system.OutputFrom(started);
    const auto shown = after.find("\x1b[?25h");
    const auto redraw = after.find("\x1b[2J");
    ASSERT_NE(shown, std::string::npos);
    ASSERT_NE(redraw, std::string::npos);
    EXPECT_LT(shown, redraw);
    EXPECT_NE(after.find("screen text", redraw), std::string::npos);
}

// Ctrl+Z while the terminal is too small stops the job there and then, not once the terminal
// has been enlarged; on continuing the notice is shown again, and the keys typed beside it
// still wait for the screen.
TEST_F(TerminalTest, CtrlZAtTheEnlargeNoticeStopsTheJobAtOnce) {
    screen.Locate(3, 3);
    screen.Print("screen text");
    system.Resize(0.2, 20, 60);
    system.Input(0.5, "a\x1a");
    system.Resize(1.0, 25, 80);
    system.Input(1.2, "b");
    auto terminal = Open();
    const std::size_t started = system.output().size();
    const Typed typed = ReadAll(*terminal);
    EXPECT_EQ(typed.keys, "C97 C98");
    const std::vector<std::string>& calls = system.calls();
    const auto stop = std::find(calls.begin(), calls.end(), "stop job");
    ASSERT_NE(stop, calls.end());
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "stop job"), 1);
    // The terminal's own modes back before the stop, raw again after it.
    ASSERT_NE(stop, calls.begin());
    EXPECT_EQ(*(stop - 1), "saved");
    const std::string after = system.OutputFrom(started);
    const auto notice = after.find("Please enlarge the terminal");
    ASSERT_NE(notice, std::string::npos) << after;
    const auto again = after.find("Please enlarge the terminal", notice + 1);
    ASSERT_NE(again, std::string::npos) << after;
    EXPECT_NE(after.find("screen text", again), std::string::npos);
}

TEST_F(TerminalTest, ContinueAloneSetsRawAgainAndRedraws) {
    system.Signal(0.2, SIGCONT);
    auto terminal = Open();
    const std::size_t started = system.output().size();
    ReadAll(*terminal);
    EXPECT_EQ(system.calls(), (std::vector<std::string>{"attach", "raw", "write", "raw", "write"}));
    EXPECT_NE(system.OutputFrom(started).find("\x1b[2J"), std::string::npos);
}

TEST_F(TerminalTest, HangUpEndsTheRunAsSighup) {
    system.Input(0.1, "a");
    system.HangUp(0.2);
    auto terminal = Open();
    const Typed typed = ReadAll(*terminal);
    EXPECT_EQ(typed.keys, "C97");
    EXPECT_EQ(typed.ended_by, SIGHUP);
}

TEST_F(TerminalTest, TerminationSignalEndsTheReading) {
    system.Signal(0.4, SIGINT);
    system.Input(0.6, "a");
    auto terminal = Open();
    const Typed typed = ReadAll(*terminal);
    EXPECT_EQ(typed.keys, "");
    EXPECT_EQ(typed.ended_by, SIGINT);
    EXPECT_NEAR(system.Elapsed(), 0.4, 1e-9);
}

// Nobody reads the terminal: the program waits in its write, but a termination signal ends it
// at once; the last screen gets a short while only, the modes are put back in any case.
TEST_F(TerminalTest, TerminationSignalEndsAWriteThatDoesNotDrain) {
    system.StallOutput(0.0);
    system.Signal(2.0, SIGTERM);
    std::string error;
    try {
        Terminal::Start(screen, system, clock, ColourTraits(), true, error);
        ADD_FAILURE() << "no termination";
    } catch (const console::TerminationRequested& request) {
        EXPECT_EQ(request.signal, SIGTERM);
    }
    EXPECT_LT(system.Elapsed() - 2.0, 0.1);
    EXPECT_FALSE(system.raw());
    EXPECT_FALSE(system.attached());
    EXPECT_EQ(system.calls(), (std::vector<std::string>{"attach", "raw", "saved", "detach"}));
}

TEST_F(TerminalTest, ScreenWrittenWhileTheProgramRunsAndTheTerminalStalls) {
    system.Input(0.1, "a");
    system.StallOutput(0.2);
    system.Signal(0.5, SIGWINCH);  // waits its turn
    system.Signal(1.0, SIGTERM);
    auto terminal = Open();
    EXPECT_EQ(terminal->keyboard().ReadKey(), console::KeyRead::Char('a'));
    screen.Locate(10, 10);
    screen.Print("changed");
    try {
        terminal->keyboard().ReadKey();  // presents the change first: the write waits
        ADD_FAILURE() << "no termination";
    } catch (const console::TerminationRequested& request) {
        EXPECT_EQ(request.signal, SIGTERM);
    }
    EXPECT_NEAR(system.Elapsed(), 1.0, 1e-9);
    terminal->Close();
    EXPECT_LT(system.Elapsed() - 1.0, 0.1);
    EXPECT_FALSE(system.raw());
    EXPECT_EQ(system.calls().back(), "detach");
}

// A stall that drains: the write goes on where it stood, and the resize that came meanwhile
// is dealt with after it.
TEST_F(TerminalTest, AStallThatDrainsLosesNothing) {
    system.Input(0.1, "a");
    system.StallOutput(0.2, 3.0);
    system.Signal(0.5, SIGWINCH);
    system.Input(4.0, "b");
    auto terminal = Open();
    EXPECT_EQ(terminal->keyboard().ReadKey(), console::KeyRead::Char('a'));
    screen.Locate(10, 10);
    screen.Print("changed");
    const std::size_t before = system.output().size();
    const Typed typed = ReadAll(*terminal);
    EXPECT_EQ(typed.keys, "C98");
    const std::string after = system.OutputFrom(before);
    const auto changed = after.find("changed");
    ASSERT_NE(changed, std::string::npos);
    EXPECT_NE(after.find("\x1b[2J", changed), std::string::npos) << "the resize's redraw";
}

// The program ended normally but the terminal takes nothing: Close waits for it until a
// termination signal, then briefly, and then the program ends by that signal.
TEST_F(TerminalTest, CloseOnAStalledTerminalEndsByTheSignalThatCame) {
    auto terminal = Open();
    system.StallOutput(0.1);
    system.Signal(5.0, SIGHUP);
    screen.Locate(1, 1);
    screen.Print("last screen");
    clock.Advance(0.2);
    terminal->Close();
    EXPECT_LT(system.Elapsed() - 5.0, 0.1);
    EXPECT_FALSE(system.raw());
    EXPECT_EQ(system.calls(), (std::vector<std::string>{"attach", "raw", "write", "saved", "detach",
                                                        "end " + std::to_string(SIGHUP)}));
}

TEST_F(TerminalTest, BellWaitsForTheToneBeforeAndRings) {
    auto terminal = Open();
    const std::size_t started = system.output().size();
    console::PromptBeep(terminal->speaker());
    console::PromptBeep(terminal->speaker());
    const std::string rung = system.OutputFrom(started);
    EXPECT_EQ(std::count(rung.begin(), rung.end(), '\x07'), 2);
    EXPECT_NEAR(system.Elapsed(), 4 * console::kSecondsPerTick, 1e-9);  // the second waited
}

}  // namespace
}  // namespace platform
