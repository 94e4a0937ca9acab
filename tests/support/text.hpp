// The strings tests build again and again: runs of blanks, zero bytes or one piece, the bytes
// of a DOS text file, the first word of a line, and test names made from descriptions.
#pragma once

#include <cctype>
#include <cstddef>
#include <string>
#include <string_view>

namespace tavello::testing {

inline std::string Blanks(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

// Zero bytes, as the filler of a record.
inline std::string Zeros(std::size_t n) { return std::string(n, '\0'); }

inline std::string Repeat(char c, std::size_t n) { return std::string(n, c); }

// A piece of text (a UTF-8 glyph, say) `n` times over.
inline std::string Repeat(std::string_view piece, int n) {
    std::string text;
    for (int i = 0; i < n; ++i) text += piece;
    return text;
}

// Any text as a DOS work file holds it: the text, the end-of-file byte 0x1A, zero bytes to a
// whole number of 128-byte records. Made by hand, not by the record code the tests check.
inline std::string DosFile(std::string_view text) {
    std::string bytes(text);
    bytes += '\x1A';
    bytes.resize((bytes.size() + 127) / 128 * 128, '\0');
    return bytes;
}

// The text up to its first blank: a checksum of a tool's line, say.
inline std::string FirstWord(std::string_view text) {
    return std::string(text.substr(0, text.find(' ')));
}

// A description made into a test name: letters and digits, the rest as underscores.
inline std::string TestName(std::string_view what) {
    std::string name;
    for (const char c : what) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

}  // namespace tavello::testing
