// Keyboard line entry with a prompt, for the questions answered by a whole line.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "console/console.hpp"

namespace console {

// Ctrl+C or Ctrl+Break was typed while a line was read; "*Break*" is already on the screen
// and the program is to end.
struct LineEntryBreak {};

inline constexpr std::size_t kLineEntryMaxLength = 255;

// Writes the prompt and "? ", reads one line ended by Enter and returns the answer: blanks
// around it removed, or the text between double quotes. A line with a comma outside quotes,
// or anything after a quoted answer, is refused with "?Redo from start" and asked again.
std::string LineEntry(Console& console, std::string_view prompt);

// The answer a typed line gives, or nothing when the line is refused.
std::optional<std::string> LineEntryAnswer(std::string_view line);

}  // namespace console
