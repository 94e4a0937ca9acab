// The mark in the sheets tvl draws: each SVG and PNG sheet carries it where the reader looks,
// the marked files stay sound for the field's tools, and no file without it (another
// program's SVG or PNG, a diskette image, a catalogue, a mark out of its place) passes for one.
#include "label/sheet_mark.hpp"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <string>

#include "label/label_draw.hpp"
#include "label/label_layout.hpp"
#include "label/label_stock.hpp"
#include "label_samples.hpp"
#include "platform/child_process.hpp"
#include "support/disk_images.hpp"

namespace tvl::label {
namespace {

// The sheets of `labels` labels as the drawing gives them.
std::vector<std::string> Drawn(LabelFormat format, int labels) {
    RenderOptions options;
    options.format = format;
    options.stock = *ChooseStock("disk35-letter");
    // At 30 dots an inch a letter sheet is about 255 by 330 pixels, which is enough here: the
    // tests look at chunks and marks, not at the picture.
    options.png_dpi = 30;
    const std::vector<Label> laid = LayOutLabels(testing::Record("GAMES", 3), testing::Names(3));
    std::vector<Label> many;
    // Copies of the first label alone fill the sheets, so the number of sheets depends on `labels`
    // and the stock, not on how many labels the record gives.
    for (int i = 0; i < labels; ++i) many.push_back(laid.front());
    Result<LabelDocuments> rendered = DrawLabels(many, options);
    EXPECT_TRUE(rendered) << rendered.message();
    if (!rendered) return {};
    return std::move(*rendered);
}

// Reads four bytes, the highest first, so 00 00 00 0D gives 13. Each goes through uint8_t because
// a plain char may be signed: 0x89 would then widen to a negative number and spoil the bits above
// it. The caller sees to it that four bytes are there.
std::uint32_t BigEndian(const std::string& bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) value = (value << 8U) | std::uint8_t(bytes[at + i]);
    return value;
}

// The chunks of a PNG: type and data, each checked against its CRC with zlib.
std::vector<std::pair<std::string, std::string>> PngChunks(const std::string& png) {
    std::vector<std::pair<std::string, std::string>> chunks;
    // The chunks start after the signature of 8 bytes. A chunk without data takes 12 bytes
    // (length, type, CRC), so the bound still admits IEND when it ends exactly at the end of the
    // file.
    for (std::size_t at = 8; at + 12 <= png.size();) {
        const std::uint32_t length = BigEndian(png, at);
        // The CRC covers the type and the data but not the length, so the piece checked starts 4
        // bytes into the chunk.
        const std::string typed = png.substr(at + 4, 4 + length);
        const auto* bytes = reinterpret_cast<const Bytef*>(typed.data());
        EXPECT_EQ(BigEndian(png, at + 8 + length),
                  crc32(crc32(0, nullptr, 0), bytes, static_cast<uInt>(typed.size())))
            << typed.substr(0, 4);
        chunks.emplace_back(typed.substr(0, 4), typed.substr(4));
        at += 12 + length;
    }
    return chunks;
}

TEST(SheetMark, EverySheetTvlDrawsCarriesItAndStaysSound) {
    const tavello::testing::ScratchFolder scratch;
    // 30 labels: four sheets of disk35-letter, each its own document.
    const std::vector<std::string> svgs = Drawn(LabelFormat::kSvg, 30);
    const std::vector<std::string> pngs = Drawn(LabelFormat::kPng, 30);
    // A sheet holds 9 labels, 3 across and 3 down, so 30 labels fill three sheets and put 3 on a
    // fourth.
    ASSERT_EQ(svgs.size(), 4u);
    ASSERT_EQ(pngs.size(), 4u);
    for (std::size_t i = 0; i < svgs.size(); ++i) {
        SCOPED_TRACE("sheet " + std::to_string(i + 1));
        // The reader gets only the head of the file, so the mark has to lie whole within these
        // bytes.
        EXPECT_TRUE(DrawnByTvl(svgs[i].substr(0, kSheetHeadBytes)));
        EXPECT_TRUE(DrawnByTvl(pngs[i].substr(0, kSheetHeadBytes)));
        // An XML declaration may stand only at the very start of a document, so the mark comes
        // after it and before the root element.
        EXPECT_TRUE(
            svgs[i].starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                "<!-- Software: tvl label -->\n<svg"))
            << svgs[i].substr(0, 120);
        // The header first, then the mark, then what the drawing wrote, each chunk whole.
        const auto chunks = PngChunks(pngs[i]);
        ASSERT_GE(chunks.size(), 3u);
        EXPECT_EQ(chunks[0].first, "IHDR");
        EXPECT_EQ(chunks[1].first, "tEXt");
        // The length is given because the text holds a NUL, where a plain literal would end: 8
        // bytes of keyword, the NUL and 9 bytes of text make 18.
        EXPECT_EQ(chunks[1].second, std::string("Software\0tvl label", 18));
        EXPECT_EQ(chunks.back().first, "IEND");
        const std::string svg = scratch.File("sheet.svg");
        const std::string png = scratch.File("sheet.png");
        tavello::testing::WriteBytes(svg, svgs[i]);
        tavello::testing::WriteBytes(png, pngs[i]);
        // The second tool runs only when the first accepts the file, and a failure of either one
        // gives a status other than 0.
        const tavello::testing::ShellResult sound = tavello::testing::RunShell(
            "xmllint --noout " + tavello::testing::Quote(svg) + " && rsvg-convert -o " +
            tavello::testing::Quote(scratch.File("svg.png")) + " " + tavello::testing::Quote(svg));
        EXPECT_EQ(sound.status, 0) << sound.err;
    }
    // Other formats are left as they are.
    EXPECT_EQ(MarkSheet(LabelFormat::kPdf, "%PDF-1.7\n"), "%PDF-1.7\n");
    // The format alone is not enough: bytes that are no PNG come back unchanged even when PNG is
    // asked for.
    EXPECT_EQ(MarkSheet(LabelFormat::kPng, "not a PNG"), "not a PNG");
}

