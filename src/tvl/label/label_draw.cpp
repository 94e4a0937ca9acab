#include "label/label_draw.hpp"

#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo-ps.h>
#include <cairo-svg.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <pango/pangocairo.h>
#include <pango/pangofc-font.h>

#include <array>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <span>

#include "label/label_text.hpp"
#include "label/pdf_join.hpp"
#include "label/sheet_mark.hpp"

namespace tvl {

namespace {

constexpr double kPointsPerMm = 72.0 / 25.4;
constexpr const char* kFontFamily = "DejaVu Sans Mono";
constexpr double kOutlineWidth = 0.25;  // points: a hairline that still shows on paper
constexpr double kMaxLinePitch = 1.6;   // line pitch at most this many times the font's line
// A PDF's chunk: the fewest whole sheets that hold this many labels. Each chunk carries its own
// copy of the glyphs it uses, so a chunk is large enough for that to weigh little.
constexpr std::size_t kChunkLabels = 256;

double Pt(double mm) { return mm * kPointsPerMm; }

template <class T, void (*Free)(T*)>
struct Deleter {
    void operator()(T* p) const { Free(p); }
};
using Surface = std::unique_ptr<cairo_surface_t, Deleter<cairo_surface_t, cairo_surface_destroy>>;
using Cairo = std::unique_ptr<cairo_t, Deleter<cairo_t, cairo_destroy>>;
using FontFace =
    std::unique_ptr<cairo_font_face_t, Deleter<cairo_font_face_t, cairo_font_face_destroy>>;
using ScaledFont =
    std::unique_ptr<cairo_scaled_font_t, Deleter<cairo_scaled_font_t, cairo_scaled_font_destroy>>;
using FontOptions = std::unique_ptr<cairo_font_options_t,
                                    Deleter<cairo_font_options_t, cairo_font_options_destroy>>;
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

// Unhinted metrics: the same advance on paper, on screen and at any size, so that the 64
// columns come out exactly as wide as they were measured.
FontOptions UnhintedOptions() {
    FontOptions options(cairo_font_options_create());
    cairo_font_options_set_hint_metrics(options.get(), CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options.get(), CAIRO_HINT_STYLE_NONE);
    return options;
}

// A face of the label font, looked up once, with the glyph of each of the 256 PC characters.
// Every label is drawn from this table at the font's fixed advance; laying out each line with a
// text shaper would cost three times the drawing, for a monospace line that needs no shaping.
// The PDF's text of each glyph, for searching and copying, comes from the font's character
// map, which gives every PC character back as the character it was looked up by.
struct GlyphTable {
    FontFace face;
    std::string file;  // the font file, and the face's index in it
    int face_index = 0;
    std::array<unsigned long, 256> glyphs{};
    double advance = 0;  // per point of font size
    double ascent = 0;
    double line = 0;  // ascent and descent

