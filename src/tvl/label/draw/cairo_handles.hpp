// Owners of the drawing libraries' objects, each freed by its library's own function, and the
// drawing's unit: cairo draws in points, the stock is measured in millimetres.
#pragma once

#include <cairo.h>
#include <pango/pangocairo.h>

#include <memory>

namespace tvl::label::draw {

inline constexpr double kPointsPerMm = 72.0 / 25.4;
inline double Pt(double mm) { return mm * kPointsPerMm; }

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
inline void Unref(void* object) { g_object_unref(object); }
struct GObjectDeleter {
    void operator()(void* p) const { Unref(p); }
};
template <class T>
using GObject = std::unique_ptr<T, GObjectDeleter>;

}  // namespace tvl::label::draw