// Most of the refused files are a real sheet with a small change, so that the verdict turns on the
// mark and not on some other difference.
TEST(SheetMark, OnlyASheetTvlDrewPassesForOne) {
    const std::string svg = Drawn(LabelFormat::kSvg, 1).front();
    const std::string png = Drawn(LabelFormat::kPng, 1).front();
    const std::string svg_mark = "<!-- Software: tvl label -->\n";
    // The mark follows the signature (8 bytes) and the whole IHDR chunk (12 and 13 bytes of data):
    // 8 + 25 = 33.
    const std::size_t png_mark_at = 33;
    const std::size_t png_mark_size = 12 + 18;
    std::string unmarked_svg = svg;
    // Were the mark not found, erase would throw at npos, so an unchanged sheet cannot slip
    // through as the unmarked one.
    unmarked_svg.erase(unmarked_svg.find(svg_mark), svg_mark.size());
    std::string unmarked_png = png;
    unmarked_png.erase(png_mark_at, png_mark_size);
    std::string wrong_crc = png;
    // The last byte of the chunk ends its CRC. Flipping one bit makes it wrong whatever its value
    // was.
    wrong_crc[png_mark_at + png_mark_size - 1] ^= 1;
    std::string other_software = png;
    // 8 bytes of length and type, then 9 of "Software" and its NUL, lead to the first letter of
    // the text.
    other_software[png_mark_at + 8 + 9] = 'T';  // "tvl label" -> "Tvl label"
    std::string mark_further_on = unmarked_svg;
    mark_further_on.insert(mark_further_on.find("<defs>"), svg_mark);
    tavello::testing::ScratchFolder scratch;
    tavello::testing::MakeDiskette(scratch.File("two.img"), 360, {{"A.TXT", 9}});
    const struct {
        const char* what;
        std::string head;
        bool drawn;
    } cases[] = {
        {"an SVG sheet tvl drew", svg, true},
        {"a PNG sheet tvl drew", png, true},
        {"the first bytes alone of a sheet tvl drew", png.substr(0, kSheetHeadBytes), true},
        {"the same SVG without the mark (another program's)", unmarked_svg, false},
        {"the same PNG without the mark (another program's)", unmarked_png, false},
        {"a PNG whose mark has a wrong CRC", wrong_crc, false},
        {"a PNG of other software", other_software, false},
        {"an SVG with the mark further on", mark_further_on, false},
        {"an SVG that is only the mark", "<?xml version=\"1.0\"?>\n" + svg_mark, false},
        {"a PNG cut before its mark", png.substr(0, png_mark_at + 10), false},
        {"a small hand-made SVG", "<svg xmlns=\"http://www.w3.org/2000/svg\"/>\n", false},
        {"a catalogue", "image,name,master\ntwo.img,Two,n\n", false},
        {"a diskette image", scratch.Read("two.img").substr(0, kSheetHeadBytes), false},
        {"an empty file", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // substr takes what there is when a file is shorter than the head, so whole sheets, short
        // files and the empty one all go the same way.
        EXPECT_EQ(DrawnByTvl(c.head.substr(0, kSheetHeadBytes)), c.drawn);
    }
}

}  // namespace
}  // namespace tvl::label
