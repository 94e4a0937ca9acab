// The drawing itself, with cairo and pango: the code of the module tvl-draw.so, which the label
// stage loads only when it draws, so that no other run of tvl loads those libraries. The tests
// and the benchmark link it directly; everything else calls RenderLabels.
#pragma once

#include <vector>

#include "label/label_layout.hpp"
#include "label/label_render.hpp"

namespace tvl::label {

// A drawing under way: sheets are begun as the labels added reach them, so that the labels of
// a long run are drawn, and can be let go, as they come.
struct LabelDrawing;

// Looks the label font up for every drawing of the process, on the calling thread, so that a
// caller may have it ready on a thread of its own before the first label comes; fails as
// BeginDrawing does when the font is missing. BeginDrawing looks it up itself when not ready.
Status PrepareDrawing();

// Begins a drawing, which FinishDrawing frees; fails when the font is missing (kNotInstalled)
// or the request was not checked (kUsage). PostScript cannot go to options.sink.
Result<LabelDrawing*> BeginDrawing(const RenderOptions& options);
// Draws `labels` on the next places.
Status AddToDrawing(LabelDrawing* drawing, const std::vector<Label>& labels);
// Ends the last sheet and frees the drawing: the documents (none for a PDF sent to the sink);
// a failure when no label was added.
Result<LabelDocuments> FinishDrawing(LabelDrawing* drawing);

// RenderLabels without its checks of the request: `labels` not empty, `options.skip` a place
// on the sheet (a request that breaks them fails, kUsage, and draws nothing). Not for use from
// two threads at once.
Result<LabelDocuments> DrawLabels(const std::vector<Label>& labels, const RenderOptions& options);

}  // namespace tvl::label
