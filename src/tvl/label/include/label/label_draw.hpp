// The drawing itself, with cairo and pango: the code of the module tvl-draw.so, which the label
// stage loads only when it draws, so that no other run of tvl loads those libraries. The tests
// and the benchmark link it directly; everything else calls RenderLabels.
#pragma once

#include <vector>

#include "label/label_layout.hpp"
#include "label/label_render.hpp"

namespace tvl {

// RenderLabels without its checks of the request: `labels` not empty, `options.skip` a place
// on the sheet (a request that breaks them gets an error, not a drawing). Not for use from
// two threads at once.
RenderedLabels DrawLabels(const std::vector<Label>& labels, const RenderOptions& options);

}  // namespace tvl
