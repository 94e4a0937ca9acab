/*
 * Tells the form of a DAT from its first bytes and hands the stream to the matching reader.
 * ReadDatIfAny reads a head, LooksLikeDat judges it, and a ReplayedStream gives the head back
 * before the rest, as a DatStream cannot be rewound. ReadDat does the same for a file that must be
 * a DAT: there the empty optional becomes a failure.
 */
#include "dat/dat_reader.hpp"

#include <cctype>
#include <optional>
#include <vector>

#include "dat/rom_fields.hpp"

namespace tvl::dat {

namespace {

// Hands back the bytes read to tell the form before the rest of the stream.
class ReplayedStream : public DatStream {
  public:
    ReplayedStream(std::string head, DatStream& rest) : head_(std::move(head)), rest_(rest) {}
    Result<std::size_t> Read(std::span<char> out) override {
        // The head and the rest are never joined in one read. The short count at the seam does no
        // harm, as only 0 means the end.
        if (given_ < head_.size()) {
            const std::size_t count = std::min(out.size(), head_.size() - given_);
            head_.copy(out.data(), count, given_);
            given_ += count;
            return count;
        }
        return rest_.Read(out);
    }

  private:
    std::string head_;
    std::size_t given_ = 0;
    DatStream& rest_;
};

std::string_view SkipBlanks(std::string_view text) {
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())) != 0)
        text.remove_prefix(1);
    return text;
}

}  // namespace

bool LooksLikeDat(std::string_view head) {
    const std::string_view text = SkipBlanks(head);
    if (text.starts_with("<")) return true;
    std::size_t word = 0;
    while (word < text.size() && std::isalpha(static_cast<unsigned char>(text[word])) != 0) ++word;
    // "clrmamepro (" passes with a word of 10 letters; "Hello world" fails, as no "(" follows the
    // first word.
    return word > 0 && SkipBlanks(text.substr(word)).starts_with("(");
}

Result<std::optional<Dat>> ReadDatIfAny(DatStream& stream, const std::string& file) {
    // Enough of the start to see the first thing past blanks and a byte-order mark.
    std::string head;
    std::vector<char> buffer(4096);
    while (head.size() < 4096) {
        // A stream may give less than asked, hence the loop. Asking only for what is missing keeps
        // the head within 4096 bytes.
        const Result<std::size_t> got = stream.Read(std::span(buffer).first(4096 - head.size()));
        if (!got) return got.failure();
        if (*got == 0) break;
        head.append(buffer.data(), *got);
        if (!SkipBlanks(head).empty() && head.size() >= 64) break;
    }
    if (!LooksLikeDat(head)) return std::optional<Dat>();
    const bool xml = SkipBlanks(head).starts_with("<");
    ReplayedStream whole(std::move(head), stream);
    Result<Dat> read = xml ? ReadXmlDat(whole, file) : ReadClrmameproDat(whole, file);
    if (!read) return read.failure();
    return std::optional<Dat>(std::move(*read));
}

Result<Dat> ReadDat(DatStream& stream, const std::string& file) {
    Result<std::optional<Dat>> read = ReadDatIfAny(stream, file);
    if (!read) return read.failure();
    if (!*read) return DatFailure(file, 1, "not a DAT file: neither XML nor clrmamepro text");
    return std::move(**read);
}

}  // namespace tvl::dat
