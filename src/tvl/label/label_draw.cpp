#include "label/label_draw.hpp"

#include <cairo-pdf.h>
#include <cairo-ps.h>
#include <cairo-svg.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>

#include "label/label_text.hpp"

namespace tvl {

namespace {

constexpr double kPointsPerMm = 72.0 / 25.4;
constexpr const char* kFontFamily = "DejaVu Sans Mono";
constexpr double kOutlineWidth = 0.25;   // points: a hairline that still shows on paper
constexpr double kMaxLineSpacing = 1.5;  // line pitch at most this many times the font size

double Pt(double mm) { return mm * kPointsPerMm; }

cairo_status_t AppendToString(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

template <class T, void (*Free)(T*)>
struct Deleter {
    void operator()(T* p) const { Free(p); }
};
using Surface = std::unique_ptr<cairo_surface_t, Deleter<cairo_surface_t, cairo_surface_destroy>>;
using Cairo = std::unique_ptr<cairo_t, Deleter<cairo_t, cairo_destroy>>;
using FontDescription = std::unique_ptr<PangoFontDescription,
                                        Deleter<PangoFontDescription, pango_font_description_free>>;
void Unref(void* object) { g_object_unref(object); }
struct GObjectDeleter {
    void operator()(void* p) const { Unref(p); }
};
template <class T>
using GObject = std::unique_ptr<T, GObjectDeleter>;

// ISO 8601 in UTC, the form cairo takes for the PDF's dates.
std::string IsoDate(std::int64_t seconds) {
    using namespace std::chrono;
    const sys_seconds t{std::chrono::seconds{seconds}};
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
    if (at == std::string::npos || at > 4096) return;
    const std::size_t end = ps.find('\n', at);
    if (end == std::string::npos) return;
    if (time) {
        ps.replace(at, end - at, key + IsoDate(*time));
    } else {
        ps.erase(at, end - at + 1);
    }
}

// One font, one layout and the measures of the text block, shared by every label drawn.
class LabelPainter {
  public:
    LabelPainter() {
        PangoFontMap* map = pango_cairo_font_map_get_default();
        context_.reset(pango_font_map_create_context(map));
        // Unhinted metrics: the same advance on paper, on screen and at any size, so that the
        // 64 columns come out exactly as wide as they were measured.
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
        pango_cairo_context_set_font_options(context_.get(), options);
        cairo_font_options_destroy(options);
        pango_context_set_round_glyph_positions(context_.get(), FALSE);
        font_.reset(pango_font_description_from_string(kFontFamily));
        layout_.reset(pango_layout_new(context_.get()));
    }

    // Empty when the font that has the PC glyphs is missing.
    std::string Check() {
        GObject<PangoFont> font(pango_font_map_load_font(pango_cairo_font_map_get_default(),
                                                         context_.get(), font_.get()));
        if (!font) return NotInstalled();
        FontDescription found(pango_font_describe(font.get()));
        const char* family = pango_font_description_get_family(found.get());
        if (family == nullptr || std::string_view(family) != kFontFamily) return NotInstalled();
        return {};
    }

    // Font size and line pitch that fit 64 columns and 13 lines into the area.
    void Fit(double width_pt, double height_pt) {
        constexpr double kProbe = 100;
        SetSize(kProbe);
        const std::string probe(kLabelColumns, 'M');
        pango_layout_set_text(layout_.get(), probe.data(), static_cast<int>(probe.size()));
        PangoRectangle logical;
        pango_layout_get_extents(layout_.get(), nullptr, &logical);
        const double width_per_pt = logical.width / double(PANGO_SCALE) / kProbe;
        const double height_per_pt = logical.height / double(PANGO_SCALE) / kProbe;
        const double by_width = width_pt / width_per_pt;
        const double by_height = height_pt / (double(kLabelLines) * height_per_pt);
        size_ = std::min(by_width, by_height);
        SetSize(size_);
        pitch_ = std::min(height_pt / double(kLabelLines),
                          std::max(size_ * height_per_pt, size_ * kMaxLineSpacing));
    }

    void Attach(cairo_t* cr) {
        pango_cairo_update_context(cr, context_.get());
        pango_layout_context_changed(layout_.get());
    }

    void Draw(cairo_t* cr, const Label& label, double x_pt, double y_pt) {
        const std::vector<std::string> lines = label.Lines();
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (lines[i].empty()) continue;
            const std::string text = LabelLineUtf8(lines[i]);
            pango_layout_set_text(layout_.get(), text.data(), static_cast<int>(text.size()));
            cairo_move_to(cr, x_pt, y_pt + double(i) * pitch_);
            pango_cairo_show_layout(cr, layout_.get());
        }
    }

  private:
    static std::string NotInstalled() {
        return std::string("the font ") + kFontFamily +
               " is not installed (Debian package fonts-dejavu-core)";
    }
    void SetSize(double size_pt) {
        pango_font_description_set_absolute_size(font_.get(), size_pt * PANGO_SCALE);
        pango_layout_set_font_description(layout_.get(), font_.get());
    }

    GObject<PangoContext> context_;
    FontDescription font_;
    GObject<PangoLayout> layout_;
    double size_ = 0;
    double pitch_ = 0;
};

// Draws one sheet: the outlines when asked, then the labels that belong on it.
void DrawSheet(cairo_t* cr, LabelPainter& painter, const std::vector<Label>& labels,
               const RenderOptions& options, int sheet, std::size_t& next) {
    const LabelStock& stock = options.stock;
    cairo_save(cr);
    cairo_translate(cr, Pt(options.offset_x), Pt(options.offset_y));
    if (options.outline) {
        cairo_set_source_rgb(cr, 0.5, 0.5, 0.5);
        cairo_set_line_width(cr, kOutlineWidth);
        for (int place = 0; place < stock.PerSheet(); ++place) {
            const LabelSlot edge = SlotOf(stock, 0, static_cast<std::size_t>(place));
            cairo_rectangle(cr, Pt(edge.x), Pt(edge.y), Pt(stock.label_width),
                            Pt(stock.label_height));
        }
        cairo_stroke(cr);
    }
    cairo_set_source_rgb(cr, 0, 0, 0);
    for (; next < labels.size(); ++next) {
        const LabelSlot slot = SlotOf(stock, options.skip, next);
        if (slot.sheet != sheet) break;
        const TextArea area = LabelTextArea(stock, slot.x, slot.y);
        painter.Draw(cr, labels[next], Pt(area.x), Pt(area.y));
    }
    cairo_restore(cr);
}

std::string SurfaceError(cairo_surface_t* surface) {
    const cairo_status_t status = cairo_surface_status(surface);
    if (status == CAIRO_STATUS_SUCCESS) return {};
    return std::string("drawing failed: ") + cairo_status_to_string(status);
}

}  // namespace

RenderedLabels DrawLabels(const std::vector<Label>& labels, const RenderOptions& options) {
    RenderedLabels result;
    const LabelStock& stock = options.stock;
    if (labels.empty() || options.skip < 0 || options.skip >= stock.PerSheet()) {
        result.error = "the labels were not checked before drawing";
        return result;
    }
    LabelPainter painter;
    if (std::string error = painter.Check(); !error.empty()) {
        result.error = std::move(error);
        return result;
    }
    const TextArea area = LabelTextArea(stock, 0, 0);
    painter.Fit(Pt(area.width), Pt(area.height));

    const int sheets = SheetCount(stock, options.skip, labels.size());
    const double width = Pt(stock.sheet_width);
    const double height = Pt(stock.sheet_height);
    std::size_t next = 0;

    if (options.format == LabelFormat::kPdf || options.format == LabelFormat::kPs) {
        std::string bytes;
        Surface surface(
            options.format == LabelFormat::kPdf
                ? cairo_pdf_surface_create_for_stream(AppendToString, &bytes, width, height)
                : cairo_ps_surface_create_for_stream(AppendToString, &bytes, width, height));
        if (options.format == LabelFormat::kPdf) {
            // An empty date leaves the entry out; cairo would otherwise stamp the clock time.
            const std::string date = options.creation_time ? IsoDate(*options.creation_time) : "";
            cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_CREATE_DATE,
                                           date.c_str());
            cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_TITLE,
                                           "Diskette labels");
            cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_CREATOR, "tvl label");
        } else {
            cairo_ps_surface_dsc_comment(surface.get(), "%%Title: Diskette labels");
        }
        Cairo cr(cairo_create(surface.get()));
        painter.Attach(cr.get());
        for (int sheet = 0; sheet < sheets; ++sheet) {
            DrawSheet(cr.get(), painter, labels, options, sheet, next);
            cairo_show_page(cr.get());
        }
        cr.reset();
        cairo_surface_finish(surface.get());
        if (result.error = SurfaceError(surface.get()); !result.error.empty()) return result;
        if (options.format == LabelFormat::kPs) FixPostScriptDate(bytes, options.creation_time);
        result.documents.push_back(std::move(bytes));
        return result;
    }

    for (int sheet = 0; sheet < sheets; ++sheet) {
        std::string bytes;
        if (options.format == LabelFormat::kSvg) {
            Surface surface(
                cairo_svg_surface_create_for_stream(AppendToString, &bytes, width, height));
            Cairo cr(cairo_create(surface.get()));
            painter.Attach(cr.get());
            DrawSheet(cr.get(), painter, labels, options, sheet, next);
            cr.reset();
            cairo_surface_finish(surface.get());
            if (result.error = SurfaceError(surface.get()); !result.error.empty()) return result;
        } else {
            const double scale = options.png_dpi / 72.0;
            Surface surface(cairo_image_surface_create(
                CAIRO_FORMAT_RGB24, static_cast<int>(std::lround(width * scale)),
                static_cast<int>(std::lround(height * scale))));
            if (result.error = SurfaceError(surface.get()); !result.error.empty()) return result;
            Cairo cr(cairo_create(surface.get()));
            cairo_set_source_rgb(cr.get(), 1, 1, 1);
            cairo_paint(cr.get());
            cairo_scale(cr.get(), scale, scale);
            painter.Attach(cr.get());
            DrawSheet(cr.get(), painter, labels, options, sheet, next);
            cr.reset();
            cairo_surface_flush(surface.get());
            if (cairo_surface_write_to_png_stream(surface.get(), AppendToString, &bytes) !=
                CAIRO_STATUS_SUCCESS) {
                result.error = "the PNG could not be written";
                return result;
            }
        }
        result.documents.push_back(std::move(bytes));
    }
    return result;
}

}  // namespace tvl
