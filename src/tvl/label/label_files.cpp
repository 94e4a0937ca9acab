#include "label/label_files.hpp"

#include <charconv>
#include <cmath>

#include "dos/cp437.hpp"
#include "dos/dos_error.hpp"
#include "dos/items.hpp"
#include "platform/posix_dos_disk.hpp"

namespace tvl {

namespace {

constexpr int kMaxFileCount = 32767;  // the count is a 16-bit number in tavello
constexpr std::size_t kShownLength = 24;

// File bytes as a message may show them: PC glyphs in UTF-8, so that a control byte or an
// escape sequence in a hostile file never reaches the terminal raw.
std::string Shown(std::string_view bytes) {
    std::string out = "\"" + dos::Cp437GlyphsToUtf8(bytes.substr(0, kShownLength));
    if (bytes.size() > kShownLength) dos::AppendUtf8(out, U'\u2026');
    out += '"';
    return out;
}

std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

dos::DataCursor::RecordSource DiskSource(dos::DosDisk& disk) {
    return [&disk](dos::Record& record, bool& got) { return disk.ReadRecord(record, got); };
}

std::string ReadFailure(const char* file, int error) {
    if (error == dos::dos_error::kInputPastEnd) return std::string(file) + " ends early";
    return std::string(file) + " cannot be read (DOS error " + std::to_string(error) + ")";
}

// The lines of the record, as far as they go: a CR ends a line (an LF straight after it
// belongs to it), other LFs and zero bytes are dropped as the item syntax drops them. A line
// keeps at most `kMaxLineKept` bytes and its whole length.
struct RecordLine {
    std::string text;
    std::size_t length = 0;
};
constexpr std::size_t kRecordLines = 1 + dos::kCommentLines;
constexpr std::size_t kMaxLineKept = 1024;

std::vector<RecordLine> RecordLines(dos::DataCursor& data) {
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
    dos::DataCursor data = dos::DataCursor::FromBytes(line);
    dos::TextItem item = dos::ReadTextItem(data);
    return item.error == 0 ? std::move(item.text) : std::string();
}

RecordParse ParseRecord(dos::DataCursor& data) {
    RecordParse parse;
    LabelRecord& record = parse.record;
    const auto fail = [&](std::string what) {
        parse.error = "NAMEDISK.ZQW: " + std::move(what);
        return parse;
    };
    const auto ends_early = [&](int error, const std::string& field) {
        if (error == dos::dos_error::kInputPastEnd)
            return fail(
                "the label record ends early, before the " + field +
                (field == "diskette name" ? " (tavello did not write a label record)" : ""));
        return fail("cannot be read at the " + field + " (DOS error " + std::to_string(error) +
                    ")");
    };

    const std::vector<RecordLine> lines = RecordLines(data);
    if (data.error() != 0) return ends_early(data.error(), "diskette name");
    if (lines.empty()) return ends_early(dos::dos_error::kInputPastEnd, "diskette name");

    // The first line as tavello writes it begins with the 19 characters of the name between
    // double quotes, whatever they hold; otherwise the name is the line's first item.
    const std::string& first = lines[0].text;
    const bool written_shape = first.size() > kDiskNameLength + 2 && first[0] == '"' &&
                               first[kDiskNameLength + 1] == '"' &&
                               first[kDiskNameLength + 2] == ',';
    dos::DataCursor fields =
        dos::DataCursor::FromBytes(written_shape ? first.substr(kDiskNameLength + 3) : first);
    if (written_shape) {
        record.disk_name = first.substr(1, kDiskNameLength);
    } else {
        dos::TextItem name = dos::ReadTextItem(fields);
        if (name.error != 0) return ends_early(name.error, "diskette name");
        if (name.text.size() > kDiskNameLength)
            return fail("the diskette name " + Shown(name.text) + " is " +
                        std::to_string(name.text.size()) + " characters long; the record holds " +
                        std::to_string(kDiskNameLength) + " (a double quote missing?)");
        record.disk_name = name.text;
        record.disk_name.resize(kDiskNameLength, ' ');
    }

    dos::TextItem count = dos::ReadTextItem(fields);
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
        const dos::NumberItem figure = dos::ReadNumberItem(fields);
        if (figure.error == dos::dos_error::kInputPastEnd) return ends_early(figure.error, field);
        if (figure.error != 0 || !std::isfinite(figure.value))
            return fail(std::string("the ") + field + " is not a number");
        *target = figure.value;
    }

