// What reading one key gives: nothing, one code for a character key, or the two codes 0 and a
// scan code for an extended key (function and cursor keys, Alt with a letter or a digit).
#pragma once

#include <cstdint>

namespace console {

struct KeyRead {
    int count = 0;          // 0: no key waiting; 1: a character key; 2: an extended key
    std::uint8_t code = 0;  // the character code (count 1), or 0 (count 2)
    std::uint8_t scan = 0;  // the scan code of an extended key

    static KeyRead None() { return {}; }
    static KeyRead Char(std::uint8_t c) { return {1, c, 0}; }
    static KeyRead Extended(std::uint8_t s) { return {2, 0, s}; }
    // A key was pressed that gives no code: a typed character the PC character set does not
    // have. It is a key, but one with no use; the code 0 never stands alone otherwise.
    static KeyRead NoUse() { return {1, 0, 0}; }
    bool IsExtended() const { return count == 2; }
    bool IsNoUse() const { return count == 1 && code == 0; }

    friend bool operator==(const KeyRead&, const KeyRead&) = default;
};

namespace key {
inline constexpr std::uint8_t kBreak = 3;
inline constexpr std::uint8_t kBackspace = 8;
inline constexpr std::uint8_t kTab = 9;
inline constexpr std::uint8_t kEnter = 13;
inline constexpr std::uint8_t kSuspend = 26;  // Ctrl+Z
inline constexpr std::uint8_t kEsc = 27;
}  // namespace key

namespace scan {
inline constexpr std::uint8_t kCtrlAt = 3;  // Ctrl+@ (Ctrl+2, Ctrl+Space): the codes 0, 3
inline constexpr std::uint8_t kShiftTab = 15;
inline constexpr std::uint8_t kF1 = 59;  // F1-F10 are 59-68
inline constexpr std::uint8_t kF10 = 68;
inline constexpr std::uint8_t kHome = 71;
inline constexpr std::uint8_t kUp = 72;
inline constexpr std::uint8_t kPgUp = 73;
inline constexpr std::uint8_t kLeft = 75;
inline constexpr std::uint8_t kRight = 77;
inline constexpr std::uint8_t kEnd = 79;
inline constexpr std::uint8_t kDown = 80;
inline constexpr std::uint8_t kPgDn = 81;
inline constexpr std::uint8_t kIns = 82;
inline constexpr std::uint8_t kDel = 83;
inline constexpr std::uint8_t kF11 = 133;
inline constexpr std::uint8_t kF12 = 134;
}  // namespace scan

}  // namespace console
