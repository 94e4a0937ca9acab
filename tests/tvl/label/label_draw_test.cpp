// Drawn labels checked with the field's own tools: the page is the sheet (pdfinfo), the font
// travels with the PDF (pdffonts), every word of every label stands inside that label's place
// on the sheet and in reading order (pdftotext -bbox-layout), --skip and --offset move it,
// the files are sound (qpdf --check, rsvg-convert), and the same labels give the same bytes.
// The drawing code is linked in here; the tests of `tvl label` draw through the loaded module.
#include "label/label_draw.hpp"

#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <thread>

#include "label/label_layout.hpp"
#include "label/label_text.hpp"
#include "label_samples.hpp"
#include "support/captured_run.hpp"
#include "support/disk_images.hpp"

namespace tvl::label {
namespace {

using testing::Names;
using testing::Record;

constexpr double kPt = 72.0 / 25.4;

using Tool = tavello::testing::ToolRun;
using tavello::testing::RunTool;

class LabelDrawTest : public ::testing::Test {
  protected:
    std::string Save(const std::string& name, const std::string& bytes) {
        const std::string path = (folder_ / name).string();
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    static RenderOptions Options(LabelFormat format, const char* stock = "disk35-letter") {
        RenderOptions options;
        options.format = format;
        options.stock = *ChooseStock(stock);
        return options;
    }

    static std::string Render(const std::vector<Label>& labels, const RenderOptions& options) {
        const Result<LabelDocuments> rendered = DrawLabels(labels, options);
        EXPECT_TRUE(rendered) << rendered.message();
        if (!rendered) return {};
        EXPECT_EQ(rendered->size(), 1u);
        return rendered->empty() ? std::string() : rendered->front();
    }

    // A folder of its own, so that runs side by side never share one.
    tavello::testing::ScratchFolder scratch_;
    std::filesystem::path folder_ = scratch_.path();
};

// Three labels of one diskette: 120 names and eight comments.
std::vector<Label> ThreeLabels() {
    std::vector<std::string> comments;
    for (int i = 1; i <= 8; ++i) comments.push_back("comment number " + std::to_string(i));
    return LayOutLabels(Record("ARCHIVE", 120, comments), Names(120));
}

struct Word {
    int page;
    double x_min, y_min, x_max, y_max;  // points from the top-left corner
    std::string text;
};

std::vector<Word> Words(const std::string& bbox_html) {
    std::vector<Word> words;
    static const std::regex kPage("<page ");
    static const std::regex kWord(
        "<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">"
        "([^<]*)</word>");
    int page = -1;
    std::istringstream lines(bbox_html);
    for (std::string line; std::getline(lines, line);) {
        if (std::regex_search(line, kPage)) ++page;
        std::smatch m;
        if (std::regex_search(line, m, kWord))
            words.push_back(
                {page, std::stod(m[1]), std::stod(m[2]), std::stod(m[3]), std::stod(m[4]), m[5]});
    }
    return words;
}

std::vector<std::string> ExpectedWords(const Label& label) {
    std::vector<std::string> words;
    for (const std::string& line : label.Lines()) {
        std::istringstream split(line);
        for (std::string word; split >> word;) words.push_back(word);
    }
    return words;
}

// Every label's words, and only those, inside its place on its page, in reading order.
void ExpectLabelsInPlace(const std::vector<Word>& words, const std::vector<Label>& labels,
                         const RenderOptions& options) {
    const LabelStock& stock = options.stock;
    std::vector<bool> used(words.size(), false);
    for (std::size_t n = 0; n < labels.size(); ++n) {
        SCOPED_TRACE("label " + std::to_string(n + 1));
        const LabelSlot slot = SlotOf(stock, options.skip, n);
        const double left = (options.offset_x + options.scale_x * slot.x) * kPt;
        const double top = (options.offset_y + options.scale_y * slot.y) * kPt;
        const double right = left + options.scale_x * stock.label_width * kPt;
        const double bottom = top + options.scale_y * stock.label_height * kPt;
        std::vector<Word> inside;
        for (std::size_t i = 0; i < words.size(); ++i) {
            const Word& w = words[i];
            const double cx = (w.x_min + w.x_max) / 2;
            const double cy = (w.y_min + w.y_max) / 2;
            if (w.page != slot.sheet || cx < left || cx > right || cy < top || cy > bottom)
                continue;
            EXPECT_GE(w.x_min, left - 0.01) << w.text;
            EXPECT_LE(w.x_max, right + 0.01) << w.text;
            EXPECT_GE(w.y_min, top - 0.01) << w.text;
            EXPECT_LE(w.y_max, bottom + 0.01) << w.text;
            inside.push_back(w);
            used[i] = true;
        }
        std::stable_sort(inside.begin(), inside.end(), [](const Word& a, const Word& b) {
            if (std::abs(a.y_min - b.y_min) > 0.5) return a.y_min < b.y_min;
            return a.x_min < b.x_min;
        });
        std::vector<std::string> texts;
        for (const Word& w : inside) texts.push_back(w.text);
        EXPECT_EQ(texts, ExpectedWords(labels[n]));
    }
    for (std::size_t i = 0; i < words.size(); ++i)
        EXPECT_TRUE(used[i]) << "\"" << words[i].text << "\" outside every label";
}

TEST_F(LabelDrawTest, PdfPageIsTheSheetOfEveryStock) {
    for (const char* stock : {"disk35-letter", "disk35-a4", "disk525-cont", "70x52"}) {
        SCOPED_TRACE(stock);
        const RenderOptions options = Options(LabelFormat::kPdf, stock);
        const std::string pdf = Save("sheet.pdf", Render(ThreeLabels(), options));
        const Tool info = RunTool({"pdfinfo", pdf});
        ASSERT_EQ(info.code, 0) << info.err;
        std::smatch m;
        ASSERT_TRUE(
            std::regex_search(info.out, m, std::regex("Page size: +([0-9.]+) x ([0-9.]+) pts")))
            << info.out;
        EXPECT_NEAR(std::stod(m[1]), options.stock.sheet_width * kPt, 0.01);
        EXPECT_NEAR(std::stod(m[2]), options.stock.sheet_height * kPt, 0.01);
        const int sheets = SheetCount(options.stock, 0, 3);
        EXPECT_TRUE(
            std::regex_search(info.out, std::regex("Pages: +" + std::to_string(sheets) + "\n")))
            << info.out;
        EXPECT_EQ(RunTool({"qpdf", "--check", pdf}).code, 0);
    }
}

TEST_F(LabelDrawTest, PdfEmbedsTheMonospaceFont) {
    const std::string pdf = Save("font.pdf", Render(ThreeLabels(), Options(LabelFormat::kPdf)));
    const Tool fonts = RunTool({"pdffonts", pdf});
    ASSERT_EQ(fonts.code, 0) << fonts.err;
    std::istringstream lines(fonts.out);
    int listed = 0;
    std::string line;
    std::getline(lines, line);  // the header
    std::getline(lines, line);  // the rule under it
    while (std::getline(lines, line)) {
        ++listed;
        EXPECT_NE(line.find("DejaVuSansMono"), std::string::npos) << line;
        EXPECT_NE(line.find(" yes yes "), std::string::npos) << "not embedded: " << line;
    }
    EXPECT_EQ(listed, 2);  // the body, and the heading in bold of the same advance
    EXPECT_NE(fonts.out.find("DejaVuSansMono-Bold "), std::string::npos) << fonts.out;
}

TEST_F(LabelDrawTest, EveryWordStandsInsideItsLabelInOrder) {
    struct Case {
        const char* what;
        const char* stock;
        int skip;
        double offset_x, offset_y;
        double scale_x = 1, scale_y = 1;
    };
    const Case cases[] = {
        {"from the first place", "disk35-letter", 0, 0, 0},
        {"skip 4: the middle of the sheet", "disk35-letter", 4, 0, 0},
        {"skip 8: onto a second sheet", "disk35-letter", 8, 0, 0},
        {"offset left and up (the page edge clips nothing)", "disk35-letter", 0, -2.5, -3.5},
        {"offset right and down", "disk35-letter", 3, 2, 5},
        {"A4 sheet, skip 1 and offset", "disk35-a4", 1, -2, 4},
        {"continuous labels, a page each", "disk525-cont", 0, 0, 0},
        {"scaled smaller across, larger down", "disk35-letter", 0, 0, 0, 0.97, 1.02},
        {"scaled and offset, from the sheet's corner", "disk35-a4", 5, 1.5, -1, 1.03, 0.98},
    };
    const std::vector<Label> labels = ThreeLabels();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RenderOptions options = Options(LabelFormat::kPdf, c.stock);
        options.skip = c.skip;
        options.offset_x = c.offset_x;
        options.offset_y = c.offset_y;
        options.scale_x = c.scale_x;
        options.scale_y = c.scale_y;
        const std::string pdf = Save("words.pdf", Render(labels, options));
        const Tool text = RunTool({"pdftotext", "-bbox-layout", pdf, "-"});
        ASSERT_EQ(text.code, 0) << text.err;
        const std::vector<Word> words = Words(text.out);
        ASSERT_FALSE(words.empty());
        ExpectLabelsInPlace(words, labels, options);
    }
}

TEST_F(LabelDrawTest, TextFillsThePrintableWidthOrHeight) {
    for (const LabelStock& stock : BuiltInStocks()) {
        SCOPED_TRACE(stock.name);
        RenderOptions options = Options(LabelFormat::kPdf, stock.name.c_str());
        // 11 lines of names and a comment of 64 columns: all 13 lines of one label.
        const LabelRecord record = Record("WIDTH", 55, {std::string(64, 'W')});
        const std::vector<Label> labels = LayOutLabels(record, Names(55));
        ASSERT_EQ(labels.size(), 1u);
        const std::string pdf = Save("fill.pdf", Render(labels, options));
        const std::vector<Word> words = Words(RunTool({"pdftotext", "-bbox-layout", pdf, "-"}).out);
        const auto full = std::find_if(words.begin(), words.end(), [](const Word& w) {
            return w.text == std::string(64, 'W');
        });
        ASSERT_NE(full, words.end());
        const TextArea area = LabelTextArea(stock, 0, 0);
        const double width = (full->x_max - full->x_min) / kPt;
        const double last_bottom = words.back().y_max / kPt - stock.layouts.front().top;
        // Either the 64 columns take the whole printable width, or the 13 lines its height.
        const bool fills_width = std::abs(width - area.width) < 0.05 * area.width;
        const bool fills_height = last_bottom > stock.padding + 0.9 * area.height;
        EXPECT_TRUE(fills_width || fills_height) << width << " of " << area.width;
        EXPECT_LE(width, area.width + 0.01);
    }
}

// The tops of a label's 13 lines, from the first word of each, in points.
std::vector<double> LineTops(const std::vector<Word>& words) {
    std::vector<double> tops;
    for (const Word& w : words)
        if (tops.empty() || w.y_min > tops.back() + 0.5) tops.push_back(w.y_min);
    return tops;
}

TEST_F(LabelDrawTest, TheThirteenLinesSpreadDownTheSafeAreaCentred) {
    struct Case {
        const char* stock;
        bool pitch_at_most;  // the pitch 1.6 lines (room to spare), else the height / 13
        double filled;       // the share of the safe height the 13 lines take at least
    };
    const Case cases[] = {
        {"disk35-letter", true, 0.6},
        {"disk35-a4", true, 0.6},
        {"disk525-cont", false, 0.99},  // the block fits both ways: as tight as ever
        {"70x52", true, 0.85},
    };
    // A word at the start of every line: the heading and twelve body lines.
    std::vector<std::string> comments;
    for (int i = 1; i <= 8; ++i) comments.push_back("C" + std::to_string(i));
    const std::vector<Label> labels = LayOutLabels(Record("FULL", 20, comments), Names(20));
    ASSERT_EQ(labels.size(), 1u);
    ASSERT_EQ(labels[0].body.size(), kLabelBodyLines);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stock);
        const RenderOptions options = Options(LabelFormat::kPdf, c.stock);
        const std::string pdf = Save("spread.pdf", Render(labels, options));
        const std::vector<Word> words = Words(RunTool({"pdftotext", "-bbox-layout", pdf, "-"}).out);
        const std::vector<double> tops = LineTops(words);
        ASSERT_EQ(tops.size(), kLabelLines);
        const double pitch = (tops.back() - tops.front()) / double(kLabelLines - 1);
        for (std::size_t i = 1; i < tops.size(); ++i)
            EXPECT_NEAR(tops[i] - tops[i - 1], pitch, 0.01) << "line " << i + 1;
        const double line = words.front().y_max - words.front().y_min;
        const TextArea area = LabelTextArea(options.stock, SlotOf(options.stock, 0, 0).x,
                                            SlotOf(options.stock, 0, 0).y);
        const double height = area.height * kPt;
        if (c.pitch_at_most) {
            EXPECT_NEAR(pitch, 1.6 * line, 0.02 * line);
        } else {
            EXPECT_NEAR(pitch, height / double(kLabelLines), 0.01);
        }
        const double above = tops.front() - area.y * kPt;
        const double below = area.y * kPt + height - (tops.back() + pitch);
        EXPECT_NEAR(above, below, 0.2) << "the block is not centred";
        EXPECT_GE(double(kLabelLines) * pitch, c.filled * height);
    }
}

