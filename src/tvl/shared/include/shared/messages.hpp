// Where every tvl command writes: its results on standard output, its messages on standard
// error, each message a line after the command's name so that a script running several
// commands shows which one said what.
#pragma once

#include <string>
#include <string_view>

#include "platform/write_all.hpp"

namespace tvl {

inline constexpr int kStdout = 1;
inline constexpr int kStderr = 2;

// "COMMAND: TEXT" as a line on standard error.
inline void WriteMessage(std::string_view command, const std::string& text) {
    platform::WriteAll(kStderr, std::string(command) + ": " + text + "\n");
}

}  // namespace tvl