    // Empty when the family or the weight is not the one asked for.
    std::string Load(const char* description, PangoWeight weight) {
        PangoFontMap* map = pango_cairo_font_map_get_default();
        GObject<PangoContext> context(pango_font_map_create_context(map));
        FontDescription wanted(pango_font_description_from_string(description));
        pango_font_description_set_absolute_size(wanted.get(), 10 * PANGO_SCALE);
        GObject<PangoFont> font(pango_font_map_load_font(map, context.get(), wanted.get()));
        if (!font) return NotInstalled(description);
        FontDescription found(pango_font_describe(font.get()));
        const char* family = pango_font_description_get_family(found.get());
        if (family == nullptr || std::string_view(family) != kFontFamily ||
            pango_font_description_get_weight(found.get()) != weight)
            return NotInstalled(description);
        cairo_scaled_font_t* scaled =
            pango_cairo_font_get_scaled_font(reinterpret_cast<PangoCairoFont*>(font.get()));
        if (scaled == nullptr) return NotInstalled(description);
        face.reset(cairo_font_face_reference(cairo_scaled_font_get_font_face(scaled)));
        FcPattern* pattern = pango_fc_font_get_pattern(reinterpret_cast<PangoFcFont*>(font.get()));
        FcChar8* path = nullptr;
        if (pattern == nullptr || FcPatternGetString(pattern, FC_FILE, 0, &path) != FcResultMatch ||
            path == nullptr)
            return NotInstalled(description);
        file = reinterpret_cast<const char*>(path);
        if (FcPatternGetInteger(pattern, FC_INDEX, 0, &face_index) != FcResultMatch) face_index = 0;

        // Measured at a size of 1 point: everything scales from there.
        cairo_matrix_t size;
        cairo_matrix_t identity;
        cairo_matrix_init_identity(&size);
        cairo_matrix_init_identity(&identity);
        const FontOptions options = UnhintedOptions();
        ScaledFont unit(cairo_scaled_font_create(face.get(), &size, &identity, options.get()));
        if (cairo_scaled_font_status(unit.get()) != CAIRO_STATUS_SUCCESS)
            return NotInstalled(description);
        cairo_font_extents_t extents;
        cairo_scaled_font_extents(unit.get(), &extents);
        ascent = extents.ascent;
        line = extents.ascent + extents.descent;
        for (int byte = 0; byte < 256; ++byte) {
            const std::string text = LabelLineUtf8(std::string(1, static_cast<char>(byte)));
            cairo_glyph_t* found_glyphs = nullptr;
            int count = 0;
            if (cairo_scaled_font_text_to_glyphs(
                    unit.get(), 0, 0, text.data(), static_cast<int>(text.size()), &found_glyphs,
                    &count, nullptr, nullptr, nullptr) == CAIRO_STATUS_SUCCESS &&
                count == 1)
                glyphs[static_cast<std::size_t>(byte)] = found_glyphs[0].index;
            cairo_glyph_free(found_glyphs);
        }
        cairo_glyph_t m = {glyphs['M'], 0, 0};
        cairo_text_extents_t m_extents;
        cairo_scaled_font_glyph_extents(unit.get(), &m, 1, &m_extents);
        advance = m_extents.x_advance;
        return advance > 0 ? std::string() : NotInstalled(description);
    }

    static std::string NotInstalled(const char* description) {
        return std::string("the font ") + description +
               " is not installed (Debian package fonts-dejavu-core)";
    }
};

// A regular and a bold face of the label font that one document draws with.
struct FaceSet {
    FontFace regular;
    FontFace bold;
};

// cairo gives every surface that draws one face at one size the same scaled font, and holds
// that font's lock while it writes each run of glyphs: documents drawn side by side would take
// turns at it. Each document draws with faces of its own, opened from the same font files, and
// gives them back when done; no more sets are made than documents are ever drawn at once.
class FaceSets {
  public:
    FaceSets(const GlyphTable& regular, const GlyphTable& bold) : regular_(regular), bold_(bold) {}

    std::unique_ptr<FaceSet> Take() {
        {
            const std::lock_guard<std::mutex> lock(Mutex());
            if (!free_.empty()) {
                std::unique_ptr<FaceSet> set = std::move(free_.back());
                free_.pop_back();
                return set;
            }
        }
        // Made without the mutex: a half-made set let go here has its face done with under it.
        auto set = std::make_unique<FaceSet>();
        set->regular = Open(regular_);
        set->bold = Open(bold_);
        if (!set->regular || !set->bold) return nullptr;
        return set;
    }

    void Give(std::unique_ptr<FaceSet> set) {
        if (!set) return;
        const std::lock_guard<std::mutex> lock(Mutex());
        free_.push_back(std::move(set));
    }

  private:
    // FreeType's faces are made and done with one at a time in a library. A face may outlive
    // every drawing in cairo's cache, so the library lives as long as the process.
    static std::mutex& Mutex() {
        static std::mutex mutex;
        return mutex;
    }
    static FT_Library Library() {
        static FT_Library library = [] {
            FT_Library made = nullptr;
            return FT_Init_FreeType(&made) == 0 ? made : nullptr;
        }();
        return library;
    }
    static void DoneFace(void* face) {
        const std::lock_guard<std::mutex> lock(Mutex());
        FT_Done_Face(static_cast<FT_Face>(face));
    }