TEST_F(LabelDrawTest, EveryPcCharacterIsDrawnAndReadBack) {
    Label label;
    label.heading = "ALL";
    // Not the blank, nor 0xFF, the no-break space, which pdftotext reads as a blank.
    for (int first = 1; first < 255; first += 64) {
        std::string line;
        for (int byte = first; byte < first + 64 && byte < 255; ++byte)
            if (byte != ' ') line += static_cast<char>(byte);
        label.body.push_back(line);
    }
    const std::string pdf = Save("all.pdf", Render({label}, Options(LabelFormat::kPdf)));
    const Tool text = RunTool({"pdftotext", "-enc", "UTF-8", pdf, "-"});
    ASSERT_EQ(text.code, 0) << text.err;
    // Whitespace aside (pdftotext makes its own), the text is the PC characters' glyphs.
    const auto squeeze = [](const std::string& in) {
        std::string out;
        for (const char c : in)
            if (c != ' ' && c != '\n' && c != '\f') out += c;
        return out;
    };
    std::string expected;
    for (const std::string& line : label.Lines()) expected += LabelLineUtf8(line);
    EXPECT_EQ(squeeze(text.out), squeeze(expected));
}

TEST_F(LabelDrawTest, SameLabelsGiveTheSameBytesAndTheDateComesFromTheEpoch) {
    const std::vector<Label> labels = ThreeLabels();
    RenderOptions options = Options(LabelFormat::kPdf);
    const std::string first = Render(labels, options);
    EXPECT_EQ(Render(labels, options), first);
    Tool info = RunTool({"pdfinfo", Save("plain.pdf", first)});
    EXPECT_EQ(info.out.find("CreationDate"), std::string::npos) << info.out;

    options.creation_time = 1700000000;  // 2023-11-14 22:13:20 UTC
    const std::string dated = Render(labels, options);
    EXPECT_EQ(Render(labels, options), dated);
    info = RunTool({"pdfinfo", "-isodates", Save("dated.pdf", dated)});
    EXPECT_NE(info.out.find("CreationDate:    2023-11-14T22:13:20"), std::string::npos) << info.out;

    RenderOptions ps = Options(LabelFormat::kPs);
    const std::string postscript = Render(labels, ps);
    EXPECT_EQ(postscript.rfind("%!PS-Adobe-3.0", 0), 0u);
    EXPECT_EQ(postscript.find("%%CreationDate"), std::string::npos);
    EXPECT_EQ(Render(labels, ps), postscript);
    ps.creation_time = 1700000000;
    EXPECT_NE(Render(labels, ps).find("%%CreationDate: 2023-11-14T22:13:20Z\n"), std::string::npos);
}

