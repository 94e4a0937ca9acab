#include "label/sheet_mark.hpp"

#include <cstdint>

namespace tvl::label {

namespace {

constexpr std::string_view kSvgMark = "<!-- Software: tvl label -->\n";
constexpr std::string_view kPngSignature = "\x89PNG\r\n\x1a\n";
// The signature, then the header chunk: its length (13), its type, its 13 bytes, its CRC.
constexpr std::string_view kPngHeaderStart("\0\0\0\x0dIHDR", 8);
constexpr std::size_t kPngMarkAt = 8 + 4 + 4 + 13 + 4;

std::uint32_t Crc32(std::string_view bytes) {
    std::uint32_t crc = 0xFFFFFFFFU;
    for (const char c : bytes) {
        crc ^= static_cast<std::uint8_t>(c);
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1U) ^ (0xEDB88320U & (0U - (crc & 1U)));
    }
    return ~crc;
}

void PutBigEndian(std::string& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out += static_cast<char>((value >> static_cast<unsigned>(shift)) & 0xFFU);
}

// The whole "tEXt" chunk "Software" = "tvl label": the same bytes in every PNG tvl draws.
const std::string& PngMark() {
    static const std::string kChunk = [] {
        std::string typed = "tEXtSoftware";
        typed += '\0';
        typed += "tvl label";
        std::string bytes;
        PutBigEndian(bytes, static_cast<std::uint32_t>(typed.size() - 4));
        bytes += typed;
        PutBigEndian(bytes, Crc32(typed));
        return bytes;
    }();
    return kChunk;
}

bool IsPngWithHeader(std::string_view bytes) {
    return bytes.size() >= kPngMarkAt && bytes.starts_with(kPngSignature) &&
           bytes.substr(kPngSignature.size()).starts_with(kPngHeaderStart);
}

// The end of an SVG's XML declaration line, where the mark goes; npos for a document without
// one.
std::size_t SvgMarkAt(std::string_view bytes) {
    if (!bytes.starts_with("<?xml")) return std::string_view::npos;
    const std::size_t end = bytes.find('\n');
    return end == std::string_view::npos ? end : end + 1;
}

}  // namespace

std::string MarkSheet(LabelFormat format, std::string document) {
    if (format == LabelFormat::kPng && IsPngWithHeader(document)) {
        document.insert(kPngMarkAt, PngMark());
    } else if (format == LabelFormat::kSvg) {
        if (const std::size_t at = SvgMarkAt(document); at != std::string::npos)
            document.insert(at, kSvgMark);
    }
    return document;
}

bool DrawnByTvl(std::string_view head) {
    if (IsPngWithHeader(head)) return head.substr(kPngMarkAt).starts_with(PngMark());
    const std::size_t at = SvgMarkAt(head);
    if (at == std::string_view::npos) return false;
    const std::string_view rest = head.substr(at);
    return rest.starts_with(kSvgMark) && rest.substr(kSvgMark.size()).starts_with("<svg");
}

}  // namespace tvl::label
