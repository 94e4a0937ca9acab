// A small program on the real terminal layer for the end-to-end tests: it shows a framed
// screen in colour with an input bar, lists every key it reads by its codes (C<code> for a
// character key, E<scan> for an extended key) and ends on Q with the cursor at row 16,
// column 1, as the program leaves it after a normal run. B sounds the prompt beep; K aborts
// (SIGABRT), to show that a crash leaves the terminal usable.
//
//   term_demo [--pidfile FILE] [--job] [--exec PROGRAM [ARGUMENTS...]]
//
// --job runs the screen in a process group of its own in the foreground of the terminal, as a
// job-control shell runs a job, so that SIGTSTP can stop it: the kernel discards SIGTSTP for a
// process group whose members' parents are all inside it or outside the session, as under a
// plain `sh -c` in a tmux pane. --exec runs PROGRAM instead of the demo screen (as that job,
// with --job), for tests of other programs; the pid file then names PROGRAM's process.
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "console/speaker.hpp"
#include "platform/signals.hpp"
#include "platform/terminal.hpp"

namespace {

constexpr int kFieldRow = 5;
constexpr int kFieldColumn = 20;
constexpr int kFieldWidth = 17;

void DrawScreen(console::Screen& screen) {
    // The bottom right cell first: writing it scrolls rows 1-24 of the PC screen, still blank
    // then. On the terminal it must scroll nothing.
    screen.SetColors(12, 0);
    screen.Locate(25, 80);
    screen.PutChar('*');
    screen.SetColors(14, 1);
    screen.Locate(1, 1);
    screen.Print("\xc9" + std::string(78, '\xcd') + "\xbb");
    std::string title = " TAVELLO terminal check";
    title.resize(78, ' ');
    screen.Locate(2, 1);
    screen.Print("\xba" + title + "\xba");
    screen.Locate(3, 1);
    screen.Print("\xc8" + std::string(78, '\xcd') + "\xbc");
    screen.SetColors(7, 0);
    screen.Locate(kFieldRow, 2);
    screen.Print("Field:");
    screen.SetColors(0, 7);
    screen.Locate(kFieldRow, kFieldColumn);
    screen.Print(std::string(kFieldWidth, '\xfe'));
    screen.SetColors(10, 0);
    screen.Locate(7, 2);
    screen.Print("Keys:");
    screen.SetColors(7, 0);
    screen.Locate(8, 1);
}

std::string KeyName(const console::KeyRead& key) {
    return (key.IsExtended() ? "E" : "C") + std::to_string(key.IsExtended() ? key.scan : key.code);
}

// Hands the terminal's foreground to `group`; SIGTTOU is held off meanwhile, as the caller may
// be in the background.
void SetForeground(pid_t group) {
    sigset_t block;
    sigset_t old;
    sigemptyset(&block);
    sigaddset(&block, SIGTTOU);
    sigprocmask(SIG_BLOCK, &block, &old);
    tcsetpgrp(STDIN_FILENO, group);
    sigprocmask(SIG_SETMASK, &old, nullptr);
}

// Returns in the child, which then runs the screen; the parent waits for it and ends with
// its status as a shell reports it.
void RunAsJob() {
    const pid_t child = fork();
    if (child < 0) return;
    if (child == 0) {
        setpgid(0, 0);
        SetForeground(getpid());
        return;
    }
    setpgid(child, child);
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
    }
    SetForeground(getpgrp());
    _exit(WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status));
}

}  // namespace

int main(int argc, char** argv) {
    int options = argc;  // the arguments from --exec on are the program to run
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--exec") == 0) {
            options = i;
            break;
        }
    }
    for (int i = 1; i < options; ++i)
        if (std::strcmp(argv[i], "--job") == 0) RunAsJob();
    for (int i = 1; i + 1 < options; ++i) {
        if (std::strcmp(argv[i], "--pidfile") == 0) {
            if (FILE* file = std::fopen(argv[i + 1], "w")) {
                std::fprintf(file, "%d\n", static_cast<int>(getpid()));
                std::fclose(file);
            }
        }
    }
    if (options + 1 < argc) {
        execvp(argv[options + 1], argv + options + 1);
        std::fprintf(stderr, "term_demo: cannot run %s\n", argv[options + 1]);
        return 127;
    }

    console::Screen screen;
    std::string error;
    auto terminal = platform::Terminal::Open(screen, STDIN_FILENO, STDOUT_FILENO, error);
    if (!terminal) {
        std::fprintf(stderr, "term_demo: %s\n", error.c_str());
        return 1;
    }
    DrawScreen(screen);
    int key_row = 8;
    int key_col = 1;
    int typed = 0;
    try {
        for (;;) {
            const console::KeyRead key = terminal->keyboard().ReadKey();
            if (key.count == 0) continue;
            if (!key.IsExtended() && key.code == 'Q') break;
            if (!key.IsExtended() && key.code == 'B') console::PromptBeep(terminal->speaker());
            if (!key.IsExtended() && key.code == 'K') {
                const rlimit no_core = {0, 0};
                setrlimit(RLIMIT_CORE, &no_core);
                std::abort();
            }
            const std::string name = KeyName(key) + " ";
            if (key_col + static_cast<int>(name.size()) > 80) {
                key_col = 1;
                key_row = key_row < 14 ? key_row + 1 : 8;
            }
            screen.SetColors(15, 0);
            screen.Locate(key_row, key_col);
            screen.Print(name);
            key_col += static_cast<int>(name.size());
            if (!key.IsExtended() && key.code >= 0x20 && typed < kFieldWidth) {
                screen.SetColors(0, 7);
                screen.Locate(kFieldRow, kFieldColumn + typed++);
                screen.PutChar(key.code);
            }
        }
    } catch (const console::TerminationRequested& request) {
        terminal->Close();
        platform::RaiseWithDefaultAction(request.signal);
        return 128 + request.signal;
    }
    screen.SetColors(7, 0);
    screen.Locate(16, 1);
    screen.ShowCursor(true);
    terminal->Close();
    return 0;
}
