/*
 * Looks up the regular and bold label fonts through Pango, measures them, and maps each byte value
 * to a glyph index so that drawing needs no text layout. LabelFonts::Load fills both tables before
 * it makes the FaceSets, which keep references to them. Take then hands out faces opened anew from
 * the same font files, or a set that Give brought back. One mutex guards both the FreeType library
 * and the list of free sets.
 */
#include "draw/label_faces.hpp"

#include <cairo-ft.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <pango/pangofc-font.h>

#include <mutex>
#include <string_view>

#include "label/label_text.hpp"

namespace tvl::label::draw {

namespace {

Failure NotInstalled(const char* description) {
    return {FailureKind::kNotInstalled, std::string("the font ") + description +
                                            " is not installed (Debian package fonts-dejavu-core)"};
}

// FreeType's faces are made and done with one at a time in a library. A face may outlive
// every drawing in cairo's cache, so the library lives as long as the process.
std::mutex& FaceMutex() {
    static std::mutex mutex;
    return mutex;
}

// Called with FaceMutex held. A failed start is kept as null and not tried again.
FT_Library Library() {
    static FT_Library library = [] {
        FT_Library made = nullptr;
        return FT_Init_FreeType(&made) == 0 ? made : nullptr;
    }();
    return library;
}

// cairo calls this when the last reference to a face goes. It takes FaceMutex, which is not
// recursive, so no cairo face may be let go by a thread that holds it.
void DoneFace(void* face) {
    const std::lock_guard<std::mutex> lock(FaceMutex());
    FT_Done_Face(static_cast<FT_Face>(face));
}

FontFace OpenFace(const GlyphTable& table) {
    // cairo knows user data by the key's address, not its contents, hence the static.
    static const cairo_user_data_key_t kFtFace{};
    FT_Face ft = nullptr;
    {
        const std::lock_guard<std::mutex> lock(FaceMutex());
        if (Library() == nullptr ||
            FT_New_Face(Library(), table.file.c_str(), table.face_index, &ft) != 0)
            return nullptr;
    }
    FontFace face(cairo_ft_font_face_create_for_ft_face(ft, 0));
    // cairo does not own the FreeType face it was given; hung on as user data, that face is done
    // with only once cairo's is gone.
    if (cairo_font_face_set_user_data(face.get(), &kFtFace, ft, DoneFace) != CAIRO_STATUS_SUCCESS) {
        face.reset();  // cairo's face goes before the FreeType face it was made on
        DoneFace(ft);
        return nullptr;
    }
    return face;
}

}  // namespace

FontOptions UnhintedOptions() {
    FontOptions options(cairo_font_options_create());
    cairo_font_options_set_hint_metrics(options.get(), CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options.get(), CAIRO_HINT_STYLE_NONE);
    return options;
}

Status GlyphTable::Load(const char* description, PangoWeight weight) {
    PangoFontMap* map = pango_cairo_font_map_get_default();
    GObject<PangoContext> context(pango_font_map_create_context(map));
    FontDescription wanted(pango_font_description_from_string(description));
    // Any size would do to get the font loaded, since the measures below are taken afresh from its
    // face.
    pango_font_description_set_absolute_size(wanted.get(), 10 * PANGO_SCALE);
    GObject<PangoFont> font(pango_font_map_load_font(map, context.get(), wanted.get()));
    if (!font) return NotInstalled(description);
    FontDescription found(pango_font_describe(font.get()));
    const char* family = pango_font_description_get_family(found.get());
    // Pango may answer with the nearest font it has rather than none, so what came back is
    // compared with what was wanted.
    if (family == nullptr || std::string_view(family) != kFontFamily ||
        pango_font_description_get_weight(found.get()) != weight)
        return NotInstalled(description);
    cairo_scaled_font_t* scaled =
        pango_cairo_font_get_scaled_font(reinterpret_cast<PangoCairoFont*>(font.get()));
    if (scaled == nullptr) return NotInstalled(description);
    // The scaled font only lends its face; the added reference keeps it after `font` is released.
    face.reset(cairo_font_face_reference(cairo_scaled_font_get_font_face(scaled)));
    FcPattern* pattern = pango_fc_font_get_pattern(reinterpret_cast<PangoFcFont*>(font.get()));
    FcChar8* path = nullptr;
    if (pattern == nullptr || FcPatternGetString(pattern, FC_FILE, 0, &path) != FcResultMatch ||
        path == nullptr)
        return NotInstalled(description);
    // The path belongs to the pattern, so it is copied.
    file = reinterpret_cast<const char*>(path);
    if (FcPatternGetInteger(pattern, FC_INDEX, 0, &face_index) != FcResultMatch) face_index = 0;

    // Measured at a size of 1 point: everything scales from there.
    cairo_matrix_t size;
    cairo_matrix_t identity;
    cairo_matrix_init_identity(&size);
    cairo_matrix_init_identity(&identity);
    // With hinted metrics an advance of 0.6 at this size could be rounded to 1.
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
        // Null and 0 make cairo allocate the glyphs. A byte that does not give exactly one glyph
        // keeps index 0, the font's missing glyph.
        cairo_glyph_t* found_glyphs = nullptr;
        int count = 0;
        if (cairo_scaled_font_text_to_glyphs(unit.get(), 0, 0, text.data(),
                                             static_cast<int>(text.size()), &found_glyphs, &count,
                                             nullptr, nullptr, nullptr) == CAIRO_STATUS_SUCCESS &&
            count == 1)
            glyphs[static_cast<std::size_t>(byte)] = found_glyphs[0].index;
        cairo_glyph_free(found_glyphs);
    }
    // In a monospace font one letter's advance serves for all.
    cairo_glyph_t m = {glyphs['M'], 0, 0};
    cairo_text_extents_t m_extents;
    cairo_scaled_font_glyph_extents(unit.get(), &m, 1, &m_extents);
    advance = m_extents.x_advance;
    // LabelPainter::Fit divides by the advance.
    if (advance <= 0) return NotInstalled(description);
    return Done();
}

std::unique_ptr<FaceSet> FaceSets::Take() {
    {
        const std::lock_guard<std::mutex> lock(FaceMutex());
        if (!free_.empty()) {
            // Moved out first, so pop_back destroys an empty pointer and no DoneFace runs under
            // the held mutex.
            std::unique_ptr<FaceSet> set = std::move(free_.back());
            free_.pop_back();
            return set;
        }
    }
    // Made without the mutex: a half-made set let go here has its face done with under it.
    auto set = std::make_unique<FaceSet>();
    set->regular = OpenFace(regular_);
    set->bold = OpenFace(bold_);
    if (!set->regular || !set->bold) return nullptr;
    return set;
}

void FaceSets::Give(std::unique_ptr<FaceSet> set) {
    // Null comes from a painter that got no set and drew with the shared faces.
    if (!set) return;
    const std::lock_guard<std::mutex> lock(FaceMutex());
    free_.push_back(std::move(set));
}

Status LabelFonts::Load() {
    map.reset(PANGO_FONT_MAP(g_object_ref(pango_cairo_font_map_get_default())));
    if (Status loaded = regular.Load(kFontFamily, PANGO_WEIGHT_NORMAL); !loaded) return loaded;
    if (Status loaded = bold.Load("DejaVu Sans Mono Bold", PANGO_WEIGHT_BOLD); !loaded)
        return loaded;
    // The sets refer to the two tables in this object, so it must stay where it is from here on.
    sets = std::make_unique<FaceSets>(regular, bold);
    return Done();
}

}  // namespace tvl::label::draw
