// Writing all of a text to a descriptor, the one write loop of the programs.
#pragma once

#include <cstddef>
#include <string_view>

namespace platform {

// The one system call of the write loop: what write(2) returns, errno set when it is -1. A test
// passes one of its own to make the loop meet interruptions, short writes and a full disk.
using WriteCall = long (*)(int fd, const char* bytes, std::size_t count);
long SystemWrite(int fd, const char* bytes, std::size_t count);

// What the loop does while a descriptor that does not block is full.
enum class WhenFull {
    kWait,    // waits until it takes bytes again
    kGiveUp,  // ends with EAGAIN: a report written as the program crashes never waits
};

// Writes every byte, going on after an interrupted call and after a short write. 0 once all
// are written, else the errno of the call that refused the rest (ENOSPC for a full disk, EPIPE
// for a reader gone, EIO for a call that wrote nothing and gave no reason). Safe to call from a
// signal handler.
int WriteAllOrErrno(int fd, std::string_view bytes, WhenFull when_full = WhenFull::kWait,
                    WriteCall call = SystemWrite);

// Whether every byte was written: the same loop, waiting while the descriptor is full.
bool WriteAll(int fd, std::string_view bytes);

// Whether the descriptor is a terminal.
bool IsTerminal(int fd);

}  // namespace platform
