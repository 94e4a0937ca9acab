#include "shared/shown_text.hpp"

#include <cstdint>

#include "dos/cp437.hpp"

namespace tvl {

std::string ShownText(std::string_view text) {
    std::string shown;
    shown.reserve(text.size());
    while (!text.empty()) {
        const dos::Utf8Step step = dos::DecodeUtf8Step(text);
        if (step.kind != dos::Utf8Step::Kind::kCode) {
            // A byte that is not UTF-8 is taken as the PC character set reads it, one by one,
            // so that the rest of the text still shows as UTF-8.
            const std::size_t bytes =
                step.kind == dos::Utf8Step::Kind::kIncomplete ? text.size() : step.length;
            for (std::size_t i = 0; i < bytes; ++i)
                dos::AppendUtf8(shown, dos::Cp437ToUnicode(static_cast<std::uint8_t>(text[i])));
            text.remove_prefix(bytes);
            continue;
        }
        const char32_t c = step.code;
        if (dos::IsControlCharacter(c)) {
            dos::AppendUtf8(shown, dos::Cp437ToUnicode(static_cast<std::uint8_t>(c)));
        } else if (c >= 0x80 && c < 0xA0) {
            dos::AppendUtf8(shown, U'\uFFFD');
        } else {
            shown.append(text.substr(0, step.length));
        }
        text.remove_prefix(step.length);
    }
    return shown;
}

}  // namespace tvl
