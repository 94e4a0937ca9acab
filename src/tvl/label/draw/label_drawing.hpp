// A drawing under way, of one of two kinds: one document of sheets drawn as the labels come
// (PostScript, SVG, PNG), or a PDF drawn a chunk of sheets at a time (draw/chunked_pdf.hpp).
#pragma once

#include <cstddef>
#include <span>

#include "label/label_layout.hpp"
#include "label/label_render.hpp"

namespace tvl::label {

struct LabelDrawing {
    LabelDrawing() = default;
    LabelDrawing(const LabelDrawing&) = delete;
    LabelDrawing& operator=(const LabelDrawing&) = delete;
    virtual ~LabelDrawing() = default;

    virtual Status Add(std::span<const Label> labels) = 0;
    virtual Result<LabelDocuments> Finish() = 0;

    std::size_t added = 0;  // labels given to Add
};

}  // namespace tvl::label
