#include "batch/catalog.hpp"

#include <csv.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>
#include <unordered_map>

#include "dos/cp437.hpp"
#include "image/collection.hpp"
#include "image/image_source.hpp"

namespace tvl::batch {

namespace {

// One record as the CSV parser gave it, or the reason it could not be read.
struct RawRecord {
    int line = 0;
    std::vector<std::string> fields;
    std::string error;
};

// Each record is handed on as soon as it is read, so that a long catalogue is never held
// twice, once as records and once as rows.
using RecordSink = std::function<void(RawRecord&&)>;

struct ParseState {
    std::vector<std::string> fields;
    RecordSink sink;
    int record_line = 0;  // where the record being read began; 0 between records
};

void OnField(void* data, std::size_t length, void* state) {
    auto& s = *static_cast<ParseState*>(state);
    if (data == nullptr || length == 0) {
        s.fields.emplace_back();
    } else {
        s.fields.emplace_back(static_cast<const char*>(data), length);
    }
}

void OnRecord(int /*terminator*/, void* state) {
    auto& s = *static_cast<ParseState*>(state);
    s.sink({s.record_line, std::move(s.fields), {}});
    s.fields.clear();
    s.fields.reserve(kCatalogColumns);  // room for a row's fields at once, not grown to it
    s.record_line = 0;
}

// RFC 4180: blanks belong to the field, so nothing is trimmed (comments may be indented).
int NoSpace(unsigned char) { return 0; }

class Parser {
  public:
    Parser() { Reset(); }
    ~Parser() { csv_free(&parser_); }
    Parser(const Parser&) = delete;
    Parser& operator=(const Parser&) = delete;

    csv_parser* get() { return &parser_; }

    void Reset() {
        if (initialised_) csv_free(&parser_);
        csv_init(&parser_, CSV_STRICT | CSV_STRICT_FINI);
        csv_set_space_func(&parser_, NoSpace);
        initialised_ = true;
    }

  private:
    csv_parser parser_{};
    bool initialised_ = false;
};

// The offsets at which the physical lines begin; a line ends at CR LF, LF or a lone CR.
std::vector<std::size_t> LineStarts(std::string_view text) {
    std::vector<std::size_t> starts{0};
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' || (text[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n')))
            starts.push_back(i + 1);
    }
    if (starts.back() == text.size() && starts.size() > 1) starts.pop_back();
    return starts;
}

constexpr const char* kUnterminated =
    "unterminated quote: a quoted field that begins on this line does not end on it";

bool BlankLine(std::string_view line) {
    return std::all_of(line.begin(), line.end(), [](char c) { return c == '\r' || c == '\n'; });
}

// The first cell of a line that cannot be parsed, when it is plain (no quote): the report
// can still name the row's image.
std::string FirstCell(std::string_view text, const std::vector<std::size_t>& starts, int line) {
    std::string_view rest = text.substr(starts[static_cast<std::size_t>(line - 1)]);
    rest = rest.substr(0, rest.find_first_of(",\r\n"));
    if (rest.find('"') != std::string_view::npos) return {};
    return std::string(rest);
}

// The fields of a line that holds no double quote and begins no record of the line before:
// its cells between the commas, as the parser gives them, without the parser's call for every
// byte. Most catalogues quote nothing, and their rows are read here alone.
void SplitPlainLine(std::string_view line, ParseState& state) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    for (;;) {
        const std::size_t comma = line.find(',');
        state.fields.emplace_back(line.substr(0, comma));
        if (comma == std::string_view::npos) break;
        line.remove_prefix(comma + 1);
    }
    OnRecord(0, &state);
}

