#include "console/key_decoder.hpp"

#include <optional>

#include "dos/cp437.hpp"

namespace console {

namespace {

using Result = KeyDecoder::Result;
using Kind = Result::Kind;

constexpr char kEscByte = '\x1b';

// No key's sequence has more parameter bytes than this. A longer one (a hostile paste) is no
// key: it is dropped as it comes instead of being scanned again each time more of it arrives.
constexpr std::size_t kLongestParameters = 64;

Result Key(std::size_t consumed, KeyRead key) { return {Kind::kKey, consumed, key}; }
Result Ignored(std::size_t consumed) { return {Kind::kIgnored, consumed, {}}; }
Result NeedMore() { return {Kind::kNeedMore, 0, {}}; }

// The keys of the `CSI n ~` form.
std::optional<std::uint8_t> TildeKey(int n) {
    switch (n) {
        case 1:
        case 7: return scan::kHome;
        case 2: return scan::kIns;
        case 3: return scan::kDel;
        case 4:
        case 8: return scan::kEnd;
        case 5: return scan::kPgUp;
        case 6: return scan::kPgDn;
        case 11:
        case 12:
        case 13:
        case 14:
        case 15: return static_cast<std::uint8_t>(scan::kF1 + (n - 11));
        case 17:
        case 18:
        case 19:
        case 20:
        case 21: return static_cast<std::uint8_t>(scan::kF1 + 5 + (n - 17));
        case 23: return scan::kF11;
        case 24: return scan::kF12;
        default: return std::nullopt;
    }
}

// The keys named by the final byte of a CSI or SS3 sequence.
std::optional<std::uint8_t> FinalKey(char final_byte) {
    switch (final_byte) {
        case 'A': return scan::kUp;
        case 'B': return scan::kDown;
        case 'C': return scan::kRight;
        case 'D': return scan::kLeft;
        case 'H': return scan::kHome;
        case 'F': return scan::kEnd;
        case 'Z': return scan::kShiftTab;
        case 'P': return scan::kF1;
        case 'Q': return static_cast<std::uint8_t>(scan::kF1 + 1);
        case 'R': return static_cast<std::uint8_t>(scan::kF1 + 2);
        case 'S': return static_cast<std::uint8_t>(scan::kF1 + 3);
        default: return std::nullopt;
    }
}

// The PC's scan code for Alt with a letter (either case), a digit, '-' or '='; the PC keyboard
// gives no code for Alt with anything else.
std::optional<std::uint8_t> AltScan(char c) {
    // The letter keys' scan codes, A to Z.
    static constexpr std::uint8_t kLetters[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23,
                                                  36, 37, 38, 50, 49, 24, 25, 16, 19,
                                                  31, 20, 22, 47, 17, 45, 21, 44};
    if (c >= 'a' && c <= 'z') return kLetters[c - 'a'];
    if (c >= 'A' && c <= 'Z') return kLetters[c - 'A'];
    if (c >= '1' && c <= '9') return static_cast<std::uint8_t>(120 + (c - '1'));
    if (c == '0') return 129;
    if (c == '-') return 130;
    if (c == '=') return 131;
    return std::nullopt;
}

}  // namespace

void KeyDecoder::AddSequence(std::string bytes, KeyRead key) {
    if (bytes.size() < 2 || bytes[0] != kEscByte) return;  // only escape sequences are learned
    for (const auto& entry : table_)
        if (entry.first == bytes) return;
    table_.emplace_back(std::move(bytes), key);
}

Result KeyDecoder::Decode(std::string_view pending, bool final) {
    if (pending.empty()) return NeedMore();
    if (skip_.active) return SkipRest(pending, final);
    const auto byte = static_cast<unsigned char>(pending[0]);
    const bool after_cr = after_cr_;
    after_cr_ = false;
    const bool terminal = source_ == KeySource::kTerminal;

    if (byte == '\r') {
        after_cr_ = true;
        return Key(1, KeyRead::Char(key::kEnter));
    }
    if (byte == '\n') {
        // Typed, LF is Ctrl+J, a control character like the others; scripts end lines with it.
        if (terminal) return Key(1, KeyRead::Char(static_cast<std::uint8_t>(byte)));
        return after_cr ? Ignored(1) : Key(1, KeyRead::Char(key::kEnter));
    }
    if (byte == 0x7F || byte == 0x08) return Key(1, KeyRead::Char(key::kBackspace));
    if (byte == 0x1B) {
        // The longest sequence of the terminal's own that the bytes begin with wins; only
        // when none is complete does one that the bytes could still become make us wait.
        const std::pair<std::string, KeyRead>* match = nullptr;
        bool longer = false;
        for (const auto& entry : table_) {
            if (pending.starts_with(entry.first)) {
                if (match == nullptr || entry.first.size() > match->first.size()) match = &entry;
            } else if (std::string_view(entry.first).starts_with(pending)) {
                longer = true;
            }
        }
        if (match != nullptr) return Key(match->first.size(), match->second);
        if (longer && !final) return NeedMore();
        return DecodeEscape(pending, final);
    }
    if (byte == 0x00) return terminal ? Key(1, KeyRead::Extended(scan::kCtrlAt)) : Ignored(1);
    // The raw terminal sends the suspend key as its byte; it never becomes a key of the program.
    if (byte == key::kSuspend && terminal) return {Kind::kSuspend, 1, {}};
    if (byte < 0x80) return Key(1, KeyRead::Char(byte));
    return DecodeUtf8(pending, final);
}

Result KeyDecoder::NoCode(std::size_t consumed) const {
    return source_ == KeySource::kTerminal ? Key(consumed, KeyRead::NoUse()) : Ignored(consumed);
}

Result KeyDecoder::SkipRest(std::string_view pending, bool final) {
    std::size_t i = 0;
    while (i < pending.size() && pending[i] >= skip_.first && pending[i] <= skip_.last) ++i;
    if (i == pending.size()) return Ignored(i);
    skip_.active = false;
    if (pending[i] >= 0x40 && pending[i] <= 0x7E) ++i;  // the sequence's final byte
    return i > 0 ? Ignored(i) : Decode(pending, final);
}

Result KeyDecoder::DecodeEscape(std::string_view pending, bool final) {
    if (pending.size() == 1) return final ? Key(1, KeyRead::Char(key::kEsc)) : NeedMore();
    const bool terminal = source_ == KeySource::kTerminal;
    const char introducer = pending[1];
    if (introducer != '[' && introducer != 'O') {
        // A terminal sends Alt and a key as ESC and the key at once: the PC's Alt key.
        if (terminal) {
            if (auto scan = AltScan(introducer)) return Key(2, KeyRead::Extended(*scan));
        }
        // An ESC that begins no sequence is the Esc key; what follows is a key of its own.
        return Key(1, KeyRead::Char(key::kEsc));
    }

    if (introducer == 'O') {  // SS3: ESC O, optional modifier digits, one final byte
        std::size_t i = 2;
        while (i < pending.size() && pending[i] >= '0' && pending[i] <= '9') ++i;
        if (i >= pending.size()) {
            // Nothing followed ESC O in time: it was Alt+O (Alt+Shift+O) from a terminal.
            if (final && terminal && i == 2) return Key(2, KeyRead::Extended(*AltScan('O')));
            if (final) return Ignored(pending.size());
            if (i - 2 > kLongestParameters) {
                skip_ = {true, '0', '9'};
                return Ignored(i);
            }
            return NeedMore();
        }
        const char final_byte = pending[i];
        // A byte that cannot end the sequence is not part of it: it stays to be read.
        if (final_byte < 0x40 || final_byte > 0x7E) return Ignored(i);
        if (i - 2 > kLongestParameters) return Ignored(i + 1);
        if (final_byte == 'M') return Key(i + 1, KeyRead::Char(key::kEnter));  // keypad Enter
        if (auto scan = FinalKey(final_byte)) return Key(i + 1, KeyRead::Extended(*scan));
        return Ignored(i + 1);
    }

    // The Linux console's F1-F5: ESC [ [ A to E.
    if (pending.size() >= 3 && pending[2] == '[') {
        if (pending.size() == 3) return final ? Ignored(3) : NeedMore();
        const char letter = pending[3];
        if (letter >= 'A' && letter <= 'E')
            return Key(4, KeyRead::Extended(static_cast<std::uint8_t>(scan::kF1 + (letter - 'A'))));
        if (letter < 0x40 || letter > 0x7E) return Ignored(3);
        return Ignored(4);
    }

    // CSI: parameter bytes 0x30-0x3F, intermediate bytes 0x20-0x2F, one final byte 0x40-0x7E.
    std::size_t i = 2;
    int first_param = -1;
    int value = 0;
    bool in_first = true;
    while (i < pending.size()) {
        const auto c = static_cast<unsigned char>(pending[i]);
        if (c >= 0x30 && c <= 0x3F) {
            if (in_first && c >= '0' && c <= '9') {
                value = value < 1000 ? value * 10 + (c - '0') : value;
                first_param = value;
            } else {
                in_first = false;
            }
            ++i;
        } else if (c >= 0x20 && c <= 0x2F) {
            in_first = false;
            ++i;
        } else {
            break;
        }
    }
    if (i >= pending.size()) {
        if (final) return Ignored(pending.size());
        if (i - 2 > kLongestParameters) {
            skip_ = {true, '\x20', '\x3f'};
            return Ignored(i);
        }
        return NeedMore();
    }
    const auto final_byte = static_cast<unsigned char>(pending[i]);
    const std::size_t length = i + 1;
    if (final_byte < 0x40 || final_byte > 0x7E) {
        // Not a well-formed sequence: drop what was read of it and leave the odd byte for later.
        return Ignored(i);
    }
    if (i - 2 > kLongestParameters) return Ignored(length);
    if (final_byte == '~') {
        if (auto scan = TildeKey(first_param)) return Key(length, KeyRead::Extended(*scan));
        return Ignored(length);
    }
    if (auto scan = FinalKey(static_cast<char>(final_byte))) {
        return Key(length, KeyRead::Extended(*scan));
    }
    return Ignored(length);
}

Result KeyDecoder::DecodeUtf8(std::string_view pending, bool final) const {
    const dos::Utf8Step step = dos::DecodeUtf8Step(pending);
    if (step.kind == dos::Utf8Step::Kind::kIncomplete)
        return final ? NoCode(pending.size()) : NeedMore();
    if (step.kind == dos::Utf8Step::Kind::kCode) {
        // Only the PC characters above ASCII come as UTF-8; ASCII is a byte of its own.
        if (auto ch = dos::UnicodeToCp437(step.code); ch && *ch >= 0x80)
            return Key(step.length, KeyRead::Char(*ch));
    }
    return NoCode(step.length);
}

}  // namespace console
