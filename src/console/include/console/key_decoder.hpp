// Turns the bytes a terminal sends, or the bytes of piped keys, into the key codes of the PC
// keyboard. The same decoder serves the real terminal, the pipe and the scripted keyboard.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/keys.hpp"

namespace tavello {

class KeyDecoder {
  public:
    struct Result {
        enum class Kind {
            kKey,       // `key` was decoded from the first `consumed` bytes
            kIgnored,   // the first `consumed` bytes form nothing the program knows; drop them
            kNeedMore,  // the bytes so far begin a longer sequence; wait for more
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
    Result Decode(std::string_view pending, bool final);

  private:
    Result DecodeEscape(std::string_view pending, bool final) const;
    Result DecodeUtf8(std::string_view pending, bool final) const;

    std::vector<std::pair<std::string, KeyRead>> table_;
    bool after_cr_ = false;  // an LF straight after a CR belongs to the same Enter
};

}  // namespace tavello
