// One document of label sheets drawn with cairo: PDF and PostScript one surface for every sheet,
// SVG and PNG a document a sheet. A label's lines are drawn by its document's painter, on faces
// of the label font of the document's own.
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "draw/cairo_handles.hpp"
#include "draw/label_faces.hpp"
#include "label/label_layout.hpp"
#include "label/label_render.hpp"
#include "label/label_stock.hpp"

namespace tvl::label::draw {

// The measures of the text block, and the drawing of a label's lines; each document drawn has
// a painter of its own, all of them on the same fonts.
class LabelPainter {
  public:
    explicit LabelPainter(std::shared_ptr<const LabelFonts> fonts)
        : fonts_(std::move(fonts)), faces_(fonts_->sets->Take()) {}
    ~LabelPainter() { fonts_->sets->Give(std::move(faces_)); }
    LabelPainter(const LabelPainter&) = delete;
    LabelPainter& operator=(const LabelPainter&) = delete;

    // The 64 columns fill the area's width, unless the 13 lines would then not fit its height;
    // the line pitch grows to fill the height, up to 1.6 times the font's line, and what is
    // left over is shared above and below the block.
    void Fit(double width_pt, double height_pt);

    // The heading in bold, then the body in one run of glyphs: each glyph carries its own
    // place, so one call draws every line and the PDF holds one text object for them. The
    // glyphs go without their text, which would cost a tenth more of the drawing and give the
    // same bytes.
    void Draw(cairo_t* cr, const Label& label, double x_pt, double y_pt);

  private:
    // Draws `lines` from line slot `first` down.
    void Show(cairo_t* cr, const GlyphTable& table, cairo_font_face_t* face,
              std::span<const std::string> lines, std::size_t first, double x_pt, double y_pt);

    std::shared_ptr<const LabelFonts> fonts_;
    std::unique_ptr<FaceSet> faces_;
    double size_ = 0;
    double pitch_ = 0;
    double top_ = 0;
    // Kept between lines so that a line costs no allocation.
    std::vector<cairo_glyph_t> glyphs_;
};

// The sheets of one document drawn so far. cairo writes it through a callback that holds the
// document's address, so a document stays where it was made.
class SheetDocument {
  public:
    SheetDocument(RenderOptions options, std::shared_ptr<const LabelFonts> fonts)
        : options_(std::move(options)), painter_(std::move(fonts)) {}
    SheetDocument(const SheetDocument&) = delete;
    SheetDocument& operator=(const SheetDocument&) = delete;

    // Opens the document; the labels' places are those of options.stock from options.skip on.
    Status Start();
    // Draws `labels` on the next places, beginning sheets as they are reached.
    Status Add(std::span<const Label> labels);
    // Ends the last sheet: the documents (none for a PDF sent to options.sink).
    Result<LabelDocuments> Finish();

  private:
    static cairo_status_t Append(void* closure, const unsigned char* data, unsigned int length);
    void Open(cairo_surface_t* made);
    Status NewSheet();
    void Place(cairo_t* context) const;
    Status EndSheet();

    RenderOptions options_;
    LabelPainter painter_;
    std::vector<StockPlace> places_;
    std::string bytes_;  // the document being made, unless it goes to options_.sink
    Surface surface_;
    Cairo cr_;
    int sheet_ = -1;  // the sheet open for drawing
    std::size_t placed_ = 0;
    LabelDocuments documents_;
};

}  // namespace tvl::label::draw
