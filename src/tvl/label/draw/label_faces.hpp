// The label font: its regular and bold faces looked up once, each with the glyph of every PC
// character, and the sets of faces of their own that documents drawn side by side draw with.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "draw/cairo_handles.hpp"
#include "shared/failure.hpp"

namespace tvl::label::draw {

inline constexpr const char* kFontFamily = "DejaVu Sans Mono";

// Unhinted metrics: the same advance on paper, on screen and at any size, so that the 64
// columns come out exactly as wide as they were measured.
FontOptions UnhintedOptions();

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

    // Fails (kNotInstalled) when the family or the weight is not the one asked for.
    Status Load(const char* description, PangoWeight weight);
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

    // A set of faces, or null when the font files cannot be opened again.
    std::unique_ptr<FaceSet> Take();
    void Give(std::unique_ptr<FaceSet> set);

  private:
    const GlyphTable& regular_;
    const GlyphTable& bold_;
    std::vector<std::unique_ptr<FaceSet>> free_;
};

// The two faces of the label font, loaded once and then only read, from any thread; and the
// sets of faces the documents draw with.
struct LabelFonts {
    // Pango's default font map belongs to the thread that asked for it and goes when that thread
    // ends: held here, the faces looked up in it still draw once their thread has ended.
    GObject<PangoFontMap> map;
    GlyphTable regular;
    GlyphTable bold;
    std::unique_ptr<FaceSets> sets;

    Status Load();
};

}  // namespace tvl::label::draw
