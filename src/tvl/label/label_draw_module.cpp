// The entry point of tvl-draw.so; the module exports this one symbol and nothing else.
#include "label/label_draw_module.hpp"

#include "label/label_draw.hpp"

extern "C" {
// The loader looks the entry point up by this name (kDrawModuleSymbol).
// NOLINTNEXTLINE(readability-identifier-naming)
__attribute__((visibility("default"))) extern const tvl::label::DrawModuleEntry tvl_draw_module;
const tvl::label::DrawModuleEntry tvl_draw_module = {
    TAVELLO_VERSION,           &tvl::label::DrawLabels,    &tvl::label::BeginDrawing,
    &tvl::label::AddToDrawing, &tvl::label::FinishDrawing, &tvl::label::PrepareDrawing};
}
