/*
 * Feeds scripted bytes to the real byte keyboard and records the screen before each chunk is
 * handed over.
 */
#include "support/script_keyboard.hpp"

namespace tavello {

ScriptKeyboard::ScriptKeyboard(const console::Screen& screen, std::vector<std::string> chunks)
    : screen_(screen), chunks_(std::move(chunks)) {}

bool ScriptKeyboard::ChunkSource::Read(std::string& buffer) {
    auto& owner = owner_;
    while (owner.next_chunk_ < owner.chunks_.size()) {
        owner.screens_.push_back(owner.screen_);
        const std::string& chunk = owner.chunks_[owner.next_chunk_++];
        // An empty chunk records a screen but gives no bytes, so the next chunk follows in the
        // same read.
        if (chunk.empty()) continue;
        buffer += chunk;
        return true;
    }
    return false;
}

console::KeyRead ScriptKeyboard::ReadKey() {
    console::KeyRead key = keys_.ReadKey();
    if (key.count != 0) ++keys_read_;
    return key;
}

}  // namespace tavello
