#include "dos/items.hpp"

#include <cerrno>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace dos {

namespace {

constexpr int kSyntaxError = 13;  // a number item whose text is not a number
constexpr int kOverflow = 6;      // a number beyond single precision

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// What may follow an item: blanks, then one comma or one line end (CR with an LF straight
// after it; a lone LF too where `lf_ends_line`). Anything else begins the next item.
void SkipItemEnd(DataCursor& data, bool lf_ends_line) {
    while (data.Peek() == ' ') data.Skip();
    if (data.Peek() == ',' || (lf_ends_line && data.Peek() == '\n')) {
        data.Skip();
    } else if (data.Peek() == '\r') {
        data.Skip();
        if (data.Peek() == '\n') data.Skip();
    }
}

}  // namespace

DataCursor DataCursor::FromBytes(std::string bytes) {
    auto data = std::make_shared<std::string>(std::move(bytes));
    auto offset = std::make_shared<std::size_t>(0);
    return DataCursor([data, offset](Record& record, bool& got) {
        record.fill(0);
        const std::size_t left = data->size() - *offset;
        const std::size_t n = left < kRecordSize ? left : kRecordSize;
        std::memcpy(record.data(), data->data() + *offset, n);
        *offset += n;
        got = n > 0;
        return 0;
    });
}

int DataCursor::Peek() {
    if (ended_) return -1;
    if (pos_ >= kRecordSize) {
        bool got = false;
        if (const int error = source_(record_, got); error != 0) {
            error_ = error;
            ended_ = true;
            return -1;
        }
        if (!got) {
            ended_ = true;
            return -1;
        }
        pos_ = 0;
    }
    const std::uint8_t byte = record_[pos_];
    if (byte == kEndOfFileByte) {
        ended_ = true;
        return -1;
    }
    return byte;
}

TextItem ReadTextItem(DataCursor& data) {
    TextItem item;
    while (data.Peek() == ' ') data.Skip();
    if (data.Peek() < 0) {
        item.error = data.error() != 0 ? data.error() : dos_error::kInputPastEnd;
        return item;
    }
    std::string& text = item.text;

    if (data.Peek() == '"') {
        data.Skip();
        bool closed = false;
        for (int c; (c = data.Peek()) >= 0;) {
            if (c == '"') {
                data.Skip();
                closed = true;
                break;
            }
            if (c == 0) {  // skipped as if absent, so a closing quote after it still closes
                data.Skip();
                continue;
            }
            if (text.size() == kMaxItemLength) break;  // the rest begins the next item
            data.Skip();
            text += static_cast<char>(c);
        }
        if (closed) {
            SkipItemEnd(data, /*lf_ends_line=*/false);
        }
    } else {
        for (int c; (c = data.Peek()) >= 0;) {
            if (c == ',') {
                data.Skip();
                break;
            }
            if (c == '\r') {
                data.Skip();
                if (data.Peek() == '\n') data.Skip();
                break;
            }
            if (c == '\n') {  // an LF inside an item is dropped, with a CR straight after it
                data.Skip();
                if (data.Peek() == '\r') data.Skip();
                continue;
            }
            if (c == 0) {
                data.Skip();
                continue;
            }
            if (text.size() == kMaxItemLength) break;  // the rest begins the next item
            data.Skip();
            text += static_cast<char>(c);
        }
        const auto first = text.find_first_not_of('\t');
        text.erase(0, first == std::string::npos ? text.size() : first);
        const auto last = text.find_last_not_of(' ');
        text.erase(last == std::string::npos ? 0 : last + 1);
    }
    if (data.error() != 0) {
        item.error = data.error();
        item.text.clear();
    }
    return item;
}

NumberItem ParseNumber(std::string_view text) {
    NumberItem item;
    // Optional sign, digits with an optional point and fraction (or a point and digits),
    // optional exponent: E, optional sign, digits.
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t digits = 0;
    while (i < text.size() && IsDigit(text[i])) ++i, ++digits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && IsDigit(text[i])) ++i, ++digits;
    }
    bool valid = digits > 0;
    if (valid && i < text.size() && (text[i] == 'E' || text[i] == 'e')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        std::size_t exponent_digits = 0;
        while (i < text.size() && IsDigit(text[i])) ++i, ++exponent_digits;
        valid = exponent_digits > 0;
    }
    if (!valid || i != text.size()) {
        item.error = kSyntaxError;
        return item;
    }
    // strtof, not from_chars: a value too small for single precision is taken as its nearest
    // value (0 or a denormal), where from_chars reports it out of range and gives none.
    const std::string copy(text);
    errno = 0;
    const float value = std::strtof(copy.c_str(), nullptr);
    if (errno == ERANGE && std::isinf(value)) {
        item.error = kOverflow;
        return item;
    }
    item.value = value;
    return item;
}

