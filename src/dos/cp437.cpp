/*
 * Converts between code page 437 bytes, Unicode code points and UTF-8. Two tables give the glyphs
 * of the bytes outside printable ASCII, and the reverse lookup searches the same tables, so an
 * edit to one changes both directions. DecodeUtf8Step judges one sequence at a time; the
 * whole-string readers call it on what remains and drop the bytes they have dealt with.
 */
#include "dos/cp437.hpp"

#include <array>

namespace dos {

namespace {

constexpr std::array<char16_t, 32> kLow = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9,
    0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7,
    0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
};

// Entry n is the glyph of byte 0x80 + n, so the order is fixed: 0xE1 is entry 0x61, U+00DF.
constexpr std::array<char16_t, 128> kHigh = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

}  // namespace

char32_t Cp437ToUnicode(std::uint8_t ch) {
    if (ch < 0x20) return kLow[ch];
    if (ch < 0x7F) return ch;
    if (ch == 0x7F) return 0x2302;
    return kHigh[ch - 0x80];
}

std::optional<std::uint8_t> UnicodeToCp437(char32_t code) {
    if (code >= 0x20 && code < 0x7F) return static_cast<std::uint8_t>(code);
    for (int i = 0; i < 128; ++i)
        if (kHigh[i] == code) return static_cast<std::uint8_t>(0x80 + i);
    // Starts at 1 because entry 0 is a blank, already answered as 0x20. The table holds pictures,
    // so a control code such as U+000A matches nothing and ends with no value.
    for (int i = 1; i < 32; ++i)
        if (kLow[i] == code) return static_cast<std::uint8_t>(i);
    if (code == 0x2302) return 0x7F;
    // Look-alikes that keyboards send for the Greek letters of the set.
    if (code == 0x03B2) return 0xE1;  // beta as sharp s
    if (code == 0x03BC) return 0xE6;  // mu as micro sign
    if (code == 0x2126) return 0xEA;  // ohm sign as omega
    return std::nullopt;
}

char Cp437ToAscii(std::uint8_t ch) {
    if (ch >= 0x20 && ch < 0x7F) return static_cast<char>(ch);
    // These cases come before the ranges because 0xBA, 0xC4 and 0xCD lie inside 0xB4-0xDA and
    // would otherwise become '+'.
    switch (ch) {
        case 0xB3:
        case 0xBA: return '|';
        case 0xC4: return '-';
        case 0xCD: return '=';
        case 0xFE: return '#';
        case 0xFF:
        case 0x00: return ' ';
        default: break;
    }
    if (ch >= 0xB0 && ch <= 0xB2) return '#';
    if (ch >= 0xB4 && ch <= 0xDA) return '+';
    if (ch >= 0xDB && ch <= 0xDF) return '#';
    return '?';
}

void AppendUtf8(std::string& out, char32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        // The lead byte takes the bits above the low six: U+00E9 gives 0xC0 | 3 and 0x80 | 0x29,
        // the bytes C3 A9.
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

Utf8Step DecodeUtf8Step(std::string_view bytes) {
    const auto lead = static_cast<std::uint8_t>(bytes[0]);
    Utf8Step step;
    if (lead < 0x80) {
        step.kind = Utf8Step::Kind::kCode;
        step.code = lead;
        return step;
    }
    std::size_t length = 0;
    char32_t code = 0;
    char32_t least = 0;
    // 0xC0 and 0xC1 are left out because they could only begin an overlong form of a code below
    // 0x80; leads above 0xF4 would pass U+10FFFF. `least` is the smallest code that needs the
    // length.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, code = lead & 0x1Fu, least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, code = lead & 0x0Fu, least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, code = lead & 0x07u, least = 0x10000;
    } else {
        return step;  // a continuation byte, or a byte UTF-8 never uses
    }
    for (std::size_t i = 1; i < length; ++i) {
        if (i >= bytes.size()) {
            step.kind = Utf8Step::Kind::kIncomplete;
            return step;
        }
        const auto c = static_cast<std::uint8_t>(bytes[i]);
        if ((c & 0xC0) != 0x80) {
            // The byte that breaks the sequence is not counted, so the caller reads it afresh: E2
            // 41 is invalid for one byte, then comes 'A'.
            step.length = i;
            return step;
        }
        // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
        code = (code << 6) | (c & 0x3Fu);
    }
    step.length = length;
    // The length is already set, so E0 80 80, whose code 0 is under 0x800, is invalid for all
    // three bytes.
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return step;
    step.kind = Utf8Step::Kind::kCode;
    step.code = code;
    return step;
}

bool DecodeUtf8(std::string_view bytes, std::u32string& out) {
    out.clear();
    while (!bytes.empty()) {
        const Utf8Step step = DecodeUtf8Step(bytes);
        // An incomplete tail fails just as an invalid sequence does; `out` then keeps the
        // characters decoded before it.
        if (step.kind != Utf8Step::Kind::kCode) return false;
        out += step.code;
        bytes.remove_prefix(step.length);
    }
    return true;
}

bool IsUtf8(std::string_view bytes) {
    while (!bytes.empty()) {
        if (static_cast<std::uint8_t>(bytes.front()) < 0x80) {  // ASCII, most of any text
            bytes.remove_prefix(1);
            continue;
        }
        const Utf8Step step = DecodeUtf8Step(bytes);
        if (step.kind != Utf8Step::Kind::kCode) return false;
        bytes.remove_prefix(step.length);
    }
    return true;
}

std::string Cp437GlyphsToUtf8(std::string_view pc) {
    std::string out;
    out.reserve(pc.size() * 2);
    for (const char c : pc) AppendUtf8(out, Cp437ToUnicode(static_cast<std::uint8_t>(c)));
    return out;
}

std::string Cp437TextToUtf8(std::string_view pc) {
    std::string out;
    out.reserve(pc.size() + pc.size() / 4);
    for (const char c : pc) {
        const auto byte = static_cast<std::uint8_t>(c);
        // The test keeps 0x0A a line end, where Cp437ToUnicode would give the picture U+25D9.
        AppendUtf8(out, byte < 0x80 ? char32_t{byte} : Cp437ToUnicode(byte));
    }
    return out;
}

std::string Utf8ToCp437(std::string_view text, bool& lacking) {
    std::string out;
    lacking = false;
    while (!text.empty()) {
        const Utf8Step step = DecodeUtf8Step(text);
        if (step.kind != Utf8Step::Kind::kCode) {
            // Takes one byte, not `step.length`, so each byte after it is tried as a new start. A
            // lone 0x82 passes through unchanged and does not set `lacking`.
            out += text.front();
            text.remove_prefix(1);
            continue;
        }
        const auto pc = UnicodeToCp437(step.code);
        out += pc ? static_cast<char>(*pc) : '_';
        lacking = lacking || !pc;
        text.remove_prefix(step.length);
    }
    return out;
}

}  // namespace dos