TEST_F(LabelDrawTest, SvgIsOneSoundDocumentPerSheet) {
    RenderOptions options = Options(LabelFormat::kSvg);
    options.skip = 8;  // the first label on sheet 1, the other two on sheet 2
    const Result<LabelDocuments> rendered = DrawLabels(ThreeLabels(), options);
    ASSERT_TRUE(rendered) << rendered.message();
    ASSERT_EQ(rendered->size(), 2u);
    for (std::size_t i = 0; i < rendered->size(); ++i) {
        SCOPED_TRACE("sheet " + std::to_string(i + 1));
        const std::string& svg = (*rendered)[i];
        EXPECT_NE(svg.find("width=\"612pt\" height=\"792pt\""), std::string::npos);
        const std::string path = Save("sheet.svg", svg);
        const std::string png = (folder_ / "svg.png").string();
        const Tool convert =
            RunTool({"rsvg-convert", "--dpi-x", "72", "--dpi-y", "72", "-o", png, path});
        ASSERT_EQ(convert.code, 0) << convert.err;
        cairo_surface_t* image = cairo_image_surface_create_from_png(png.c_str());
        ASSERT_EQ(cairo_surface_status(image), CAIRO_STATUS_SUCCESS);
        EXPECT_EQ(cairo_image_surface_get_width(image), 612);
        EXPECT_EQ(cairo_image_surface_get_height(image), 792);
        cairo_surface_destroy(image);
    }
}

