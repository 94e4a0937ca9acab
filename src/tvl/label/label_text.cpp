/*
 * Writes labels as plain text in two forms: UTF-8 with a drawn frame around each label, and raw
 * code page 437 bytes without one. Both walk the lines that Label::Lines gives, and neither keeps
 * any state between calls.
 */
#include "label/label_text.hpp"

#include <cstdint>

#include "dos/cp437.hpp"

namespace tvl::label {

namespace {

void AppendRule(std::string& out, char32_t left, char32_t right) {
    dos::AppendUtf8(out, left);
    for (std::size_t i = 0; i < kLabelColumns; ++i) dos::AppendUtf8(out, U'\u2500');
    dos::AppendUtf8(out, right);
    out += '\n';
}

}  // namespace

std::string LabelLineUtf8(std::string_view line) { return dos::Cp437GlyphsToUtf8(line); }

std::string LabelsAsUtf8(const std::vector<Label>& labels) {
    std::string out;
    for (std::size_t n = 0; n < labels.size(); ++n) {
        if (n > 0) out += '\n';
        AppendRule(out, U'\u250C', U'\u2510');
        for (const std::string& line : labels[n].Lines()) {
            dos::AppendUtf8(out, U'\u2502');
            out += LabelLineUtf8(line);
            // The width is counted in the line's code page bytes, one a column, not in UTF-8
            // bytes, of which a glyph may take several. The minimum keeps the unsigned subtraction
            // from wrapping on a line that is too long, which then gets no padding.
            out.append(kLabelColumns - std::min(line.size(), kLabelColumns), ' ');
            dos::AppendUtf8(out, U'\u2502');
            out += '\n';
        }
        AppendRule(out, U'\u2514', U'\u2518');
    }
    return out;
}

std::string LabelsAsCp437(const std::vector<Label>& labels) {
    std::string out;
    for (const Label& label : labels) {
        for (const std::string& line : label.Lines()) {
            for (const char c : line) {
                // A control byte would act on a printer or terminal instead of showing, so it is
                // replaced; other bytes go out unchanged.
                const auto byte = static_cast<std::uint8_t>(c);
                out += dos::IsControlCharacter(byte) ? dos::Cp437ToAscii(byte) : c;
            }
            out += "\r\n";
        }
    }
    return out;
}

}  // namespace tvl::label
