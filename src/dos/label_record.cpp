#include "dos/label_record.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <vector>

#include "dos/cp437.hpp"
#include "dos/dos_error.hpp"
#include "dos/items.hpp"

namespace dos {

namespace {

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

constexpr int kMaxFileCount = 32767;  // the count is a 16-bit number in tavello
constexpr std::size_t kShownLength = 24;

// File bytes as a message may show them: PC glyphs in UTF-8, so that a control byte or an
// escape sequence in a hostile file never reaches the terminal raw.
std::string Shown(std::string_view bytes) {
    std::string out = "\"" + Cp437GlyphsToUtf8(bytes.substr(0, kShownLength));
    if (bytes.size() > kShownLength) AppendUtf8(out, U'\u2026');
    out += '"';
    return out;
}

std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

std::string WithoutTrailingBlanks(std::string_view text) {
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return std::string(text);
}

// The lines of the record, as far as they go: a CR ends a line (an LF straight after it
// belongs to it), other LFs and zero bytes are dropped as the item syntax drops them. A line
// keeps at most `kMaxLineKept` bytes and its whole length.
struct RecordLine {
    std::string text;
    std::size_t length = 0;
};
constexpr std::size_t kMaxLineKept = 1024;

std::vector<RecordLine> RecordLines(DataCursor& data) {
    std::vector<RecordLine> lines;
    RecordLine line;
    bool open = false;
    for (int c; lines.size() < kRecordLines && (c = data.Peek()) >= 0;) {
        data.Skip();
        if (c == '\r') {
            if (data.Peek() == '\n') data.Skip();
            lines.push_back(std::move(line));
            line = {};
            open = false;
        } else if (c != '\n' && c != 0) {
            open = true;
            ++line.length;
            if (line.text.size() < kMaxLineKept) line.text += static_cast<char>(c);
        }
    }
    if (open && lines.size() < kRecordLines) lines.push_back(std::move(line));
    return lines;
}

// A field line of one text field, as tavello writes it, is a double quote, the text and a
// double quote; taken whole, a double quote inside the text survives (the item syntax would
// end the item there). Anything else is read with the item syntax.
std::string CommentText(const std::string& line) {
    if (line.size() >= 2 && line.front() == '"' && line.back() == '"')
        return line.substr(1, line.size() - 2);
    DataCursor data = DataCursor::FromBytes(line);
    TextItem item = ReadTextItem(data);
    return item.error == 0 ? std::move(item.text) : std::string();
}

LabelRecordParse Parse(DataCursor& data) {
    LabelRecordParse parse;
    LabelRecord record;
    const auto fail = [&](std::string what) {
        parse.problem = std::move(what);
        return parse;
    };
    const auto ends_early = [&](int error, const std::string& field) {
        if (error == dos_error::kInputPastEnd) {
            parse.ends_early = true;
            return fail(
                "the label record ends early, before the " + field +
                (field == "diskette name" ? " (tavello did not write a label record)" : ""));
        }
        return fail("cannot be read at the " + field + " (DOS error " + std::to_string(error) +
                    ")");
    };

    const std::vector<RecordLine> lines = RecordLines(data);
    if (data.error() != 0) return ends_early(data.error(), "diskette name");
    if (lines.empty()) return ends_early(dos_error::kInputPastEnd, "diskette name");

    // The first line as tavello writes it begins with the 19 characters of the name between
    // double quotes, whatever they hold; otherwise the name is the line's first item.
    const std::string& first = lines[0].text;
    const bool written_shape = first.size() > kDiskNameWidth + 2 && first[0] == '"' &&
                               first[kDiskNameWidth + 1] == '"' && first[kDiskNameWidth + 2] == ',';
    DataCursor fields =
        DataCursor::FromBytes(written_shape ? first.substr(kDiskNameWidth + 3) : first);
    std::string disk_name;
    if (written_shape) {
        disk_name = first.substr(1, kDiskNameWidth);
    } else {
        TextItem name = ReadTextItem(fields);
        if (name.error != 0) return ends_early(name.error, "diskette name");
        if (name.text.size() > kDiskNameWidth)
            return fail("the diskette name " + Shown(name.text) + " is " +
                        std::to_string(name.text.size()) + " characters long; the record holds " +
                        std::to_string(kDiskNameWidth) + " (a double quote missing?)");
        disk_name = std::move(name.text);
        disk_name.resize(kDiskNameWidth, ' ');
    }
    record.name = WithoutTrailingBlanks(std::string_view(disk_name).substr(0, kNameFieldWidth));
    record.master = disk_name[kNameFieldWidth] == 'M';

    TextItem count = ReadTextItem(fields);
    if (count.error != 0) return ends_early(count.error, "file count");
    const std::string_view digits = TrimBlanks(count.text);
    int value = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (digits.empty() || digits.front() == '-' || ec != std::errc() ||
        end != digits.data() + digits.size())
        return fail("the file count " + Shown(count.text) + " is not a number");
    if (value > kMaxFileCount)
        return fail("the file count " + std::to_string(value) + " is more than " +
                    std::to_string(kMaxFileCount));
    record.file_count = value;

    const std::array<std::pair<float*, const char*>, 2> figures = {
        std::pair{&record.free_bytes, "free bytes figure"},
        std::pair{&record.used_bytes, "used bytes figure"}};
    for (const auto& [target, field] : figures) {
        const NumberItem figure = ReadNumberItem(fields);
        if (figure.error == dos_error::kInputPastEnd) return ends_early(figure.error, field);
        if (figure.error != 0 || !std::isfinite(figure.value))
            return fail(std::string("the ") + field + " is not a number");
        *target = figure.value;
    }

    TextItem sides = ReadTextItem(fields);
    if (sides.error != 0) return ends_early(sides.error, "sides code");
    if (sides.text != "1S" && sides.text != "2S")
        return fail("the sides code " + Shown(sides.text) + " is neither 1S nor 2S");
    record.sides_code = sides.text;

    for (std::size_t i = 0; i < kCommentLines; ++i) {
        const std::string field = "comment line " + std::to_string(i + 1);
        if (lines.size() < i + 2) return ends_early(dos_error::kInputPastEnd, field);
        std::string comment = CommentText(lines[i + 1].text);
        const RecordLine& line = lines[i + 1];
        const std::size_t length = line.length > kMaxLineKept
                                       ? line.length - (line.text.front() == '"' ? 2 : 0)
                                       : comment.size();
        if (length > kCommentWidth)
            return fail(field + " " + Shown(comment) + " is " + std::to_string(length) +
                        " characters long; a label line holds " + std::to_string(kCommentWidth));
        record.comments[i] = std::move(comment);
    }
    parse.record = std::move(record);
    return parse;
}

}  // namespace

std::string LabelRecord::DiskName() const {
    std::string disk_name = name.substr(0, kNameFieldWidth);
    disk_name.resize(kNameFieldWidth, ' ');
    disk_name += master ? 'M' : ' ';
    return disk_name;
}

std::size_t CommentLinesUsed(const std::array<std::string, kCommentLines>& comments) {
    std::size_t used = comments.size();
    while (used > 0 && comments[used - 1].empty()) --used;
    return used;
}

std::array<std::string, kRecordLines> LabelRecordLines(const LabelRecord& record) {
    std::array<std::string, kRecordLines> lines;
    // The count as tavello shows a number: a blank for its sign, then the digits.
    const std::array<LineField, 5> label_line = {
        record.DiskName(), " " + std::to_string(record.file_count), record.free_bytes,
        record.used_bytes, record.sides_code};
    lines[0] = FieldLine(label_line);
    for (std::size_t i = 0; i < kCommentLines; ++i) {
        const std::array<LineField, 1> comment = {record.comments[i]};
        lines[i + 1] = FieldLine(comment);
    }
    return lines;
}

LabelRecordParse ParseLabelRecord(std::string_view bytes) {
    DataCursor data = DataCursor::FromBytes(std::string(bytes));
    return Parse(data);
}

LabelRecordParse ReadLabelRecord(DataCursor& data) { return Parse(data); }

int FileRows(int file_count) {
    return file_count <= 0 ? 0 : (file_count + kNamesPerLine - 1) / kNamesPerLine;
}

FitVerdict CheckFit(int file_count, int comment_count) {
    FitVerdict verdict;
    const int rows = FileRows(file_count);
    verdict.file_rows = rows;
    if (rows <= kLimitedFileRows && rows + comment_count > kOverallLimit) {
        verdict.fit = Fit::kRefused;
        verdict.limit = kOverallLimit;
        verdict.lines_left = kOverallLimit - rows;
        return verdict;
    }
    if (rows + comment_count > kLabelBodyLines) {
        verdict.fit = Fit::kMoreLabels;
        verdict.one_label_offered = rows < kLabelBodyLines;
        if (verdict.one_label_offered) {
            verdict.limit = kLabelBodyLines;
            verdict.lines_left = kLabelBodyLines - rows;
        }
    }
    return verdict;
}

std::string FieldProblem(std::string_view utf8, std::size_t max_length, std::string_view what) {
    const auto too_long = [&](std::size_t length) {
        return std::string(what) + " has " + std::to_string(length) + " characters, at most " +
               std::to_string(max_length);
    };
    // Most fields are printable ASCII, which the PC character set has as it is: a character
    // a field refuses is the only one to look at closer, and no code point need be decoded.
    if (std::all_of(utf8.begin(), utf8.end(), [](char c) {
            const auto code = static_cast<unsigned char>(c);
            return code < 0x80 && FieldTakes(code);
        })) {
        return utf8.size() > max_length ? too_long(utf8.size()) : std::string();
    }
    std::u32string code_points;
    if (!DecodeUtf8(utf8, code_points)) return std::string(what) + " is not valid UTF-8";
    for (const char32_t c : code_points) {
        if (IsControlCharacter(c)) return std::string(what) + " holds " + ControlCharacterName(c);
        // The character as the message shows it, made only for a message.
        const auto glyph = [c] {
            std::string text;
            AppendUtf8(text, c);
            return Quoted(text);
        };
        const auto pc = UnicodeToCp437(c);
        if (!pc) {
            return std::string(what) + " holds " + glyph() +
                   ", which the PC character set does not have";
        }
        if (FieldRefuses(*pc)) {
            return std::string(what) + " holds " +
                   (c == U'"' ? std::string("a double quote") : glyph()) +
                   ", which tavello refuses in a name or a comment";
        }
        if (!IsTypable(*pc)) {
            return std::string(what) + " holds " + glyph() +
                   ", a control code of the PC character set, which cannot be typed";
        }
    }
    return code_points.size() > max_length ? too_long(code_points.size()) : std::string();
}

std::string ControlCharacterName(char32_t code) {
    if (code == '\n' || code == '\r') return "a line break";
    if (code == '\t') return "a tab";
    char text[16];
    std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(code));
    return std::string("a control character (") + text + ")";
}

}  // namespace dos
