#include "label/label_render.hpp"

#include <cstdio>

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

Status CheckPlacement(const LabelStock& stock, double offset_x, double offset_y) {
    char text[320];
    const auto within = [](double v, double low, double high) { return v >= low && v <= high; };
    if (!within(stock.label_width, kMinLabelMm, kMaxSheetMm) ||
        !within(stock.label_height, kMinLabelMm, kMaxSheetMm) ||
        !within(stock.sheet_width, kMinLabelMm, kMaxSheetMm) ||
        !within(stock.sheet_height, kMinLabelMm, kMaxSheetMm)) {
        std::snprintf(text, sizeof text,
                      ": a label is %g to %g mm each way, on a sheet of at most %g mm; this one "
                      "is %g x %g mm",
                      kMinLabelMm, kMaxSheetMm, kMaxSheetMm, stock.label_width, stock.label_height);
        return Failure{FailureKind::kUsage, "--stock " + stock.name + text};
    }
    for (int place = 0; place < stock.PerSheet(); ++place) {
        const LabelSlot slot = SlotOf(stock, 0, static_cast<std::size_t>(place));
        const TextArea area = LabelTextArea(stock, slot.x + offset_x, slot.y + offset_y);
        if (area.x < 0 || area.y < 0 || area.x + area.width > stock.sheet_width ||
            area.y + area.height > stock.sheet_height) {
            std::snprintf(text, sizeof text,
                          "--offset %g,%g moves label %d of the sheet off it (the sheet is %g x "
                          "%g mm); an offset is a printer's error of a few millimetres",
                          offset_x, offset_y, place + 1, stock.sheet_width, stock.sheet_height);
            return Failure{FailureKind::kUsage, text};
        }
    }
    return Done();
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