// Dark pixels of a PNG sheet, counted inside and outside a rectangle given in mm.
struct Ink {
    int inside = 0;
    int outside = 0;
};
Ink CountInk(const std::string& png_bytes, double dpi, double left, double top, double width,
             double height) {
    struct Reader {
        const std::string* bytes;
        std::size_t at;
    } reader{&png_bytes, 0};
    cairo_surface_t* image = cairo_image_surface_create_from_png_stream(
        [](void* closure, unsigned char* data, unsigned int length) {
            auto* r = static_cast<Reader*>(closure);
            if (r->at + length > r->bytes->size()) return CAIRO_STATUS_READ_ERROR;
            std::copy_n(r->bytes->data() + r->at, length, data);
            r->at += length;
            return CAIRO_STATUS_SUCCESS;
        },
        &reader);
    Ink ink;
    EXPECT_EQ(cairo_surface_status(image), CAIRO_STATUS_SUCCESS);
    const int w = cairo_image_surface_get_width(image);
    const int h = cairo_image_surface_get_height(image);
    const int stride = cairo_image_surface_get_stride(image);
    const unsigned char* data = cairo_image_surface_get_data(image);
    const double px = dpi / 25.4;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint32_t pixel;
            std::memcpy(&pixel, data + y * stride + x * 4, 4);
            if ((pixel & 0xFF) >= 0xF0) continue;  // blue channel: white or nearly
            // A pixel of slack for the antialiased edge of a glyph.
            const bool in = x >= left * px - 1 && x <= (left + width) * px + 1 &&
                            y >= top * px - 1 && y <= (top + height) * px + 1;
            (in ? ink.inside : ink.outside) += 1;
        }
    cairo_surface_destroy(image);
    return ink;
}

