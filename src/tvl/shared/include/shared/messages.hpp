// Where every tvl command writes: its results on standard output, its messages on standard
// error, each message a line after the command's name so that a script running several
// commands shows which one said what.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/write_all.hpp"

namespace tvl {

inline constexpr int kStdout = 1;
inline constexpr int kStderr = 2;

// "1 label", "3 labels".
inline std::string Counted(std::size_t count, const std::string& what) {
    return std::to_string(count) + " " + what + (count == 1 ? "" : "s");
}

// "COMMAND: TEXT" as a line on standard error.
inline void WriteMessage(std::string_view command, const std::string& text) {
    platform::WriteAll(kStderr, std::string(command) + ": " + text + "\n");
}

// What a command reports on success, on standard output. False, with "COMMAND: cannot write
// to standard output: REASON" on standard error, when it cannot be written (a full disk, a
// closed descriptor): the command has then failed, and ends with status 1.
inline bool WriteResult(std::string_view command, std::string_view text) {
    if (platform::WriteAll(kStdout, text)) return true;
    WriteMessage(command, std::string("cannot write to standard output: ") + std::strerror(errno));
    return false;
}

}  // namespace tvl
