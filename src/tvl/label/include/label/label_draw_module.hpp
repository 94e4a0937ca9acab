// What the drawing module tvl-draw.so offers the label stage: one object under a C name, so that
// the loader finds it without C++ name mangling, holding the suite's version it was built with
// (the two sides share C++ types, so a module of another version is refused, not called).
#pragma once

#include <vector>

#include "label/label_layout.hpp"
#include "label/label_render.hpp"

namespace tvl::label {

inline constexpr const char* kDrawModuleFile = "tvl-draw.so";
inline constexpr const char* kDrawModuleSymbol = "tvl_draw_module";

struct LabelDrawing;

struct DrawModuleEntry {
    const char* version;
    Result<LabelDocuments> (*draw)(const std::vector<Label>& labels, const RenderOptions& options);
    Result<LabelDrawing*> (*begin)(const RenderOptions& options);
    Status (*add)(LabelDrawing* drawing, const std::vector<Label>& labels);
    Result<LabelDocuments> (*finish)(LabelDrawing* drawing);
    Status (*prepare)();
};

}  // namespace tvl::label