NumberItem ReadNumberItem(DataCursor& data) {
    for (int c = data.Peek(); c == ' ' || c == '\r' || c == '\n' || c == 0; c = data.Peek())
        data.Skip();
    if (data.Peek() < 0) {
        NumberItem item;
        item.error = data.error() != 0 ? data.error() : dos_error::kInputPastEnd;
        return item;
    }
    std::string text;
    bool too_long = false;
    for (int c; (c = data.Peek()) >= 0 && c != ' ' && c != ',' && c != '\r' && c != '\n';) {
        data.Skip();
        if (c == 0) continue;
        if (text.size() < kMaxItemLength) {
            text += static_cast<char>(c);
        } else {
            too_long = true;
        }
    }
    SkipItemEnd(data, /*lf_ends_line=*/true);
    if (data.error() != 0) {
        NumberItem item;
        item.error = data.error();
        return item;
    }
    if (too_long) return NumberItem{kSyntaxError, 0};
    return ParseNumber(text);
}

std::string NumberText(float value) {
    if (value == 0) return "0";
    // No value beyond single precision reaches a work file (number items refuse them and the
    // disk figures trap error 6); should one come, it is written as the largest value of its
    // sign, and a value that is no number as 0.
    if (std::isnan(value)) return "0";
    if (std::isinf(value)) value = std::copysign(FLT_MAX, value);
    // The exact decimal expansion of the single-precision value (150 digits hold any of them),
    // then 7 significant digits rounded half up on those decimal digits.
    char buffer[192];
    const auto written =
        std::to_chars(buffer, buffer + sizeof buffer, std::fabs(static_cast<double>(value)),
                      std::chars_format::scientific, 150);
    const std::string_view expansion(buffer, static_cast<std::size_t>(written.ptr - buffer));
    const std::size_t e = expansion.find('e');
    std::string_view exponent_digits = expansion.substr(e + 1);
    if (exponent_digits.front() == '+') exponent_digits.remove_prefix(1);
    int exponent = 0;
    std::from_chars(exponent_digits.data(), exponent_digits.data() + exponent_digits.size(),
                    exponent);
    std::string all;
    for (const char c : expansion.substr(0, e))
        if (IsDigit(c)) all += c;
    std::string digits = all.substr(0, 7);
    if (all.size() > 7 && all[7] >= '5') {
        int k = 6;
        while (k >= 0 && digits[static_cast<std::size_t>(k)] == '9')
            digits[static_cast<std::size_t>(k--)] = '0';
        if (k < 0) {
            digits.insert(digits.begin(), '1');
            digits.pop_back();
            ++exponent;
        } else {
            ++digits[static_cast<std::size_t>(k)];
        }
    }
    digits.erase(digits.find_last_not_of('0') + 1);
    const int n = static_cast<int>(digits.size());
    const int p = exponent + 1;  // |value| = 0.d1...dn * 10^p

    std::string text = value < 0 ? "-" : "";
    if (p <= 7 && p - n >= -7) {
        if (p >= n) {
            text += digits + std::string(static_cast<std::size_t>(p - n), '0');
        } else if (p > 0) {
            text += digits.substr(0, static_cast<std::size_t>(p)) + "." +
                    digits.substr(static_cast<std::size_t>(p));
        } else {
            text += "." + std::string(static_cast<std::size_t>(-p), '0') + digits;
        }
        return text;
    }
    text += digits[0];
    if (n > 1) text += "." + digits.substr(1);
    const int shown = p - 1;
    char exponent_text[16];
    std::snprintf(exponent_text, sizeof exponent_text, "E%c%02d", shown < 0 ? '-' : '+',
                  shown < 0 ? -shown : shown);
    return text + exponent_text;
}

std::string PlainLine(std::string_view text) {
    std::string line(text);
    line += "\r\n";
    return line;
}

std::string FieldLine(std::span<const LineField> fields) {
    std::string line;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) line += ',';
        if (const auto* text = std::get_if<std::string>(&fields[i])) {
            line += '"';
            line += *text;
            line += '"';
        } else {
            line += NumberText(std::get<float>(fields[i]));
        }
    }
    line += "\r\n";
    return line;
}

}  // namespace dos