TEST_F(LabelDrawTest, PngIsTheSheetAtThreeHundredDotsAnInchWithTheTextInItsPlace) {
    const std::vector<Label> one = LayOutLabels(Record("GAMES", 23, {"Arcade"}), Names(23));
    RenderOptions options = Options(LabelFormat::kPng, "disk35-a4");
    options.skip = 3;
    options.offset_x = 2;
    options.offset_y = -1;
    const std::string png = Render(one, options);
    // Width and height from the PNG header: 210 x 297 mm at 300 dpi.
    ASSERT_GT(png.size(), 24u);
    const auto be32 = [&](std::size_t at) {
        return (std::uint32_t(std::uint8_t(png[at])) << 24) |
               (std::uint32_t(std::uint8_t(png[at + 1])) << 16) |
               (std::uint32_t(std::uint8_t(png[at + 2])) << 8) | std::uint8_t(png[at + 3]);
    };
    EXPECT_EQ(png.substr(1, 3), "PNG");
    EXPECT_EQ(be32(16), 2480u);
    EXPECT_EQ(be32(20), 3508u);

    const LabelSlot slot = SlotOf(options.stock, options.skip, 0);
    const TextArea area =
        LabelTextArea(options.stock, slot.x + options.offset_x, slot.y + options.offset_y);
    const Ink ink = CountInk(png, 300, area.x, area.y, area.width, area.height);
    EXPECT_GT(ink.inside, 1000);
    EXPECT_EQ(ink.outside, 0);

    options.outline = true;
    const std::string outlined_png = Render(one, options);
    const Ink outlined = CountInk(outlined_png, 300, area.x, area.y, area.width, area.height);
    EXPECT_EQ(outlined.inside, ink.inside);
    EXPECT_GT(outlined.outside, 1000);  // the edges of the eight places

    // The edges round the label's corners: nothing at a corner, the edge beside it drawn.
    const double corner_x = options.offset_x + slot.x;
    const double corner_y = options.offset_y + slot.y;
    const double r = options.stock.corner_radius;
    ASSERT_GT(r, 1);
    EXPECT_EQ(CountInk(outlined_png, 300, corner_x, corner_y, 0.2, 0.2).inside, 0);
    EXPECT_GT(CountInk(outlined_png, 300, corner_x + r, corner_y - 0.1, 0.2, 0.2).inside, 0);
    EXPECT_GT(CountInk(outlined_png, 300, corner_x - 0.1, corner_y + r, 0.2, 0.2).inside, 0);
}

