/*
 * Joins several PDF documents into one while they arrive, holding only offsets and page numbers
 * between them. Add reads a document's cross-reference table, gives its objects new numbers and
 * writes them out; Finish then writes a page tree, a catalogue and a table that cover them all.
 * The count of bytes written so far ties the two together, since each offset in the final table is
 * taken from it. Input of an unexpected form is refused rather than repaired.
 */
#include "label/pdf_join.hpp"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <map>
#include <optional>

namespace tvl::label {

namespace {

// The joined document's own page tree and catalogue: numbered first, written last.
constexpr std::size_t kPagesObject = 1;
// offsets_ holds the offset of object n at index n - 1, so these two own its first two entries and
// copied objects start at 3.
constexpr std::size_t kCatalogObject = 2;
Failure CannotJoin() {
    return {FailureKind::kBadContent, "a chunk of the labels' PDF cannot be joined"};
}

bool IsSpace(char c) {
    return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0';
}
bool IsDelimiter(char c) {
    return IsSpace(c) || c == '/' || c == '[' || c == ']' || c == '<' || c == '>' || c == '(' ||
           c == ')' || c == '{' || c == '}' || c == '%';
}
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reads the unsigned number at `at`, moving past it.
std::optional<std::size_t> Number(std::string_view text, std::size_t& at) {
    std::size_t value = 0;
    const char* begin = text.data() + at;
    const auto [end, error] = std::from_chars(begin, text.data() + text.size(), value);
    // No sign or leading space is accepted, and a number too large for size_t fails; in either
    // case `at` stays where it was.
    if (error != std::errc() || end == begin) return std::nullopt;
    at += static_cast<std::size_t>(end - begin);
    return value;
}

void SkipSpace(std::string_view text, std::size_t& at) {
    while (at < text.size() && IsSpace(text[at])) ++at;
}

// "N 0 R" at `at`: N, with `at` moved past the R; else nullopt and `at` unmoved.
std::optional<std::size_t> Reference(std::string_view text, std::size_t& at) {
    std::size_t p = at;
    const std::optional<std::size_t> number = Number(text, p);
    if (!number || p >= text.size() || !IsSpace(text[p])) return std::nullopt;
    SkipSpace(text, p);
    const std::optional<std::size_t> generation = Number(text, p);
    if (!generation || *generation != 0 || p >= text.size() || !IsSpace(text[p]))
        return std::nullopt;
    SkipSpace(text, p);
    // The R must stand alone: in "1 0 RG" it is the start of another word, so that is no
    // reference.
    if (p >= text.size() || text[p] != 'R' || (p + 1 < text.size() && !IsDelimiter(text[p + 1])))
        return std::nullopt;
    at = p + 1;
    return number;
}

// The object number that `key` refers to in `dictionary`: "/Root 12 0 R" gives 12.
std::optional<std::size_t> KeyReference(std::string_view dictionary, std::string_view key) {
    std::size_t at = dictionary.find(key);
    // A key may also occur as a value or as the start of a longer name, so the search goes on
    // until a reference follows. In "/Type /Pages /Pages 1 0 R" the first "/Pages" is passed over
    // and the second gives 1.
    while (at != std::string_view::npos) {
        std::size_t p = at + key.size();
        if (p < dictionary.size() && IsDelimiter(dictionary[p])) {
            SkipSpace(dictionary, p);
            if (const std::optional<std::size_t> object = Reference(dictionary, p)) return object;
        }
        at = dictionary.find(key, at + 1);
    }
    return std::nullopt;
}

// The end of a literal string "( ... )" that begins at `at`, nested parentheses and escapes
// included.
std::size_t StringEnd(std::string_view text, std::size_t at) {
    int depth = 0;
    for (; at < text.size(); ++at) {
        if (text[at] == '\\') {
            // The escaped character is skipped, so in "(a\)b)" the first closing parenthesis does
            // not count and the end is 6. A string that is never closed runs to the end of the
            // text.
            ++at;
        } else if (text[at] == '(') {
            ++depth;
        } else if (text[at] == ')' && --depth == 0) {
            return at + 1;
        }
    }
    return text.size();
}

// `objects` renumbered by `numbers`: every "N 0 R" outside strings and comments; the bytes
// of a stream pass unread.
std::optional<std::string> Renumbered(std::string_view object,
                                      const std::map<std::size_t, std::size_t>& numbers) {
    std::string out;
    out.reserve(object.size() + 16);
    std::size_t at = 0;
    while (at < object.size()) {
        const char c = object[at];
        if (c == '(') {
            const std::size_t end = StringEnd(object, at);
            out.append(object.substr(at, end - at));
            at = end;
        } else if (c == '%') {
            const std::size_t end = object.find_first_of("\r\n", at);
            const std::size_t stop = end == std::string_view::npos ? object.size() : end;
            out.append(object.substr(at, stop - at));
            at = stop;
        } else if (object.compare(at, 6, "stream") == 0 && at > 0 && IsDelimiter(object[at - 1]) &&
                   at + 6 < object.size() && (object[at + 6] == '\n' || object[at + 6] == '\r')) {
            // From the keyword on, the stream's bytes and the end of the object.
            out.append(object.substr(at));
            // As these bytes are copied unchanged, a length given in the stream's dictionary still
            // holds.
            return out;
        } else if (IsDigit(c) && (at == 0 || IsDelimiter(object[at - 1]))) {
            // A number counts only at the start of a word, so the 1 in "/F1" is left alone. In "[1
            // 0 5 0 R]" no reference starts at 1 or at 0, and these are copied as they are; the
            // one at 5 is renumbered.
            std::size_t p = at;
            if (const std::optional<std::size_t> old = Reference(object, p)) {
                const auto found = numbers.find(*old);
                // A reference to an object that is not carried over would dangle, so the whole
                // document is refused.
                if (found == numbers.end()) return std::nullopt;
                out += std::to_string(found->second);
                out += " 0 R";
            } else {
                while (p < object.size() && (IsDigit(object[p]) || object[p] == '.')) ++p;
                if (p == at) ++p;
                out.append(object.substr(at, p - at));
            }
            at = p;
        } else {
            out += c;
            ++at;
        }
    }
    return out;
}

// One document's table: where each object begins, and the trailer's entries.
struct Table {
    std::map<std::size_t, std::size_t> offsets;  // object number to its offset
    // Sorted by position because objects need not lie in the file in the order of their numbers;
    // ObjectBody finds an object's end from it.
    std::vector<std::size_t> starts;             // the same offsets, ascending
    std::size_t xref = 0;
    std::size_t root = 0;
    std::optional<std::size_t> info;
};

// Reads from the end of the file: the last "startxref" gives the table's offset, and the trailer
// follows the table. Only one plain table with a single run of numbers is accepted; a
// cross-reference stream, a second run or a link to an earlier table gives nullopt.
std::optional<Table> ReadTable(std::string_view pdf) {
    Table table;
    const std::size_t start = pdf.rfind("startxref");
    if (start == std::string_view::npos) return std::nullopt;
    std::size_t at = start + 9;
    SkipSpace(pdf, at);
    const std::optional<std::size_t> xref = Number(pdf, at);
    if (!xref || *xref >= start || pdf.compare(*xref, 4, "xref") != 0) return std::nullopt;
    table.xref = *xref;
    at = *xref + 4;
    SkipSpace(pdf, at);
    const std::optional<std::size_t> first = Number(pdf, at);
    SkipSpace(pdf, at);
    const std::optional<std::size_t> count = Number(pdf, at);
    // An entry takes 20 bytes, so a count beyond this cannot be true; the test also bounds the
    // loop below.
    if (!first || !count || *count > pdf.size() / 20) return std::nullopt;
    for (std::size_t n = 0; n < *count; ++n) {
        SkipSpace(pdf, at);
        const std::optional<std::size_t> offset = Number(pdf, at);
        SkipSpace(pdf, at);
        const std::optional<std::size_t> generation = Number(pdf, at);
        SkipSpace(pdf, at);
        if (!offset || !generation || at >= pdf.size()) return std::nullopt;
        const char kind = pdf[at++];
        if (kind == 'n') {
            if (*generation != 0 || *offset >= table.xref) return std::nullopt;
            // The number comes from the entry's position: in a table headed "0 6", the entry at n
            // = 3 is object 3. Free entries are not stored but still take up a number.
            table.offsets[*first + n] = *offset;
        } else if (kind != 'f') {
            return std::nullopt;
        }
    }
    SkipSpace(pdf, at);
    if (pdf.compare(at, 7, "trailer") != 0) return std::nullopt;
    const std::string_view trailer = pdf.substr(at, start - at);
    const std::optional<std::size_t> root = KeyReference(trailer, "/Root");
    if (!root || trailer.find("/Prev") != std::string_view::npos) return std::nullopt;
    table.root = *root;
    // The information dictionary may be absent, unlike the root.
    table.info = KeyReference(trailer, "/Info");
    for (const auto& [number, offset] : table.offsets) table.starts.push_back(offset);
    std::sort(table.starts.begin(), table.starts.end());
    return table;
}

// The object `number` of `pdf`, from its "N 0 obj" to its "endobj", less those two lines'
// keywords: the text between.
std::optional<std::string_view> ObjectBody(std::string_view pdf, const Table& table,
                                           std::size_t number) {
    const auto found = table.offsets.find(number);
    if (found == table.offsets.end()) return std::nullopt;
    // An object ends where the next one, or the table, begins.
    const auto after = std::upper_bound(table.starts.begin(), table.starts.end(), found->second);
    // With objects at 15 and 120 and the table at 300, the first spans 15 to 120 and the second
    // 120 to 300.
    const std::size_t end = after == table.starts.end() ? table.xref : *after;
    std::string_view span = pdf.substr(found->second, end - found->second);
    std::size_t at = 0;
    const std::optional<std::size_t> own = Number(span, at);
    const std::string_view header = " 0 obj";
    // The object's own header must carry the number looked up, which shows that the table's offset
    // really points at it.
    if (!own || *own != number || span.compare(at, header.size(), header) != 0) return std::nullopt;
    // The last "endobj" of the span is taken, so the same word among a stream's bytes does not cut
    // the object short.
    const std::size_t close = span.rfind("endobj");
    if (close == std::string_view::npos || close < at + header.size()) return std::nullopt;
    return span.substr(at + header.size(), close - at - header.size());
}

}  // namespace

PdfJoiner::PdfJoiner(std::function<bool(std::string_view)> out) : out_(std::move(out)) {
    offsets_.resize(kCatalogObject);  // filled when the two are written
}

Status PdfJoiner::Write(std::string_view bytes) {
    if (!out_(bytes))
        return Failure{FailureKind::kCannotWrite, "the joined labels could not be written"};
    // Counted only after the output took the bytes, since the offsets of all later objects are
    // reckoned from this sum.
    written_ += bytes.size();
    return Done();
}

// Everything is checked and built in memory first, and the members change only after the write
// succeeds. A document refused as unjoinable therefore leaves the joiner as it was, and the next
// one can still be added.
Status PdfJoiner::Add(std::string_view document) {
    const std::optional<Table> table = ReadTable(document);
    if (!table || table->offsets.empty()) return CannotJoin();
    const std::optional<std::string_view> catalog = ObjectBody(document, *table, table->root);
    if (!catalog) return CannotJoin();
    const std::optional<std::size_t> tree = KeyReference(*catalog, "/Pages");
    if (!tree) return CannotJoin();
    const std::optional<std::string_view> pages = ObjectBody(document, *table, *tree);
    if (!pages) return CannotJoin();

    // The catalogue and page tree give way to the joined document's own; only the first
    // document's information dictionary is kept.
    std::map<std::size_t, std::size_t> numbers;
    // The old page tree gets the new tree's number, so each page's reference to its parent leads
    // to the joined tree without further work.
    numbers[*tree] = kPagesObject;
    const auto kept = [&](std::size_t number) {
        return number != table->root && number != *tree &&
               (documents_ == 0 || number != table->info);
    };
    // Numbering goes on after the last object written. In a first document of objects 1 to 5 with
    // tree 1 and root 5, objects 2, 3 and 4 become 3, 4 and 5, and the next document starts at 6.
    std::size_t next = offsets_.size() + 1;
    for (const auto& [number, offset] : table->offsets)
        if (kept(number)) numbers[number] = next++;

    // The pages in the tree's order; a tree of more than one level is not cairo's.
    const std::size_t kids = pages->find("/Kids");
    // A failed search is handed on as npos, so the one test below covers a missing key and either
    // missing bracket.
    const std::size_t open = kids == std::string_view::npos ? kids : pages->find('[', kids);
    const std::size_t close = open == std::string_view::npos ? open : pages->find(']', open);
    if (close == std::string_view::npos) return CannotJoin();
    std::vector<std::size_t> order;
    for (std::size_t at = open + 1; at < close;) {
        SkipSpace(*pages, at);
        if (at >= close) break;
        const std::optional<std::size_t> page = Reference(*pages, at);
        // A page must be listed in the table and be carried over; otherwise it would have no new
        // number to put in the page list.
        if (!page || !kept(*page) || !numbers.contains(*page)) return CannotJoin();
        const std::optional<std::string_view> body = ObjectBody(document, *table, *page);
        // A child that is itself a page tree node would need its parents kept, so it is refused.
        if (!body || body->find("/Type /Pages") != std::string_view::npos) return CannotJoin();
        order.push_back(numbers[*page]);
    }
    if (order.empty()) return CannotJoin();

    // The document's objects are joined whole before any of them is written: one write a
    // document, not one an object (thousands a long run), and nothing of a document that
    // cannot be joined.
    std::string joined;
    joined.reserve(document.size());
    if (documents_ == 0) {
        // The header: the version line and the line that marks the file as binary.
        const std::size_t first = table->starts.front();
        if (document.compare(0, 5, "%PDF-") != 0) return CannotJoin();
        // Later documents add no header, for a PDF has just one, at its start.
        joined.append(document.substr(0, first));
    }
    std::vector<std::size_t> offsets;
    for (const auto& [number, offset] : table->offsets) {
        if (!kept(number)) continue;
        const std::optional<std::string_view> body = ObjectBody(document, *table, number);
        if (!body) return CannotJoin();
        const std::optional<std::string> renumbered = Renumbered(*body, numbers);
        if (!renumbered) return CannotJoin();
        // Taken before the object's number is appended, because a table entry points at that
        // number. If 5000 bytes are written and 200 are waiting in joined, the object lies at
        // 5200.
        offsets.push_back(written_ + joined.size());
        joined += std::to_string(numbers[number]);
        joined += " 0 obj";
        // The body still has the line breaks that stood after "obj" and before "endobj", so none
        // are added.
        joined += *renumbered;
        joined += "endobj\n";
    }
    if (Status written = Write(joined); !written) return written;
    // An information object that the table does not list yields 0 here, and Finish then leaves the
    // entry out.
    if (documents_ == 0 && table->info) info_ = numbers[*table->info];
    // These offsets must follow the order in which the numbers were given. Both loops walk the
    // same ascending map and skip the same objects, which keeps object n at index n - 1.
    offsets_.insert(offsets_.end(), offsets.begin(), offsets.end());
    pages_.insert(pages_.end(), order.begin(), order.end());
    ++documents_;
    return Done();
}

// To be called once, after the last Add: it writes the end of the file. The two reserved objects
// come last because the page list is complete only now.
Status PdfJoiner::Finish() {
    if (documents_ == 0) return Failure{FailureKind::kUsage, "there are no labels to draw"};
    std::string tail;
    offsets_[kPagesObject - 1] = written_;
    tail += std::to_string(kPagesObject) + " 0 obj\n<< /Type /Pages\n   /Kids [";
    for (const std::size_t page : pages_) tail += " " + std::to_string(page) + " 0 R";
    tail += " ]\n   /Count " + std::to_string(pages_.size()) + "\n>>\nendobj\n";
    // The catalogue starts where the page tree's text ends, so its offset must be taken at exactly
    // this point.
    offsets_[kCatalogObject - 1] = written_ + tail.size();
    tail += std::to_string(kCatalogObject) + " 0 obj\n<< /Type /Catalog\n   /Pages " +
            std::to_string(kPagesObject) + " 0 R\n>>\nendobj\n";
    const std::size_t xref = written_ + tail.size();
    // Entry 0 is the fixed head of the free list and holds no object, hence the one added to the
    // count: 5 objects give "0 6" here and /Size 6 below.
    tail += "xref\n0 " + std::to_string(offsets_.size() + 1) + "\n0000000000 65535 f \n";
    char entry[32];
    for (const std::size_t offset : offsets_) {
        // Each entry must be exactly 20 bytes, as readers find entry n by multiplying. The space
        // before the line end is part of that: 10 digits, a space, 5 digits, a space, the letter,
        // a space and the newline.
        std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
        tail += entry;
    }
    tail += "trailer\n<< /Size " + std::to_string(offsets_.size() + 1) + "\n   /Root " +
            std::to_string(kCatalogObject) + " 0 R\n";
    // Object numbers start at 1, so 0 can stand for no information dictionary.
    if (info_ != 0) tail += "   /Info " + std::to_string(info_) + " 0 R\n";
    tail += ">>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return Write(tail);
}

}  // namespace tvl::label
