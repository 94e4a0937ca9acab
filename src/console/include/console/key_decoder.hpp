// Turns the bytes a terminal sends, or the bytes of piped keys, into the key codes of the PC
// keyboard. The same decoder serves the real terminal, the pipe and the scripted keyboard.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/keys.hpp"

namespace console {

// Where the bytes come from. A terminal sends what a user typed, so a few bytes mean what the
// PC keyboard would have given for the same keys; piped keys keep the forms scripts rely on.
enum class KeySource {
    kPiped,     // LF is Enter, NUL and characters the PC has no code for are dropped
    kTerminal,  // LF is Ctrl+J, NUL is Ctrl+@ (0, 3), ESC with a letter or digit is an Alt
                // key, a character the PC has no code for is a key with no use, and Ctrl+Z
                // stops the job as it does in every program of a Unix terminal
};

class KeyDecoder {
  public:
    explicit KeyDecoder(KeySource source = KeySource::kPiped) : source_(source) {}

    struct Result {
        enum class Kind {
            kKey,       // `key` was decoded from the first `consumed` bytes
            kIgnored,   // the first `consumed` bytes form nothing the program knows; drop them
            kNeedMore,  // the bytes so far begin a longer sequence; wait for more
            kSuspend,   // the terminal's Ctrl+Z: no key, the job is to stop (`consumed` 1)
        };
        Kind kind = Kind::kNeedMore;
        std::size_t consumed = 0;
        KeyRead key;
    };

    // A sequence the terminal in use sends for a key (from its terminfo entry). Such sequences
    // are tried before the built-in forms.
    void AddSequence(std::string bytes, KeyRead key);

    // Decodes the start of `pending`. `final` says that no further byte will follow soon (the
    // Esc timeout ran out, or the input ended): a sequence still incomplete is then settled.
    // After kNeedMore the caller passes the same bytes again with more appended.
    Result Decode(std::string_view pending, bool final);

  private:
    // What is still to be dropped of a sequence too long to be any key's: its parameter
    // bytes (`first` to `last`), then one final byte.
    struct Skip {
        bool active = false;
        char first = 0;
        char last = 0;
    };

    Result DecodeEscape(std::string_view pending, bool final);
    Result DecodeUtf8(std::string_view pending, bool final) const;
    Result SkipRest(std::string_view pending, bool final);
    Result NoCode(std::size_t consumed) const;

    KeySource source_;
    std::vector<std::pair<std::string, KeyRead>> table_;
    bool after_cr_ = false;  // an LF straight after a CR belongs to the same Enter
    Skip skip_;
};

}  // namespace console
