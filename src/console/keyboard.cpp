/*
 * Turns a byte source into key presses: ReadKey appends bytes to a pending buffer, has the decoder
 * read its front and drops what was consumed, looping until a key comes out.
 */
#include "console/keyboard.hpp"

namespace console {

void PendingBytes::Consume(std::size_t n) {
    start_ += n;
    if (start_ >= bytes_.size()) {
        bytes_.clear();
        start_ = 0;
    }
}

std::string& PendingBytes::ForAppend() {
    // Moves the unread bytes down once at least half the buffer is spent: with start_ 3 of 5 two
    // bytes move, with 2 of 5 none do.
    if (start_ > 0 && start_ >= bytes_.size() - start_) {
        bytes_.erase(0, start_);
        start_ = 0;
    }
    return bytes_;
}

bool StringByteSource::Read(std::string& buffer) {
    if (given_ || bytes_.empty()) return false;
    given_ = true;
    buffer += bytes_;
    return true;
}

KeyRead ByteKeyboard::ReadKey() {
    for (;;) {
        if (pending_.Empty()) {
            if (ended_ || !source_.Read(pending_.ForAppend())) {
                ended_ = true;
                throw KeyboardEnded{};
            }
        }
        auto result = decoder_.Decode(pending_.View(), ended_);
        if (result.kind == KeyDecoder::Result::Kind::kNeedMore) {
            if (source_.AtPause()) {
                result = decoder_.Decode(pending_.View(), true);
            } else {
                // A failed read does not throw yet: the loop first decodes the leftover bytes with
                // ended_ set.
                if (!source_.Read(pending_.ForAppend())) ended_ = true;
                continue;
            }
        }
        pending_.Consume(result.consumed);
        if (result.kind == KeyDecoder::Result::Kind::kKey) return result.key;
    }
}

}  // namespace console