// The records of the text, fed to the parser a line at a time so that each record knows its
// line, and a record that cannot be parsed is dropped with its reason while the lines after
// it are read afresh.
void ParseRecords(std::string_view text, RecordSink sink) {
    const std::vector<std::size_t> starts = LineStarts(text);
    const int line_count = text.empty() ? 0 : static_cast<int>(starts.size());
    ParseState state;
    state.sink = std::move(sink);
    Parser parser;
    int line = 1;
    while (line <= line_count) {
        const std::size_t begin = starts[static_cast<std::size_t>(line - 1)];
        const std::size_t end =
            line < line_count ? starts[static_cast<std::size_t>(line)] : text.size();
        const std::string_view chunk = text.substr(begin, end - begin);
        if (state.record_line == 0 && chunk.find('"') == std::string_view::npos) {
            // Between records, a line without a quote is a record of its own, or nothing.
            if (!BlankLine(chunk)) {
                state.record_line = line;
                SplitPlainLine(chunk, state);
            }
            ++line;
            continue;
        }
        if (state.record_line == 0 && !BlankLine(chunk)) state.record_line = line;
        const std::size_t used =
            csv_parse(parser.get(), chunk.data(), chunk.size(), OnField, OnRecord, &state);
        if (used < chunk.size()) {
            // A record that began on an earlier line holds a quote that was never closed
            // there; its own line is given up and the lines after it are read afresh.
            const bool spans = state.record_line != 0 && state.record_line < line;
            const int where = state.record_line != 0 ? state.record_line : line;
            std::string reason;
            if (csv_error(parser.get()) != CSV_EPARSE) {
                reason =
                    std::string("the row cannot be read: ") + csv_strerror(csv_error(parser.get()));
            } else if (spans) {
                reason = kUnterminated;
            } else {
                reason =
                    "a double quote out of place (a quote inside a field is written twice, and "
                    "a quoted field ends at a comma or at the end of the line)";
            }
            state.sink({where, {FirstCell(text, starts, where)}, reason});
            state.fields.clear();
            state.record_line = 0;
            parser.Reset();
            line = where + 1;
            continue;
        }
        ++line;
        if (line > line_count) {
            const int open_line = state.record_line;
            if (csv_fini(parser.get(), OnField, OnRecord, &state) != 0 && open_line != 0) {
                // The quote swallowed every line after it; only its own line is given up.
                state.sink({open_line, {FirstCell(text, starts, open_line)}, kUnterminated});
                state.fields.clear();
                state.record_line = 0;
                parser.Reset();
                line = open_line + 1;
            }
        }
    }
}

// The text without its blanks at either end, as a view: only a caller that keeps it copies it.
std::string_view Trim(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

std::string Lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// A first column quoted in a refusal: a file that is no catalogue (an archive, an image) may
// hold one of 64 KiB, which would fill the terminal.
std::string QuotedFirstColumn(std::string_view text) {
    constexpr std::size_t kShownCharacters = 40;
    std::size_t characters = 0;
    std::size_t cut = text.size();
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
        if (characters++ == kShownCharacters) cut = i;
    }
    if (characters <= kShownCharacters) return Quoted(text);
    return Quoted(text.substr(0, cut)) + "... (" + std::to_string(characters) + " characters)";
}

void AddError(std::string& error, const std::string& reason) {
    if (reason.empty()) return;
    if (!error.empty()) error += "; ";
    error += reason;
}

CatalogRow RowOf(RawRecord&& record) {
    CatalogRow row;
    row.line = record.line;
    row.error = std::move(record.error);
    auto& f = record.fields;
    auto field = [&](std::size_t i) -> std::string_view {
        return i < f.size() ? std::string_view(f[i]) : std::string_view();
    };
    std::size_t used = f.size();
    while (used > 0 && Trim(f[used - 1]).empty()) --used;
    row.image = Trim(field(0));
    // The name and the comments are kept as written: moved, not copied.
    if (f.size() > 1) row.name = std::move(f[1]);
    for (std::size_t i = 0; i < row.comments.size(); ++i)
        if (3 + i < f.size()) row.comments[i] = std::move(f[3 + i]);
    if (!row.error.empty()) return row;

    if (used > kCatalogColumns) {
        AddError(row.error, "too many columns: " + std::to_string(used) + ", at most " +
                                std::to_string(kCatalogColumns) +
                                " (image, name, master, comment 1 to comment 8)");
    }
    if (row.image.empty()) {
        AddError(row.error, "no image named in the first column");
    } else {
        AddError(row.error, image::CatalogPathProblem(row.image));
    }
    AddError(row.error, dos::FieldProblem(row.name, dos::kNameWidth, "the name"));
    const std::string master = Lower(std::string(Trim(field(2))));
    if (master == "y" || master == "yes") {
        row.master = true;
    } else if (master != "n" && master != "no" && !master.empty()) {
        AddError(row.error, "master is " + Quoted(Trim(field(2))) + ", not y or n");
    }
    for (std::size_t i = 0; i < row.comments.size(); ++i) {
        AddError(row.error, dos::FieldProblem(row.comments[i], dos::kCommentWidth,
                                              "comment " + std::to_string(i + 1)));
    }
    return row;
}

// Whether a path is its own lexically normal form (std::filesystem's), as most paths are:
// no empty, "." or ".." part, though it may begin at the root and end in a slash.
bool LexicallyNormal(std::string_view path) {
    std::size_t begin = path.starts_with('/') ? 1 : 0;
    for (;;) {
        const std::size_t end = path.find('/', begin);
        const std::string_view part = path.substr(begin, end - begin);
        if (part == "." || part == "..") return false;
        if (end == std::string_view::npos) return true;
        if (part.empty()) return false;
        begin = end + 1;
    }
}