TEST_F(LabelDrawTest, DrawnADisketteAtATimeTheSheetsAreTheSameAsDrawnWhole) {
    const std::vector<Label> three = ThreeLabels();
    const std::vector<Label> one = LayOutLabels(Record("GAMES", 23, {"Arcade"}), Names(23));
    std::vector<Label> all = three;
    for (int n = 0; n < 4; ++n) all.insert(all.end(), one.begin(), one.end());
    for (const LabelFormat format : {LabelFormat::kPdf, LabelFormat::kPng}) {
        SCOPED_TRACE(std::string(FormatName(format)));
        RenderOptions options = Options(format);
        options.skip = 5;  // the pieces cross onto a second sheet
        options.png_dpi = 50;
        const Result<LabelDocuments> whole = DrawLabels(all, options);
        ASSERT_TRUE(whole) << whole.message();

        std::string streamed;
        if (format == LabelFormat::kPdf)
            options.sink = [&streamed](std::string_view bytes) {
                streamed.append(bytes);
                return true;
            };
        const Result<LabelDrawing*> drawing = BeginDrawing(options);
        ASSERT_TRUE(drawing) << drawing.message();
        EXPECT_TRUE(AddToDrawing(*drawing, three));
        for (int n = 0; n < 4; ++n) EXPECT_TRUE(AddToDrawing(*drawing, one));
        const Result<LabelDocuments> pieces = FinishDrawing(*drawing);
        ASSERT_TRUE(pieces) << pieces.message();
        if (format == LabelFormat::kPdf) {
            EXPECT_TRUE(pieces->empty());  // every byte went to the sink
            EXPECT_EQ(streamed, whole->front());
        } else {
            EXPECT_EQ(*pieces, *whole);
            EXPECT_EQ(pieces->size(), 2u);
        }
    }
}

