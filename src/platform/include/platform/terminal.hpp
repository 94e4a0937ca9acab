// The real terminal behind the PC screen: raw keys in, the 80x25 screen mirrored out.
#pragma once

#include <memory>
#include <string>

#include "console/keyboard.hpp"
#include "console/screen.hpp"
#include "console/speaker.hpp"

namespace tavello {

class Terminal {
  public:
    // Takes over the terminal on `in_fd`/`out_fd`: raw mode (pending input kept), signal
    // handling, terminfo. Returns nullptr and sets `error` when that is not possible.
    static std::unique_ptr<Terminal> Open(const Screen& screen, int in_fd, int out_fd,
                                          std::string& error);
    virtual ~Terminal() = default;

    // A terminal of 8 or more colours stands for a colour display.
    virtual bool ColorDisplay() const = 0;
    // Presents the screen before it waits; throws TerminationRequested on SIGTERM, SIGHUP,
    // SIGINT or SIGQUIT.
    virtual Keyboard& keyboard() = 0;
    // The bell, with the PC speaker's timing.
    virtual Speaker& speaker() = 0;
    // Sends what changed on the screen since the last time, in one write.
    virtual void Present() = 0;
    // Leaves the last screen showing: attributes reset, cursor shown where the PC cursor
    // stands, the terminal's modes as they were before Open.
    virtual void Close() = 0;
};

}  // namespace tavello
