#include "console/keyboard.hpp"

#include "console/screen.hpp"

namespace tavello {

KeyRead ByteKeyboard::ReadKey() {
    for (;;) {
        if (pending_.empty()) {
            if (ended_ || !source_.Read(pending_)) {
                ended_ = true;
                throw KeyboardEnded{};
            }
        }
        auto result = decoder_.Decode(pending_, ended_);
        if (result.kind == KeyDecoder::Result::Kind::kNeedMore) {
            if (source_.AtPause()) {
                result = decoder_.Decode(pending_, true);
            } else {
                if (!source_.Read(pending_)) ended_ = true;
                continue;
            }
        }
        pending_.erase(0, result.consumed);
        if (result.kind == KeyDecoder::Result::Kind::kKey) return result.key;
    }
}

ScriptKeyboard::ScriptKeyboard(const Screen& screen, std::vector<std::string> chunks)
    : screen_(screen), chunks_(std::move(chunks)) {}

bool ScriptKeyboard::ChunkSource::Read(std::string& buffer) {
    auto& owner = owner_;
    while (owner.next_chunk_ < owner.chunks_.size()) {
        owner.screens_.push_back(owner.screen_);
        const std::string& chunk = owner.chunks_[owner.next_chunk_++];
        if (chunk.empty()) continue;
        buffer += chunk;
        return true;
    }
    return false;
}

KeyRead ScriptKeyboard::ReadKey() {
    KeyRead key = keys_.ReadKey();
    if (key.count != 0) ++keys_read_;
    return key;
}

}  // namespace tavello
