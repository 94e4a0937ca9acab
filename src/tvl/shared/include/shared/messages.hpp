// Where every tvl command writes: its results on standard output, its messages on standard
// error, each message a line after the command's name so that a script running several
// commands shows which one said what. A message quotes names and cells from outside as they
// are; it is made safe for the terminal (ShownText) only as it is written, so that the same
// text stays data in a report.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/write_all.hpp"
#include "shared/shown_text.hpp"

namespace tvl {

inline constexpr int kStdout = 1;
inline constexpr int kStderr = 2;

// "1 label", "3 labels".
inline std::string Counted(std::size_t count, const std::string& what) {
    return std::to_string(count) + " " + what + (count == 1 ? "" : "s");
}

// "COMMAND: TEXT" as a line on standard error, the text as ShownText shows it: one line,
// whatever names it quotes.
inline void WriteMessage(std::string_view command, std::string_view text) {
    platform::WriteAll(kStderr, std::string(command) + ": " + ShownText(text) + "\n");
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
