// Keys from a pipe, and the screen as text for standard output.
#pragma once

#include <string>

#include "console/keyboard.hpp"
#include "console/screen.hpp"

namespace platform {

// Reads the bytes of a file descriptor; throws TerminationRequested when a termination
// signal arrives while it waits.
class FdByteSource : public console::ByteSource {
  public:
    explicit FdByteSource(int fd);
    ~FdByteSource() override;
    bool Read(std::string& buffer) override;

  private:
    int fd_;
};

// The screen as 25 lines of UTF-8 text, each ended by a line feed, trailing blanks removed.
std::string ScreenText(const console::Screen& screen);

}  // namespace platform
