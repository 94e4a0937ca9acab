#include "label/label_render.hpp"

#include <cstdio>

#include "label/label_draw_loader.hpp"

namespace tvl {

// The bound on a sheet's places is that of the sizes drawn.
static_assert(kMaxPlacesASheet == static_cast<int>(kMaxSheetMm / kMinLabelMm) *
                                      static_cast<int>(kMaxSheetMm / kMinLabelMm));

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

Status CheckPlacement(const LabelStock& stock, double offset_x, double offset_y, double scale_x,
                      double scale_y) {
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
    // The places are worked out once: a sheet may hold thousands.
    const std::vector<StockPlace> places = StockPlaces(stock);
    for (std::size_t i = 0; i < places.size(); ++i) {
        const int place = static_cast<int>(i);
        // The drawing is scaled from the sheet's top-left corner, then moved by the offset.
        const TextArea area = LabelTextArea(stock, places[i].x, places[i].y);
        const double left = offset_x + scale_x * area.x;
        const double top = offset_y + scale_y * area.y;
        const double right = left + scale_x * area.width;
        const double bottom = top + scale_y * area.height;
        if (left < 0 || top < 0 || right > stock.sheet_width || bottom > stock.sheet_height) {
            if (scale_x == 1 && scale_y == 1) {
                std::snprintf(text, sizeof text,
                              "--offset %g,%g moves label %d of the sheet off it (the sheet is "
                              "%g x %g mm); an offset is a printer's error of a few millimetres",
                              offset_x, offset_y, place + 1, stock.sheet_width, stock.sheet_height);
            } else {
                std::snprintf(text, sizeof text,
                              "--scale %g,%g with --offset %g,%g moves label %d of the sheet off "
                              "it (the sheet is %g x %g mm); a printer's error of scale is a few "
                              "percent",
                              scale_x * 100, scale_y * 100, offset_x, offset_y, place + 1,
                              stock.sheet_width, stock.sheet_height);
            }
            return Failure{FailureKind::kUsage, text};
        }
    }
    return Done();
}

namespace {

// "" or why the request cannot be drawn; `entry` the module that draws it.
std::string CheckRequest(const RenderOptions& options, const DrawModuleEntry*& entry) {
    if (const Status skip = CheckSkip(options.stock, options.skip); !skip) return skip.message();
    // The drawing libraries load with the module, on the first drawing and not before.
    const Result<const DrawModuleEntry*> module = DrawModule();
    if (!module)
        return "cannot draw labels: " + module.message() + " (PDF, SVG, PNG and PostScript need " +
               kDrawModuleFile + "; text labels do not)";
    entry = *module;
    return {};
}

}  // namespace

RenderedLabels RenderLabels(const std::vector<Label>& labels, const RenderOptions& options) {
    RenderedLabels result;
    if (labels.empty()) {
        result.error = "there are no labels to draw";
        return result;
    }
    const DrawModuleEntry* entry = nullptr;
    if (result.error = CheckRequest(options, entry); !result.error.empty()) return result;
    return entry->draw(labels, options);
}

LabelSheets::~LabelSheets() {
    if (drawing_ != nullptr) module_->finish(drawing_);
}

std::string LabelSheets::Begin(const RenderOptions& options) {
    if (std::string error = CheckRequest(options, module_); !error.empty()) return error;
    std::string error;
    drawing_ = module_->begin(options, error);
    return error;
}

std::string LabelSheets::Add(const std::vector<Label>& labels) {
    if (drawing_ == nullptr) return "the drawing was not begun";
    return module_->add(drawing_, labels);
}

RenderedLabels LabelSheets::Finish() {
    if (drawing_ == nullptr) return {{}, "the drawing was not begun"};
    LabelDrawing* drawing = drawing_;
    drawing_ = nullptr;
    return module_->finish(drawing);
}

}  // namespace tvl