    dos::TextItem sides = dos::ReadTextItem(fields);
    if (sides.error != 0) return ends_early(sides.error, "sides code");
    if (sides.text != "1S" && sides.text != "2S")
        return fail("the sides code " + Shown(sides.text) + " is neither 1S nor 2S");
    record.sides = sides.text;

    for (std::size_t i = 0; i < dos::kCommentLines; ++i) {
        const std::string field = "comment line " + std::to_string(i + 1);
        if (lines.size() < i + 2) return ends_early(dos::dos_error::kInputPastEnd, field);
        std::string comment = CommentText(lines[i + 1].text);
        const RecordLine& line = lines[i + 1];
        const std::size_t length = line.length > kMaxLineKept
                                       ? line.length - (line.text.front() == '"' ? 2 : 0)
                                       : comment.size();
        if (length > kLabelColumns)
            return fail(field + " " + Shown(comment) + " is " + std::to_string(length) +
                        " characters long; a label line holds " + std::to_string(kLabelColumns));
        record.comments[i] = std::move(comment);
    }
    return parse;
}

NamesParse ParseNames(dos::DataCursor& data, std::size_t limit) {
    NamesParse parse;
    std::string line;
    bool in_line = false;  // a line has begun that no line end has closed
    const auto end_line = [&] {
        if (parse.names.size() == limit) {
            parse.more = true;
            return false;
        }
        parse.names.push_back(std::move(line));
        line.clear();
        in_line = false;
        return true;
    };
    for (int c; (c = data.Peek()) >= 0;) {
        data.Skip();
        if (c == '\r') {
            if (data.Peek() == '\n') data.Skip();
            if (!end_line()) return parse;
        } else if (c == '\n') {
            if (!end_line()) return parse;
        } else if (c != 0) {
            in_line = true;
            // No name is longer than an item; the rest of a hostile line is dropped.
            if (line.size() < dos::kMaxItemLength) line += static_cast<char>(c);
        }
    }
    if (in_line) end_line();
    return parse;
}

}  // namespace

RecordParse ParseLabelRecord(const std::string& bytes) {
    dos::DataCursor data = dos::DataCursor::FromBytes(bytes);
    return ParseRecord(data);
}

NamesParse ParseNameList(const std::string& bytes, std::size_t limit) {
    dos::DataCursor data = dos::DataCursor::FromBytes(bytes);
    return ParseNames(data, limit);
}

LabelRead ReadLabelFiles(dos::DosDisk& disk, const std::string& folder_for_messages) {
    LabelRead read;
    const std::string where = folder_for_messages.empty() ? "" : " in " + folder_for_messages;

    if (const int error = disk.OpenForReading("NAMEDISK.ZQW"); error != 0) {
        read.error = error == dos::dos_error::kFileNotFound
                         ? "NAMEDISK.ZQW not found" + where + ": run tavello first"
                         : ReadFailure("NAMEDISK.ZQW", error) + where;
        return read;
    }
    dos::DataCursor record_data(DiskSource(disk));
    RecordParse record = ParseRecord(record_data);
    disk.Close();
    if (!record.error.empty()) {
        read.error = std::move(record.error);
        return read;
    }

    if (const int error = disk.OpenForReading("TEMPFILE.ZQW"); error != 0) {
        read.error = error == dos::dos_error::kFileNotFound
                         ? "TEMPFILE.ZQW not found" + where + ": run tavello first"
                         : ReadFailure("TEMPFILE.ZQW", error) + where;
        return read;
    }
    dos::DataCursor names_data(DiskSource(disk));
    const std::size_t count = static_cast<std::size_t>(record.record.file_count);
    NamesParse names = ParseNames(names_data, count);
    disk.Close();
    if (names_data.error() != 0) {
        read.error = ReadFailure("TEMPFILE.ZQW", names_data.error()) + where;
        return read;
    }
    if (names.more || names.names.size() != count) {
        read.error = "TEMPFILE.ZQW holds " +
                     (names.more ? "more than " + std::to_string(count)
                                 : std::to_string(names.names.size())) +
                     " names but NAMEDISK.ZQW counts " + std::to_string(count) +
                     ": the two files are not from the same run of tavello";
        return read;
    }
    read.input = LabelInput{std::move(record.record), std::move(names.names)};
    return read;
}

LabelRead ReadLabelFolder(const std::string& folder) {
    platform::PosixDosDisk disk(folder.empty() ? std::string(".") : folder);
    return ReadLabelFiles(disk, folder.empty() ? std::string(".") : folder);
}

}  // namespace tvl