    static FontFace Open(const GlyphTable& table) {
        static const cairo_user_data_key_t kFtFace{};
        FT_Face ft = nullptr;
        {
            const std::lock_guard<std::mutex> lock(Mutex());
            if (Library() == nullptr ||
                FT_New_Face(Library(), table.file.c_str(), table.face_index, &ft) != 0)
                return nullptr;
        }
        FontFace face(cairo_ft_font_face_create_for_ft_face(ft, 0));
        if (cairo_font_face_set_user_data(face.get(), &kFtFace, ft, DoneFace) !=
            CAIRO_STATUS_SUCCESS) {
            face.reset();  // cairo's face goes before the FreeType face it was made on
            DoneFace(ft);
            return nullptr;
        }
        return face;
    }

    const GlyphTable& regular_;
    const GlyphTable& bold_;
    std::vector<std::unique_ptr<FaceSet>> free_;
};

// The two faces of the label font, loaded once and then only read, from any thread; and the
// sets of faces the documents draw with.
struct LabelFonts {
    GlyphTable regular;
    GlyphTable bold;
    std::unique_ptr<FaceSets> sets;

    std::string Load() {
        if (std::string error = regular.Load(kFontFamily, PANGO_WEIGHT_NORMAL); !error.empty())
            return error;
        if (std::string error = bold.Load("DejaVu Sans Mono Bold", PANGO_WEIGHT_BOLD);
            !error.empty())
            return error;
        sets = std::make_unique<FaceSets>(regular, bold);
        return {};
    }
};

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
    void Fit(double width_pt, double height_pt) {
        const GlyphTable& regular = fonts_->regular;
        const double by_width = width_pt / (double(kLabelColumns) * regular.advance);
        const double by_height = height_pt / (double(kLabelLines) * regular.line);
        size_ = std::min(by_width, by_height);
        const double line = size_ * regular.line;
        pitch_ = std::max(line, std::min(height_pt / double(kLabelLines), kMaxLinePitch * line));
        top_ = (height_pt - double(kLabelLines) * pitch_) / 2;
    }

    // The heading in bold, then the body in one run of glyphs: each glyph carries its own
    // place, so one call draws every line and the PDF holds one text object for them. The
    // glyphs go without their text, which would cost a tenth more of the drawing and give the
    // same bytes.
    void Draw(cairo_t* cr, const Label& label, double x_pt, double y_pt) {
        // Faces of its own when they could be opened, else the ones every document shares.
        Show(cr, fonts_->bold, faces_ ? faces_->bold.get() : fonts_->bold.face.get(),
             {&label.heading, 1}, 0, x_pt, y_pt);
        Show(cr, fonts_->regular, faces_ ? faces_->regular.get() : fonts_->regular.face.get(),
             label.body, 1, x_pt, y_pt);
    }

  private:
    // Draws `lines` from line slot `first` down.
    void Show(cairo_t* cr, const GlyphTable& table, cairo_font_face_t* face,
              std::span<const std::string> lines, std::size_t first, double x_pt, double y_pt) {
        const GlyphTable& regular = fonts_->regular;
        glyphs_.clear();
        for (std::size_t i = 0; i < lines.size() && first + i < kLabelLines; ++i) {
            const double baseline =
                y_pt + top_ + double(first + i) * pitch_ + size_ * regular.ascent;
            for (std::size_t column = 0; column < lines[i].size(); ++column) {
                const auto byte = static_cast<std::uint8_t>(lines[i][column]);
                glyphs_.push_back({table.glyphs[byte],
                                   x_pt + double(column) * size_ * regular.advance, baseline});
            }
        }
        if (glyphs_.empty()) return;
        cairo_set_font_face(cr, face);
        cairo_set_font_size(cr, size_);
        cairo_show_glyphs(cr, glyphs_.data(), static_cast<int>(glyphs_.size()));
    }