bool AllBlank(const RawRecord& record) {
    return record.error.empty() &&
           std::all_of(record.fields.begin(), record.fields.end(),
                       [](const std::string& f) { return Trim(f).empty(); });
}

}  // namespace

Catalog ReadCatalog(std::string_view bytes) {
    Catalog catalog;
    // A line too long to be a row is found before anything is decoded or parsed.
    std::size_t line_start = 0;
    std::size_t lines = 0;
    for (int line = 1; line_start < bytes.size(); ++line, ++lines) {
        // Searched a byte at a time: find_first_of would search its set of two for every byte.
        const auto at = std::find_if(bytes.begin() + static_cast<std::ptrdiff_t>(line_start),
                                     bytes.end(), [](char c) { return c == '\r' || c == '\n'; });
        const auto end = static_cast<std::size_t>(at - bytes.begin());
        if (end - line_start > kMaxCatalogLine) {
            catalog.error = "line " + std::to_string(line) + " is longer than " +
                            std::to_string(kMaxCatalogLine / 1024) +
                            " KiB; a catalogue row is far shorter (is this a catalogue?)";
            return catalog;
        }
        line_start = end + (bytes.substr(end, 2) == "\r\n" ? 2 : 1);
    }
    // UTF-8 is read where it lies; only the PC character set is turned into a text of its own.
    std::string converted;
    std::string_view text;
    if (bytes.starts_with("\xEF\xBB\xBF") && dos::IsUtf8(bytes.substr(3))) {
        text = bytes.substr(3);
    } else if (dos::IsUtf8(bytes)) {
        text = bytes;
    } else {
        catalog.encoding = CatalogEncoding::kCp437;
        converted = dos::Cp437TextToUtf8(bytes);
        text = converted;
    }

    // A row a line at most: room made once, not doubled and moved while a long catalogue is
    // read, when the old rows and the new would be held at once.
    catalog.rows.reserve(lines);
    bool header = true;
    ParseRecords(text, [&](RawRecord&& record) {
        if (!catalog.error.empty()) return;
        if (header) {
            header = false;
            constexpr const char* kHeaderRow =
                "the first row must be the header, image,name,master,comment 1 to comment 8";
            if (!record.error.empty()) {
                catalog.error = "line " + std::to_string(record.line) + ": " + kHeaderRow +
                                ", and it cannot be read: " + record.error;
            } else if (record.fields.empty() ||
                       Lower(std::string(Trim(record.fields[0]))) != "image") {
                const std::string first = record.fields.empty() ? "" : record.fields[0];
                catalog.error = "line " + std::to_string(record.line) + ": " + kHeaderRow +
                                "; its first column is " + QuotedFirstColumn(first) +
                                ", not \"image\"";
            }
            return;
        }
        if (AllBlank(record)) return;
        catalog.rows.push_back(RowOf(std::move(record)));
    });
    if (!catalog.error.empty()) {
        catalog.rows.clear();
        return catalog;
    }
    std::string().swap(converted);

    // The same image twice would give two labels for one diskette: the later rows are refused.
    // The keys are views of the paths, or of their normal forms where a path is not normal.
    std::deque<std::string> normal_forms;
    std::unordered_map<std::string_view, int> first_line;
    first_line.reserve(catalog.rows.size());
    for (CatalogRow& row : catalog.rows) {
        if (row.image.empty()) continue;
        std::string_view key = row.image;
        if (!LexicallyNormal(key)) {
            key = normal_forms.emplace_back(
                std::filesystem::path(row.image).lexically_normal().string());
        }
        const auto [it, inserted] = first_line.emplace(key, row.line);
        if (!inserted) {
            AddError(row.error, "image " + row.image + " is already in the row at line " +
                                    std::to_string(it->second));
        }
    }
    return catalog;
}

Failure CatalogFileFailure(const std::string& path, const platform::FileRead& file) {
    switch (file.kind) {
        case platform::ReadKind::kFolder:  // a folder that can be read is a collection
            return {FailureKind::kUnreadable, path + " is a folder that cannot be read"};
        case platform::ReadKind::kNotAFile:
            return {FailureKind::kUsage, path + " is " + file.error + ", not a catalogue file"};
        case platform::ReadKind::kMissing:
            return {FailureKind::kMissing,
                    "cannot read the catalogue " + path + ": no such file or folder"};
        case platform::ReadKind::kRead:
        case platform::ReadKind::kFailed: break;
    }
    return {FailureKind::kUnreadable,
            "cannot read the catalogue " + path + ": " + image::LowerFirst(file.error)};
}

}  // namespace tvl::batch
