// The key decoder over any bytes, as a terminal or a pipe could send them: it always makes
// progress, gives only well-formed keys, and settles every sequence once no more bytes come.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "console/key_decoder.hpp"

namespace {

// Decodes what it can; returns the bytes left when the decoder asks for more.
std::string Drain(console::KeyDecoder& decoder, std::string_view bytes, bool final) {
    using Kind = console::KeyDecoder::Result::Kind;
    while (!bytes.empty()) {
        const auto result = decoder.Decode(bytes, final);
        if (result.kind == Kind::kNeedMore) {
            if (final) std::abort();  // with nothing more to come, everything is settled
            break;
        }
        if (result.consumed == 0 || result.consumed > bytes.size()) std::abort();
        if (result.kind == Kind::kKey) {
            const console::KeyRead key = result.key;
            if (key.count == 1 && key.code == 0) std::abort();
            if (key.count != 1 && key.count != 2) std::abort();
        }
        bytes.remove_prefix(result.consumed);
    }
    return std::string(bytes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    console::KeyDecoder decoder;
    decoder.AddSequence("\x1b[11~", console::KeyRead::Extended(59));
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    // The bytes arrive in two parts: the first without knowing what follows.
    const std::size_t split = size > 0 ? data[0] % (size + 1) : 0;
    const std::string left = Drain(decoder, input.substr(0, split), false);
    Drain(decoder, left + std::string(input.substr(split)), true);
    return 0;
}