    std::shared_ptr<const LabelFonts> fonts_;
    std::unique_ptr<FaceSet> faces_;
    double size_ = 0;
    double pitch_ = 0;
    double top_ = 0;
    // Kept between lines so that a line costs no allocation.
    std::vector<cairo_glyph_t> glyphs_;
};

// The edge of a label place, with the label's rounded corners.
void LabelEdge(cairo_t* cr, const LabelStock& stock, double x, double y) {
    const double w = Pt(stock.label_width);
    const double h = Pt(stock.label_height);
    const double r = std::min(Pt(stock.corner_radius), std::min(w, h) / 2);
    if (r <= 0) {
        cairo_rectangle(cr, x, y, w, h);
        return;
    }
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

std::string SurfaceError(cairo_surface_t* surface) {
    const cairo_status_t status = cairo_surface_status(surface);
    if (status == CAIRO_STATUS_SUCCESS) return {};
    return std::string("drawing failed: ") + cairo_status_to_string(status);
}

bool OneDocument(LabelFormat format) {
    return format == LabelFormat::kPdf || format == LabelFormat::kPs;
}

}  // namespace

// The sheets of one document drawn so far: PDF and PostScript one surface for all, SVG and PNG
// one each.
struct SheetDocument {
    SheetDocument(RenderOptions given, std::shared_ptr<const LabelFonts> fonts)
        : options(std::move(given)), painter(std::move(fonts)) {}

    RenderOptions options;
    LabelPainter painter;
    std::vector<StockPlace> places;
    std::string bytes;  // the document being made, unless it goes to options.sink
    Surface surface;
    Cairo cr;
    int sheet = -1;  // the sheet open for drawing
    std::size_t placed = 0;
    RenderedLabels result;

    static cairo_status_t Append(void* closure, const unsigned char* data, unsigned int length) {
        auto* self = static_cast<SheetDocument*>(closure);
        const std::string_view chunk(reinterpret_cast<const char*>(data), length);
        if (self->options.sink) {
            return self->options.sink(chunk) ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
        }
        self->bytes.append(chunk);
        return CAIRO_STATUS_SUCCESS;
    }

    void Open(cairo_surface_t* made) {
        surface.reset(made);
        cr.reset(cairo_create(surface.get()));
        const FontOptions unhinted = UnhintedOptions();
        cairo_set_font_options(cr.get(), unhinted.get());
    }

