// Reading one key: nothing, one code, or 0 and a scan code. The real terminal has its own
// keyboard (terminal.hpp); piped and scripted keys come from a byte source through the decoder.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "console/key_decoder.hpp"
#include "console/keys.hpp"
#include "console/screen.hpp"

namespace console {

// The keyboard has nothing more to give: the piped or scripted keys have run out.
struct KeyboardEnded {};

// A signal asked the program to end (SIGTERM, SIGHUP, SIGINT, SIGQUIT).
struct TerminationRequested {
    int signal = 0;
};

class Keyboard {
  public:
    virtual ~Keyboard() = default;
    // Without echo. Returns KeyRead::None() when no key is waiting. A keyboard may block
    // until input arrives rather than spin, as long as a waiting key is returned at once.
    virtual KeyRead ReadKey() = 0;
};

class ByteSource {
  public:
    virtual ~ByteSource() = default;
    // Appends at least one byte to `buffer`, waiting for it if needed; false once the input
    // has ended and nothing was appended.
    virtual bool Read(std::string& buffer) = 0;
    // True when the bytes read so far are all that came at once, so that a sequence still
    // incomplete is to be settled now (a scripted pause, like the Esc timeout of a terminal).
    virtual bool AtPause() const { return false; }
};

// Bytes read but not decoded yet. Keys are taken from the front without moving the rest, so a
// long paste costs time in proportion to its length.
class PendingBytes {
  public:
    std::string_view View() const { return std::string_view(bytes_).substr(start_); }
    bool Empty() const { return start_ == bytes_.size(); }
    void Consume(std::size_t n);
    // The buffer to append to: the bytes already taken are dropped first once they are the
    // larger part, which keeps the copying linear.
    std::string& ForAppend();

  private:
    std::string bytes_;
    std::size_t start_ = 0;
};

// Keys from a stream of bytes (a pipe, or a test's script). An ESC that does not begin a
// sequence is the Esc key; there is no timing.
class ByteKeyboard : public Keyboard {
  public:
    explicit ByteKeyboard(ByteSource& source) : source_(source) {}
    KeyRead ReadKey() override;
    KeyDecoder& decoder() { return decoder_; }

  private:
    ByteSource& source_;
    KeyDecoder decoder_;
    PendingBytes pending_;
    bool ended_ = false;
};

// Bytes held in memory, given all at once and then ended, as a pipe that was filled and
// closed before the program read it: keys a caller already has (a catalogue row's answers).
class StringByteSource : public ByteSource {
  public:
    explicit StringByteSource(std::string bytes) : bytes_(std::move(bytes)) {}
    bool Read(std::string& buffer) override;

  private:
    std::string bytes_;
    bool given_ = false;
};

}  // namespace console
