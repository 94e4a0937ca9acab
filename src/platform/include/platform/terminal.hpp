// The real terminal behind the PC screen: raw keys in, the 80x25 screen mirrored out.
#pragma once

#include <memory>
#include <string>

#include "console/keyboard.hpp"
#include "console/screen.hpp"
#include "console/speaker.hpp"
#include "platform/terminal_system.hpp"
#include "platform/terminfo.hpp"

namespace platform {

// The rest of an escape sequence, or the key after the ESC of an Alt key, follows its ESC
// within a few milliseconds; an ESC with nothing after it for this long is the Esc key.
inline constexpr double kEscWaitSeconds = 0.025;

class Terminal {
  public:
    // Takes over the terminal on `in_fd`/`out_fd`: raw mode (pending input kept), signal
    // handling, terminfo. Returns nullptr and sets `error` when that is not possible (not a
    // terminal, or a terminal type that cannot place the cursor). A termination signal while
    // it waits for a larger terminal ends the program.
    static std::unique_ptr<Terminal> Open(const console::Screen& screen, int in_fd, int out_fd,
                                          std::string& error);
    // The same over a given system and clock (in tests, fakes), for a terminal with `traits`;
    // a termination signal while it waits for a larger terminal throws TerminationRequested,
    // the terminal put back.
    static std::unique_ptr<Terminal> Start(const console::Screen& screen, TerminalSystem& system,
                                           console::Clock& clock, const TerminalTraits& traits,
                                           bool utf8, std::string& error);
    virtual ~Terminal() = default;

    // A terminal of 8 or more colours stands for a colour display.
    virtual bool ColorDisplay() const = 0;
    // Presents the screen before it waits; throws TerminationRequested on SIGTERM, SIGHUP,
    // SIGINT or SIGQUIT, also while the terminal takes no output.
    virtual console::Keyboard& keyboard() = 0;
    // The bell, with the PC speaker's timing.
    virtual console::Speaker& speaker() = 0;
    // Sends what changed on the screen since the last time.
    virtual void Present() = 0;
    // Leaves the last screen showing: attributes reset, cursor shown where the PC cursor
    // stands, the terminal's modes as they were before Open. A terminal that takes no output
    // is waited for until a termination signal comes, then only briefly; the program then
    // ends by that signal.
    virtual void Close() = 0;
};

}  // namespace platform