    std::string Start() {
        const TextArea area = LabelTextArea(options.stock, 0, 0);
        painter.Fit(Pt(area.width), Pt(area.height));
        places = StockPlaces(options.stock);
        if (!OneDocument(options.format)) return {};
        const double width = Pt(options.stock.sheet_width);
        const double height = Pt(options.stock.sheet_height);
        if (options.format == LabelFormat::kPdf) {
            Open(cairo_pdf_surface_create_for_stream(Append, this, width, height));
            // An empty date leaves the entry out; cairo would otherwise stamp the clock time.
            const std::string date = options.creation_time ? IsoDate(*options.creation_time) : "";
            cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_CREATE_DATE,
                                           date.c_str());
            cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_TITLE,
                                           "Diskette labels");
            cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_CREATOR, "tvl label");
        } else {
            Open(cairo_ps_surface_create_for_stream(Append, this, width, height));
            cairo_ps_surface_dsc_comment(surface.get(), "%%Title: Diskette labels");
        }
        return SurfaceError(surface.get());
    }

    // Begins the next sheet: a page of the one document, or a document of its own.
    std::string NewSheet() {
        ++sheet;
        const double width = Pt(options.stock.sheet_width);
        const double height = Pt(options.stock.sheet_height);
        if (options.format == LabelFormat::kSvg) {
            bytes.clear();
            Open(cairo_svg_surface_create_for_stream(Append, this, width, height));
        } else if (options.format == LabelFormat::kPng) {
            const double scale = options.png_dpi / 72.0;
            Open(cairo_image_surface_create(CAIRO_FORMAT_RGB24,
                                            static_cast<int>(std::lround(width * scale)),
                                            static_cast<int>(std::lround(height * scale))));
            cairo_set_source_rgb(cr.get(), 1, 1, 1);
            cairo_paint(cr.get());
            cairo_scale(cr.get(), scale, scale);
        }
        if (std::string error = SurfaceError(surface.get()); !error.empty()) return error;
        if (options.outline) {
            Place(cr.get());
            cairo_set_source_rgb(cr.get(), 0.5, 0.5, 0.5);
            cairo_set_line_width(cr.get(), kOutlineWidth);
            for (const StockPlace& edge : places)
                LabelEdge(cr.get(), options.stock, Pt(edge.x), Pt(edge.y));
            cairo_stroke(cr.get());
            cairo_restore(cr.get());
        }
        // The labels of the sheet are drawn in this state, set once for all of them.
        Place(cr.get());
        cairo_set_source_rgb(cr.get(), 0, 0, 0);
        return {};
    }

    // The sheet's offset and scale, for the printer that prints off its mark or size.
    void Place(cairo_t* context) const {
        cairo_save(context);
        cairo_translate(context, Pt(options.offset_x), Pt(options.offset_y));
        cairo_scale(context, options.scale_x, options.scale_y);
    }

    std::string EndSheet() {
        if (sheet < 0) return {};
        cairo_restore(cr.get());  // the state of Place
        if (OneDocument(options.format)) {
            cairo_show_page(cr.get());
            return SurfaceError(surface.get());
        }
        if (options.format == LabelFormat::kSvg) {
            cr.reset();
            cairo_surface_finish(surface.get());
            if (std::string error = SurfaceError(surface.get()); !error.empty()) return error;
        } else {
            cr.reset();
            cairo_surface_flush(surface.get());
            bytes.clear();
            if (cairo_surface_write_to_png_stream(surface.get(), Append, this) !=
                CAIRO_STATUS_SUCCESS)
                return "the PNG could not be written";
        }
        result.documents.push_back(MarkSheet(options.format, std::move(bytes)));
        bytes.clear();
        return {};
    }

    std::string Add(std::span<const Label> labels) {
        for (const Label& label : labels) {
            const std::size_t place = placed + static_cast<std::size_t>(options.skip);
            const int wanted = static_cast<int>(place / places.size());
            while (sheet < wanted) {
                if (std::string error = EndSheet(); !error.empty()) return error;
                if (std::string error = NewSheet(); !error.empty()) return error;
            }
            const StockPlace& at = places[place % places.size()];
            const TextArea area = LabelTextArea(options.stock, at.x, at.y);
            painter.Draw(cr.get(), label, Pt(area.x), Pt(area.y));
            ++placed;
        }
        return SurfaceError(surface.get());
    }

    RenderedLabels Finish() {
        if (std::string error = EndSheet(); !error.empty()) {
            result.error = error;
            return std::move(result);
        }
        if (OneDocument(options.format)) {
            cr.reset();
            cairo_surface_finish(surface.get());
            if (result.error = SurfaceError(surface.get()); !result.error.empty())
                return std::move(result);
            if (options.format == LabelFormat::kPs) FixPostScriptDate(bytes, options.creation_time);
            if (!options.sink) result.documents.push_back(std::move(bytes));
        }
        return std::move(result);
    }
};

// The labels of a chunk drawn on a thread of its own, handed over as they come.
struct ChunkFeed {
    std::mutex mutex;
    std::condition_variable came;
    std::vector<Label> labels;  // come and not yet taken by the thread
    bool complete = false;      // no more will come
};

// A drawing under way. A PDF is drawn a chunk of sheets at a time, each chunk a document of
// its own, on as many threads as the options allow, and the chunks are joined in order as they
// are done: cairo draws one surface on one thread, and a long run would otherwise wait for the
// drawing alone once its rows are done. A chunk's thread starts with its first label and draws
// each label as it comes, so that the last chunk is nearly drawn when its last label comes.
// The chunks fall on the same sheets whatever the number of threads, so that the same labels
// give the same bytes; a PDF of one chunk is cairo's own.
struct LabelDrawing {
    RenderOptions options;
    std::shared_ptr<const LabelFonts> fonts;
    std::unique_ptr<SheetDocument> whole;  // PostScript, SVG and PNG: drawn as they come
    std::size_t per_sheet = 1;
    std::size_t chunk_sheets = 1;
    std::size_t placed = 0;
    std::size_t chunk = 0;  // the chunk open, if one is
    bool open = false;
    std::unique_ptr<SheetDocument> here;  // on one thread: the open chunk, drawn on this one
    std::string here_error;
    std::shared_ptr<ChunkFeed> feed;               // else the open chunk's labels, for its thread
    std::deque<std::future<RenderedLabels>> busy;  // chunks being drawn, in order
    std::optional<std::string> first;              // the first chunk, until a second comes
    std::unique_ptr<PdfJoiner> joiner;
    std::string bytes;  // the joined document, unless it goes to options.sink
    std::string error;

