// Writing all of a text to a descriptor, the one way the programs write their output.
#pragma once

#include <string_view>

namespace platform {

// Writes every byte, going on after an interrupted call and waiting while a non-blocking
// descriptor is full. False when the descriptor refused the bytes (closed, full disk, gone).
bool WriteAll(int fd, std::string_view bytes);

// Whether the descriptor is a terminal.
bool IsTerminal(int fd);

}  // namespace platform
