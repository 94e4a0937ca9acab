// A keyboard for tests, fed by a script of byte chunks.
#pragma once

#include <string>
#include <vector>

#include "console/keyboard.hpp"
#include "console/screen.hpp"

namespace tavello {

// A key as the tests write it: C<code> for a character key, E<scan> for an extended key, N for
// a key that gives no code.
inline std::string KeyName(const console::KeyRead& key) {
    if (key.IsNoUse()) return "N";
    return (key.IsExtended() ? "E" : "C") + std::to_string(key.IsExtended() ? key.scan : key.code);
}

// Keys for tests: the script is a list of chunks of bytes; when the program first asks for a
// key of a chunk, the screen is recorded, so a test can look at each screen the user saw.
class ScriptKeyboard : public console::Keyboard {
  public:
    ScriptKeyboard(const console::Screen& screen, std::vector<std::string> chunks);
    console::KeyRead ReadKey() override;

    // The screen as it stood when the program began to read chunk i.
    const std::vector<console::Screen>& screens() const { return screens_; }
    // How many key reads returned a key.
    int keys_read() const { return keys_read_; }

  private:
    class ChunkSource : public console::ByteSource {
      public:
        explicit ChunkSource(ScriptKeyboard& owner) : owner_(owner) {}
        bool Read(std::string& buffer) override;
        bool AtPause() const override { return true; }

      private:
        ScriptKeyboard& owner_;
    };

    const console::Screen& screen_;
    std::vector<std::string> chunks_;
    std::size_t next_chunk_ = 0;
    std::vector<console::Screen> screens_;
    ChunkSource source_{*this};
    console::ByteKeyboard keys_{source_};
    int keys_read_ = 0;
};

}  // namespace tavello