    LabelDrawing() = default;
    LabelDrawing(const LabelDrawing&) = delete;
    LabelDrawing& operator=(const LabelDrawing&) = delete;
    // A drawing let go unfinished still lets its threads end.
    ~LabelDrawing() {
        if (feed) Complete(*feed);
    }

    std::string Start() {
        auto loaded = std::make_shared<LabelFonts>();
        if (std::string failed = loaded->Load(); !failed.empty()) return failed;
        fonts = std::move(loaded);
        per_sheet = static_cast<std::size_t>(options.stock.PerSheet());
        if (options.format != LabelFormat::kPdf) {
            whole = std::make_unique<SheetDocument>(options, fonts);
            return whole->Start();
        }
        chunk_sheets = (kChunkLabels + per_sheet - 1) / per_sheet;
        return {};
    }

    std::size_t ChunkOf(std::size_t label) const {
        return (label + static_cast<std::size_t>(options.skip)) / per_sheet / chunk_sheets;
    }

    std::string Add(const std::vector<Label>& labels) {
        if (whole) {
            placed += labels.size();
            return whole->Add(labels);
        }
        if (!error.empty()) return error;
        std::span<const Label> rest(labels);
        while (!rest.empty()) {
            if (open && ChunkOf(placed) != chunk) Close();
            if (!open) Open(ChunkOf(placed));
            // The labels that still fall in the open chunk go to it at once.
            std::size_t count = 1;
            while (count < rest.size() && ChunkOf(placed + count) == chunk) ++count;
            Feed(rest.first(count));
            placed += count;
            rest = rest.subspan(count);
        }
        return error;
    }

    // The options of a chunk drawn alone: its sheets begin a document, the first chunk's at the
    // first place free, the others' at the top of a sheet.
    RenderOptions ChunkOptions() const {
        RenderOptions given = options;
        given.sink = nullptr;
        if (chunk != 0) given.skip = 0;
        return given;
    }

    void Open(std::size_t next) {
        chunk = next;
        open = true;
        if (options.threads <= 1) {
            here = std::make_unique<SheetDocument>(ChunkOptions(), fonts);
            here_error = here->Start();
            return;
        }
        // No more chunks are drawn at once than the threads; those before this one are
        // complete, so that the first of them ends on its own.
        while (busy.size() >= static_cast<std::size_t>(options.threads)) TakeFront();
        feed = std::make_shared<ChunkFeed>();
        busy.push_back(std::async(std::launch::async, DrawFed, ChunkOptions(), fonts, feed));
    }

    void Feed(std::span<const Label> labels) {
        if (here) {
            if (here_error.empty()) here_error = here->Add(labels);
            return;
        }
        {
            const std::lock_guard<std::mutex> lock(feed->mutex);
            feed->labels.insert(feed->labels.end(), labels.begin(), labels.end());
        }
        feed->came.notify_one();
    }

    void Close() {
        open = false;
        if (here) {
            RenderedLabels done =
                here_error.empty() ? here->Finish() : RenderedLabels{{}, here_error};
            here.reset();
            Take(std::move(done));
            return;
        }
        Complete(*feed);
        feed.reset();
        // The chunks drawn by now are joined, and their labels and bytes let go.
        while (!busy.empty() &&
               busy.front().wait_for(std::chrono::seconds(0)) == std::future_status::ready)
            TakeFront();
    }