// A run longer than a chunk is drawn a chunk of sheets at a time and joined: one sound
// document, every label in its place and order across the joins, the first sheet's free places
// honoured, the date and title kept, and the same bytes on one thread or several, whole or
// through the sink.
TEST_F(LabelDrawTest, ALongRunIsOneDocumentWhateverTheThreads) {
    std::vector<Label> labels;
    for (int n = 0; n < 300; ++n) {
        const std::vector<Label> own =
            LayOutLabels(Record("DISK " + std::to_string(n), 3, {}), Names(3));
        labels.insert(labels.end(), own.begin(), own.end());
    }
    RenderOptions options = Options(LabelFormat::kPdf);
    options.skip = 5;
    options.creation_time = 1700000000;
    const std::string one = Render(labels, options);
    options.threads = 4;
    EXPECT_EQ(Render(labels, options), one);
    std::string streamed;
    options.sink = [&streamed](std::string_view bytes) {
        streamed.append(bytes);
        return true;
    };
    EXPECT_TRUE(DrawLabels(labels, options));
    EXPECT_EQ(streamed, one);
    options.sink = nullptr;

    const std::string pdf = Save("long.pdf", one);
    EXPECT_EQ(RunTool({"qpdf", "--check", pdf}).code, 0);
    const Tool info = RunTool({"pdfinfo", "-isodates", pdf});
    EXPECT_NE(info.out.find("Pages:           " +
                            std::to_string(SheetCount(options.stock, 5, labels.size())) + "\n"),
              std::string::npos)
        << info.out;
    EXPECT_NE(info.out.find("Title:           Diskette labels"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("CreationDate:    2023-11-14T22:13:20"), std::string::npos) << info.out;
    ExpectLabelsInPlace(Words(RunTool({"pdftotext", "-bbox-layout", pdf, "-"}).out), labels,
                        options);
}

// A batch has the label font looked up on a thread of its own, which has ended by the time the
// first labels are drawn, on one thread or on several: they are drawn with it all the same.
TEST_F(LabelDrawTest, TheFontLookedUpOnAThreadThatHasEndedDrawsTheLabels) {
    Status prepared = Failure{FailureKind::kUsage, "not looked up"};
    std::thread([&prepared] { prepared = PrepareDrawing(); }).join();
    ASSERT_TRUE(prepared) << prepared.message();
    std::vector<Label> labels;
    for (int n = 0; n < 300; ++n) {
        const std::vector<Label> own =
            LayOutLabels(Record("DISK " + std::to_string(n), 3, {}), Names(3));
        labels.insert(labels.end(), own.begin(), own.end());
    }
    RenderOptions options = Options(LabelFormat::kPdf);
    options.threads = 4;
    const std::string several = Render(labels, options);
    options.threads = 1;
    EXPECT_EQ(Render(labels, options), several);
    const std::string pdf = Save("prepared.pdf", several);
    const Tool fonts = RunTool({"pdffonts", pdf});
    EXPECT_NE(fonts.out.find("DejaVuSansMono-Bold "), std::string::npos) << fonts.out;
    ExpectLabelsInPlace(Words(RunTool({"pdftotext", "-bbox-layout", pdf, "-"}).out), labels,
                        options);
}

// A batch hands over a diskette's labels at a time, and a chunk's thread draws them as they
// come: across the chunks' edges, with fewer threads than chunks or more, the bytes are those
// of the whole run drawn at once on one thread.
TEST_F(LabelDrawTest, ALongRunFedADisketteAtATimeIsTheSameWhateverTheThreads) {
    std::vector<std::vector<Label>> diskettes;
    std::vector<Label> all;
    for (int n = 0; n < 400; ++n) {
        // One, two or three labels a diskette, so that some cross from chunk to chunk.
        const int names = std::vector<int>{3, 70, 130}[static_cast<std::size_t>(n % 3)];
        diskettes.push_back(
            LayOutLabels(Record("DISK " + std::to_string(n), names, {}), Names(names)));
        all.insert(all.end(), diskettes.back().begin(), diskettes.back().end());
    }
    RenderOptions options = Options(LabelFormat::kPdf);
    options.skip = 5;
    options.creation_time = 1700000000;
    const std::string whole = Render(all, options);
    for (const int threads : {1, 2, 8}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        options.threads = threads;
        std::string streamed;
        options.sink = [&streamed](std::string_view bytes) {
            streamed.append(bytes);
            return true;
        };
        const Result<LabelDrawing*> drawing = BeginDrawing(options);
        ASSERT_TRUE(drawing) << drawing.message();
        for (const std::vector<Label>& labels : diskettes)
            EXPECT_TRUE(AddToDrawing(*drawing, labels));
        const Result<LabelDocuments> fed = FinishDrawing(*drawing);
        ASSERT_TRUE(fed) << fed.message();
        EXPECT_TRUE(fed->empty());
        EXPECT_EQ(streamed.size(), whole.size());
        EXPECT_TRUE(streamed == whole);
    }
}

// A PDF that cannot be written stops the drawing with a message, the chunks on their threads
// and the one still being fed ended, and nothing more is written after the failure.
TEST_F(LabelDrawTest, AFailedWriteEndsALongRunWhateverTheThreads) {
    const std::vector<Label> one = LayOutLabels(Record("DISK", 3, {}), Names(3));
    for (const int threads : {1, 4}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        RenderOptions options = Options(LabelFormat::kPdf);
        options.threads = threads;
        int writes = 0;
        options.sink = [&writes](std::string_view) {
            ++writes;
            return false;
        };
        const Result<LabelDrawing*> drawing = BeginDrawing(options);
        ASSERT_TRUE(drawing) << drawing.message();
        Status added = Done();
        for (int n = 0; n < 1500 && added; ++n) added = AddToDrawing(*drawing, one);
        // The second chunk is joined, and the first written, before the sixth begins.
        ASSERT_FALSE(added);
        EXPECT_EQ(added.kind(), FailureKind::kCannotWrite);
        const Result<LabelDocuments> finished = FinishDrawing(*drawing);
        ASSERT_FALSE(finished);
        EXPECT_EQ(finished.message(), added.message());
        EXPECT_EQ(writes, 1);
    }
}

TEST_F(LabelDrawTest, RefusesARequestThatWasNotChecked) {
    RenderOptions options = Options(LabelFormat::kPdf);
    options.skip = 9;
    const Result<LabelDocuments> past = DrawLabels(ThreeLabels(), options);
    ASSERT_FALSE(past);
    EXPECT_EQ(past.kind(), FailureKind::kUsage);
    options.skip = 0;
    const Result<LabelDocuments> none = DrawLabels({}, options);
    ASSERT_FALSE(none);
    EXPECT_EQ(none.kind(), FailureKind::kUsage);
    options.format = LabelFormat::kPs;
    options.sink = [](std::string_view) { return true; };
    const Result<LabelDrawing*> to_sink = BeginDrawing(options);
    ASSERT_FALSE(to_sink);
    EXPECT_EQ(to_sink.kind(), FailureKind::kUsage);
}

}  // namespace
}  // namespace tvl::label
