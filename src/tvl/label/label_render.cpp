#include "label/label_render.hpp"

#include "label/label_draw_loader.hpp"

namespace tvl {

std::string_view FormatName(LabelFormat format) {
    switch (format) {
        case LabelFormat::kText: return "text";
        case LabelFormat::kCp437: return "cp437";
        case LabelFormat::kPdf: return "pdf";
        case LabelFormat::kSvg: return "svg";
        case LabelFormat::kPng: return "png";
        case LabelFormat::kPs: return "ps";
    }
    return "text";
}

std::optional<LabelFormat> FormatFromName(std::string_view name) {
    for (const LabelFormat format : {LabelFormat::kText, LabelFormat::kCp437, LabelFormat::kPdf,
                                     LabelFormat::kSvg, LabelFormat::kPng, LabelFormat::kPs})
        if (FormatName(format) == name) return format;
    return std::nullopt;
}

std::optional<LabelFormat> FormatFromPath(std::string_view path) {
    const std::size_t dot = path.rfind('.');
    const std::size_t slash = path.rfind('/');
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
        return std::nullopt;
    std::string extension;
    for (const char c : path.substr(dot + 1))
        extension += static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
    if (extension == "txt") return LabelFormat::kText;
    const std::optional<LabelFormat> format = FormatFromName(extension);
    if (format && IsDrawn(*format)) return format;
    return std::nullopt;
}

RenderedLabels RenderLabels(const std::vector<Label>& labels, const RenderOptions& options) {
    RenderedLabels result;
    const LabelStock& stock = options.stock;
    if (labels.empty()) {
        result.error = "there are no labels to draw";
        return result;
    }
    if (options.skip < 0 || options.skip >= stock.PerSheet()) {
        result.error = "--skip " + std::to_string(options.skip) +
                       " is not a place on the sheet: " + stock.name + " has " +
                       std::to_string(stock.PerSheet()) + " labels a sheet, so skip 0 to " +
                       std::to_string(stock.PerSheet() - 1);
        return result;
    }
    // The drawing libraries load with the module, on the first drawing and not before.
    const DrawModuleLoad& module = DrawModule();
    if (module.entry == nullptr) {
        result.error = "cannot draw labels: " + module.error +
                       " (PDF, SVG, PNG and PostScript need " + kDrawModuleFile +
                       "; text labels do not)";
        return result;
    }
    return module.entry->draw(labels, options);
}

}  // namespace tvl
