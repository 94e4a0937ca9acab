#include "console/keyboard.hpp"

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

}  // namespace tavello
