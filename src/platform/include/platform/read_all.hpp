// Reading a descriptor to its end, or into a span of bytes: the one read loop of the programs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace platform {

// The one system call of the read loop: up to `count` bytes into `into`, what read(2) returns,
// errno set when it is -1. `offset` is where the bytes lie in the file, for a call that reads
// at an offset; a call that reads on from the descriptor's position ignores it. A test passes
// one of its own to make the loop meet interruptions, short reads and failures.
using ReadCall = long (*)(int fd, char* into, std::size_t count, std::uint64_t offset);
long SystemRead(int fd, char* into, std::size_t count, std::uint64_t offset);    // read(2)
long SystemReadAt(int fd, char* into, std::size_t count, std::uint64_t offset);  // pread(2)

struct ReadOutcome {
    std::size_t bytes = 0;  // read into the span, those before a failure included
    int error = 0;          // 0 when the span is full or the end came first; else the errno
};

// Fills `out` with the bytes from `offset` on, going on after an interrupted call and after a
// short read, until it is full or the end of the file comes.
ReadOutcome ReadFull(int fd, std::span<char> out, std::uint64_t offset = 0,
                     ReadCall call = SystemRead);

// Appends every byte up to the end to `bytes`: 0, the errno of a failed read, or EFBIG once
// `bytes` holds more than `max_bytes`.
int ReadAll(int fd, std::size_t max_bytes, std::string& bytes, ReadCall call = SystemRead);

}  // namespace platform