    static void Complete(ChunkFeed& fed) {
        {
            const std::lock_guard<std::mutex> lock(fed.mutex);
            fed.complete = true;
        }
        fed.came.notify_one();
    }

    // A chunk's thread: each label drawn as it comes, then the document finished. A failure
    // stops the drawing, not the taking of the labels that still come.
    static RenderedLabels DrawFed(RenderOptions given, std::shared_ptr<const LabelFonts> faces,
                                  const std::shared_ptr<ChunkFeed>& shared) {
        ChunkFeed& fed = *shared;
        SheetDocument document(std::move(given), std::move(faces));
        std::string failed = document.Start();
        std::vector<Label> taken;
        for (bool complete = false; !complete;) {
            {
                std::unique_lock<std::mutex> lock(fed.mutex);
                fed.came.wait(lock, [&] { return !fed.labels.empty() || fed.complete; });
                complete = fed.complete;
                taken.swap(fed.labels);
            }
            if (failed.empty()) failed = document.Add(taken);
            taken.clear();
        }
        if (!failed.empty()) return {{}, failed};
        return document.Finish();
    }

    void TakeFront() {
        RenderedLabels done = busy.front().get();
        busy.pop_front();
        Take(std::move(done));
    }

    // The next chunk in order, joined to those before it.
    void Take(RenderedLabels done) {
        if (!error.empty()) return;
        if (!done.error.empty()) {
            error = std::move(done.error);
            return;
        }
        std::string pdf = std::move(done.documents.front());
        if (!first) {
            first = std::move(pdf);
            return;
        }
        if (!joiner) {
            joiner = std::make_unique<PdfJoiner>(
                [this](std::string_view chunk_bytes) { return Out(chunk_bytes); });
            error = joiner->Add(*first);
            first->clear();
        }
        if (error.empty()) error = joiner->Add(pdf);
    }

    bool Out(std::string_view chunk_bytes) {
        if (options.sink) return options.sink(chunk_bytes);
        bytes.append(chunk_bytes);
        return true;
    }

    RenderedLabels Finish() {
        if (whole) return whole->Finish();
        if (open) Close();
        while (!busy.empty()) TakeFront();
        if (error.empty() && joiner) error = joiner->Finish();
        if (error.empty() && !joiner && !Out(*first)) error = "the labels could not be written";
        if (!error.empty()) return {{}, error};
        RenderedLabels result;
        if (!options.sink)
            result.documents.push_back(joiner ? std::move(bytes) : std::move(*first));
        return result;
    }
};

LabelDrawing* BeginDrawing(const RenderOptions& options, std::string& error) {
    const LabelStock& stock = options.stock;
    if (stock.PerSheet() < 1 || options.skip < 0 || options.skip >= stock.PerSheet()) {
        error = "the labels were not checked before drawing";
        return nullptr;
    }
    if (options.format == LabelFormat::kPs && options.sink) {
        // The date line is mended in the finished bytes, which a sink never holds.
        error = "PostScript is drawn whole, not to a sink";
        return nullptr;
    }
    auto drawing = std::make_unique<LabelDrawing>();
    drawing->options = options;
    if (error = drawing->Start(); !error.empty()) return nullptr;
    return drawing.release();
}

std::string AddToDrawing(LabelDrawing* drawing, const std::vector<Label>& labels) {
    return drawing->Add(labels);
}

RenderedLabels FinishDrawing(LabelDrawing* drawing) {
    const std::unique_ptr<LabelDrawing> owned(drawing);
    if (owned->placed == 0) {
        RenderedLabels none;
        none.error = "there are no labels to draw";
        return none;
    }
    return owned->Finish();
}

RenderedLabels DrawLabels(const std::vector<Label>& labels, const RenderOptions& options) {
    RenderedLabels result;
    if (labels.empty()) {
        result.error = "the labels were not checked before drawing";
        return result;
    }
    LabelDrawing* drawing = BeginDrawing(options, result.error);
    if (drawing == nullptr) return result;
    std::string error = AddToDrawing(drawing, labels);
    result = FinishDrawing(drawing);
    if (!error.empty()) result = {{}, std::move(error)};
    return result;
}

}  // namespace tvl
