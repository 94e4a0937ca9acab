/*
 * Draws labels onto cairo surfaces sheet by sheet and hands back the finished documents. Start
 * fits the text to the stock and, for PDF and PostScript, opens the one surface; it must come
 * before Add, which needs the places it lists. Add derives each label's sheet and place from a
 * running count, ending and beginning sheets on the way, and Finish ends the last one. cairo's
 * output comes back through Append, into the sink or into bytes_, and a failed write shows up
 * later as the surface's status.
 */
#include "draw/sheet_document.hpp"

#include <cairo-pdf.h>
#include <cairo-ps.h>
#include <cairo-svg.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <optional>

#include "label/sheet_mark.hpp"

namespace tvl::label::draw {

namespace {

constexpr double kOutlineWidth = 0.25;  // points: a hairline that still shows on paper
constexpr double kMaxLinePitch = 1.6;   // line pitch at most this many times the font's line

// ISO 8601 in UTC, the form cairo takes for the PDF's dates.
std::string IsoDate(std::int64_t seconds) {
    using namespace std::chrono;
    const sys_seconds t{std::chrono::seconds{seconds}};
    // floor rounds to the earlier day, so times before 1970 work too: -1 gives
    // 1969-12-31T23:59:59Z, and 90061 gives 1970-01-02T01:01:01Z.
    const sys_days day = floor<days>(t);
    const year_month_day ymd{day};
    const hh_mm_ss hms{t - day};
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02uT%02ld:%02ld:%02ldZ",
                  static_cast<int>(ymd.year()), static_cast<unsigned>(ymd.month()),
                  static_cast<unsigned>(ymd.day()), static_cast<long>(hms.hours().count()),
                  static_cast<long>(hms.minutes().count()),
                  static_cast<long>(hms.seconds().count()));
    return buffer;
}

// The PostScript surface stamps the clock time into its header; the same labels must give the
// same bytes, so that line takes the given time or goes.
void FixPostScriptDate(std::string& ps, const std::optional<std::int64_t>& time) {
    const std::string key = "%%CreationDate: ";
    const std::size_t at = ps.find(key);
    // Only a match near the start is taken for the header's line; the same words further on are
    // left alone.
    if (at == std::string::npos || at > 4096) return;
    const std::size_t end = ps.find('\n', at);
    if (end == std::string::npos) return;
    if (time) {
        ps.replace(at, end - at, key + IsoDate(*time));
    } else {
        // The newline goes too, so no blank line is left; the replacement above keeps it.
        ps.erase(at, end - at + 1);
    }
}

// The edge of a label place, with the label's rounded corners.
void LabelEdge(cairo_t* cr, const LabelStock& stock, double x, double y) {
    // Only adds to the path, so the caller can stroke all edges at once. The radius is held to
    // half the shorter side: a 70 by 40 label with a radius of 30 gets 20.
    const double w = Pt(stock.label_width);
    const double h = Pt(stock.label_height);
    const double r = std::min(Pt(stock.corner_radius), std::min(w, h) / 2);
    if (r <= 0) {
        cairo_rectangle(cr, x, y, w, h);
        return;
    }
    // Without a new sub-path, cairo would draw a line from the previous label's edge to this first
    // arc. The straight sides come from the same habit, as each later arc is joined to the one
    // before.
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

// A surface in error stays so, and every drawing on it since did nothing: the labels cannot be
// written, whether for want of memory or because the output refused the bytes.
Status SurfaceStatus(cairo_surface_t* surface) {
    const cairo_status_t status = cairo_surface_status(surface);
    if (status == CAIRO_STATUS_SUCCESS) return Done();
    return Failure{FailureKind::kCannotWrite,
                   std::string("drawing failed: ") + cairo_status_to_string(status)};
}

bool OneDocument(LabelFormat format) {
    return format == LabelFormat::kPdf || format == LabelFormat::kPs;
}

}  // namespace

// For example, with an advance of 0.6 and a line of 1.2, an area of 192 by 130 points allows size
// 5 by width and 8.33 by height, so 5 is taken. The font's line is then 6, the 13 lines could have
// 10 each but are capped at 9.6, and the 5.2 points left over put 2.6 above the block.
void LabelPainter::Fit(double width_pt, double height_pt) {
    const GlyphTable& regular = fonts_->regular;
    const double by_width = width_pt / (double(kLabelColumns) * regular.advance);
    const double by_height = height_pt / (double(kLabelLines) * regular.line);
    size_ = std::min(by_width, by_height);
    const double line = size_ * regular.line;
    // The outer max keeps the pitch from falling below the font's line, even by rounding when the
    // height decided the size.
    pitch_ = std::max(line, std::min(height_pt / double(kLabelLines), kMaxLinePitch * line));
    top_ = (height_pt - double(kLabelLines) * pitch_) / 2;
}

void LabelPainter::Draw(cairo_t* cr, const Label& label, double x_pt, double y_pt) {
    // Faces of its own when they could be opened, else the ones every document shares.
    Show(cr, fonts_->bold, faces_ ? faces_->bold.get() : fonts_->bold.face.get(),
         {&label.heading, 1}, 0, x_pt, y_pt);
    Show(cr, fonts_->regular, faces_ ? faces_->regular.get() : fonts_->regular.face.get(),
         label.body, 1, x_pt, y_pt);
}

// The glyph indices come from `table` and are drawn with `face`, so both must stem from the same
// font file and index.
void LabelPainter::Show(cairo_t* cr, const GlyphTable& table, cairo_font_face_t* face,
                        std::span<const std::string> lines, std::size_t first, double x_pt,
                        double y_pt) {
    // Bold lines are also placed by the regular face's measures, so that heading and body share
    // one grid.
    const GlyphTable& regular = fonts_->regular;
    glyphs_.clear();
    // Lines past the last slot are dropped: the body starts at slot 1, so at most 12 of its lines
    // are drawn.
    for (std::size_t i = 0; i < lines.size() && first + i < kLabelLines; ++i) {
        const double baseline = y_pt + top_ + double(first + i) * pitch_ + size_ * regular.ascent;
        for (std::size_t column = 0; column < lines[i].size(); ++column) {
            // Where char is signed, a byte from 128 up would otherwise be a negative index.
            const auto byte = static_cast<std::uint8_t>(lines[i][column]);
            glyphs_.push_back(
                {table.glyphs[byte], x_pt + double(column) * size_ * regular.advance, baseline});
        }
    }
    if (glyphs_.empty()) return;
    cairo_set_font_face(cr, face);
    cairo_set_font_size(cr, size_);
    cairo_show_glyphs(cr, glyphs_.data(), static_cast<int>(glyphs_.size()));
}

// The closure is the document itself. When the sink refuses bytes, the error returned here puts
// the surface in error, which SurfaceStatus then reports.
cairo_status_t SheetDocument::Append(void* closure, const unsigned char* data,
                                     unsigned int length) {
    auto* self = static_cast<SheetDocument*>(closure);
    const std::string_view chunk(reinterpret_cast<const char*>(data), length);
    if (self->options_.sink) {
        return self->options_.sink(chunk) ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
    }
    self->bytes_.append(chunk);
    return CAIRO_STATUS_SUCCESS;
}

// Takes ownership of `made`. cairo returns a surface in error rather than null, so nothing is
// checked here and the callers ask SurfaceStatus. A new context has default font options, so the
// unhinted ones are set each time to match how the font was measured.
void SheetDocument::Open(cairo_surface_t* made) {
    surface_.reset(made);
    cr_.reset(cairo_create(surface_.get()));
    const FontOptions unhinted = UnhintedOptions();
    cairo_set_font_options(cr_.get(), unhinted.get());
}

Status SheetDocument::Start() {
    // Only the area's size matters here, so it is asked for at 0, 0; Add asks again for each
    // label's position.
    const TextArea area = LabelTextArea(options_.stock, 0, 0);
    painter_.Fit(Pt(area.width), Pt(area.height));
    places_ = StockPlaces(options_.stock);
    // SVG and PNG get their surface in NewSheet, one for each sheet.
    if (!OneDocument(options_.format)) return Done();
    const double width = Pt(options_.stock.sheet_width);
    const double height = Pt(options_.stock.sheet_height);
    if (options_.format == LabelFormat::kPdf) {
        Open(cairo_pdf_surface_create_for_stream(Append, this, width, height));
        // An empty date leaves the entry out; cairo would otherwise stamp the clock time.
        const std::string date = options_.creation_time ? IsoDate(*options_.creation_time) : "";
        cairo_pdf_surface_set_metadata(surface_.get(), CAIRO_PDF_METADATA_CREATE_DATE,
                                       date.c_str());
        cairo_pdf_surface_set_metadata(surface_.get(), CAIRO_PDF_METADATA_TITLE, "Diskette labels");
        cairo_pdf_surface_set_metadata(surface_.get(), CAIRO_PDF_METADATA_CREATOR, "tvl label");
    } else {
        Open(cairo_ps_surface_create_for_stream(Append, this, width, height));
        cairo_ps_surface_dsc_comment(surface_.get(), "%%Title: Diskette labels");
    }
    return SurfaceStatus(surface_.get());
}

// Begins the next sheet: a page of the one document, or a document of its own.
Status SheetDocument::NewSheet() {
    // Counts from -1, so the first sheet is 0. PDF and PostScript open nothing here, since
    // cairo_show_page has already moved on to a fresh page.
    ++sheet_;
    const double width = Pt(options_.stock.sheet_width);
    const double height = Pt(options_.stock.sheet_height);
    if (options_.format == LabelFormat::kSvg) {
        bytes_.clear();
        Open(cairo_svg_surface_create_for_stream(Append, this, width, height));
    } else if (options_.format == LabelFormat::kPng) {
        // A point is 1/72 inch: at 300 dpi, a width of 612 points becomes 2550 pixels.
        const double scale = options_.png_dpi / 72.0;
        Open(cairo_image_surface_create(CAIRO_FORMAT_RGB24,
                                        static_cast<int>(std::lround(width * scale)),
                                        static_cast<int>(std::lround(height * scale))));
        // A new image is all zeros, which is black, so the paper is painted first. The scale set
        // after it lets the rest draw in points, as on the other surfaces.
        cairo_set_source_rgb(cr_.get(), 1, 1, 1);
        cairo_paint(cr_.get());
        cairo_scale(cr_.get(), scale, scale);
    }
    if (Status status = SurfaceStatus(surface_.get()); !status) return status;
    // Every place gets its edge, skipped ones included. The outline has a Place and restore of its
    // own, so its grey and line width do not reach the labels.
    if (options_.outline) {
        Place(cr_.get());
        cairo_set_source_rgb(cr_.get(), 0.5, 0.5, 0.5);
        cairo_set_line_width(cr_.get(), kOutlineWidth);
        for (const StockPlace& edge : places_)
            LabelEdge(cr_.get(), options_.stock, Pt(edge.x), Pt(edge.y));
        cairo_stroke(cr_.get());
        cairo_restore(cr_.get());
    }
    // The labels of the sheet are drawn in this state, set once for all of them.
    Place(cr_.get());
    // The state saved by this last Place stays open until EndSheet restores it, so each NewSheet
    // needs its EndSheet.
    cairo_set_source_rgb(cr_.get(), 0, 0, 0);
    return Done();
}

// The sheet's offset and scale, for the printer that prints off its mark or size.
void SheetDocument::Place(cairo_t* context) const {
    // The caller must restore. Translating before scaling leaves the offset unscaled: with an
    // offset of 2 and a scale of 1.01, a point at 100 lands at 103.
    cairo_save(context);
    cairo_translate(context, Pt(options_.offset_x), Pt(options_.offset_y));
    cairo_scale(context, options_.scale_x, options_.scale_y);
}

Status SheetDocument::EndSheet() {
    // No sheet has begun yet: so it is when Add reaches its first label, or when Finish comes
    // without any.
    if (sheet_ < 0) return Done();
    cairo_restore(cr_.get());  // the state of Place
    if (OneDocument(options_.format)) {
        cairo_show_page(cr_.get());
        return SurfaceStatus(surface_.get());
    }
    if (options_.format == LabelFormat::kSvg) {
        cr_.reset();
        // cairo may hold output back until the surface is finished, so bytes_ is whole only after
        // this call.
        cairo_surface_finish(surface_.get());
        if (Status status = SurfaceStatus(surface_.get()); !status) return status;
    } else {
        cr_.reset();
        cairo_surface_flush(surface_.get());
        bytes_.clear();
        if (cairo_surface_write_to_png_stream(surface_.get(), Append, this) != CAIRO_STATUS_SUCCESS)
            return Failure{FailureKind::kCannotWrite, "the PNG could not be written"};
    }
    documents_.push_back(MarkSheet(options_.format, std::move(bytes_)));
    bytes_.clear();
    return Done();
}

Status SheetDocument::Add(std::span<const Label> labels) {
    for (const Label& label : labels) {
        // With 10 places a sheet and a skip of 3, label 17, counted from 0, falls on place 20:
        // sheet 2, first place.
        const std::size_t place = placed_ + static_cast<std::size_t>(options_.skip);
        const int wanted = static_cast<int>(place / places_.size());
        // A loop, because a skip can pass whole sheets: 25 skipped at 10 a sheet leaves sheets 0
        // and 1 without labels before the first label lands on sheet 2.
        while (sheet_ < wanted) {
            if (Status ended = EndSheet(); !ended) return ended;
            if (Status begun = NewSheet(); !begun) return begun;
        }
        const StockPlace& at = places_[place % places_.size()];
        const TextArea area = LabelTextArea(options_.stock, at.x, at.y);
        painter_.Draw(cr_.get(), label, Pt(area.x), Pt(area.y));
        ++placed_;
    }
    return SurfaceStatus(surface_.get());
}

Result<LabelDocuments> SheetDocument::Finish() {
    if (Status ended = EndSheet(); !ended) return ended.failure();
    if (OneDocument(options_.format)) {
        cr_.reset();
        // The end of the document is written here, so the status is read, and the PostScript date
        // changed, only afterwards.
        cairo_surface_finish(surface_.get());
        if (Status status = SurfaceStatus(surface_.get()); !status) return status.failure();
        if (options_.format == LabelFormat::kPs) FixPostScriptDate(bytes_, options_.creation_time);
        if (!options_.sink) documents_.push_back(std::move(bytes_));
    }
    // A member is not moved by a plain return. The documents leave with the result, so Finish is
    // the last call on this object.
    return std::move(documents_);
}

}  // namespace tvl::label::draw
