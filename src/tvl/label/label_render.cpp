/*
 * Names the output formats, checks that labels will land on their sheet, and passes drawing on to
 * a separately loaded module. Drawing requests go through CheckRequest, which tests the skip count
 * before it asks for the module. RenderLabels draws a whole list in one call, while LabelSheets
 * spreads the work over Begin, any number of Add calls and Finish, keeping the module and its open
 * drawing in between. Failures travel back as Status or Result values with text meant for the
 * user.
 */
#include "label/label_render.hpp"

#include <cstdio>

#include "label/label_draw_loader.hpp"

namespace tvl::label {

// The bound on a sheet's places is that of the sizes drawn.
static_assert(kMaxPlacesASheet == static_cast<int>(kMaxSheetMm / kMinLabelMm) *
                                      static_cast<int>(kMaxSheetMm / kMinLabelMm));

// FormatFromName compares against these names, so each format needs a name of its own. A value
// outside the enumeration falls through the switch and is named "text".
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

// Found by running FormatName over the listed formats, so the two directions cannot disagree. A
// new format must be added to this list as well as to the switch. The match is exact: "PDF" gives
// nothing.
std::optional<LabelFormat> FormatFromName(std::string_view name) {
    for (const LabelFormat format : {LabelFormat::kText, LabelFormat::kCp437, LabelFormat::kPdf,
                                     LabelFormat::kSvg, LabelFormat::kPng, LabelFormat::kPs})
        if (FormatName(format) == name) return format;
    return std::nullopt;
}

// The format that a file's extension asks for. "out/Label.PDF" gives kPdf; "sheets.d/label" gives
// nothing, because its last dot lies before the last slash and belongs to a folder.
std::optional<LabelFormat> FormatFromPath(std::string_view path) {
    const std::size_t dot = path.rfind('.');
    const std::size_t slash = path.rfind('/');
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
        return std::nullopt;
    std::string extension;
    // Only A to Z are lowered, by hand, so the result does not depend on the locale.
    for (const char c : path.substr(dot + 1))
        extension += static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
    if (extension == "txt") return LabelFormat::kText;
    // Apart from "txt", an extension must be a format's own name and one that IsDrawn accepts.
    const std::optional<LabelFormat> format = FormatFromName(extension);
    if (format && IsDrawn(*format)) return format;
    return std::nullopt;
}

// Refuses a stock whose sizes are out of bounds, then any offset or scale that would push some
// label's text area over the sheet's edge. The size test comes first, so places are worked out
// only for sizes within the bounds.
Status CheckPlacement(const LabelStock& stock, double offset_x, double offset_y, double scale_x,
                      double scale_y) {
    char text[320];
    // Both comparisons are false for a value that is not a number, so such a size is refused too.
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
        // With offset 2 and scale 1.02, an area at x 10 and 50 wide runs from 12.2 to 63.2 mm.
        const double left = offset_x + scale_x * area.x;
        const double top = offset_y + scale_y * area.y;
        const double right = left + scale_x * area.width;
        const double bottom = top + scale_y * area.height;
        if (left < 0 || top < 0 || right > stock.sheet_width || bottom > stock.sheet_height) {
            // Without scaling, the message names only the offset. Otherwise it gives both, with
            // the scale in percent: 1.02 is shown as 102. Labels are counted from 1 for the
            // reader.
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

// The drawing module, or the failure that says which file the drawn formats need.
Result<const DrawModuleEntry*> LoadedDrawModule() {
    // The drawing libraries load with the module, on the first drawing and not before.
    Result<const DrawModuleEntry*> module = DrawModule();
    // The module's own failure kind is kept, so callers can still tell the causes apart; only the
    // message grows.
    if (!module)
        return Failure{module.kind(), "cannot draw labels: " + module.message() +
                                          " (PDF, SVG, PNG and PostScript need " + kDrawModuleFile +
                                          "; text labels do not)"};
    return module;
}

// The module that draws the request, once the request is checked.
Result<const DrawModuleEntry*> CheckRequest(const RenderOptions& options) {
    // A bad skip count is reported even where the drawing module cannot be loaded.
    if (const Status skip = CheckSkip(options.stock, options.skip); !skip) return skip.failure();
    return LoadedDrawModule();
}

}  // namespace

Status DrawingAvailable() {
    if (const Result<const DrawModuleEntry*> module = LoadedDrawModule(); !module)
        return module.failure();
    return Done();
}

Status PrepareLabelDrawing() {
    const Result<const DrawModuleEntry*> module = LoadedDrawModule();
    if (!module) return module.failure();
    return (*module)->prepare();
}

Result<LabelDocuments> RenderLabels(const std::vector<Label>& labels,
                                    const RenderOptions& options) {
    if (labels.empty()) return Failure{FailureKind::kUsage, "there are no labels to draw"};
    const Result<const DrawModuleEntry*> module = CheckRequest(options);
    if (!module) return module.failure();
    return (*module)->draw(labels, options);
}

// A drawing that was begun but never finished is finished here and its documents dropped, since a
// destructor has no way to report a failure.
LabelSheets::~LabelSheets() {
    if (drawing_ != nullptr) (void)module_->finish(drawing_);
}

Status LabelSheets::Begin(const RenderOptions& options) {
    const Result<const DrawModuleEntry*> module = CheckRequest(options);
    if (!module) return module.failure();
    // The module is kept beside the drawing because Add, Finish and the destructor must hand the
    // drawing back to the module that began it.
    module_ = *module;
    const Result<LabelDrawing*> drawing = module_->begin(options);
    if (!drawing) return drawing.failure();
    // Set only once the module has begun the drawing, for a null drawing_ is how the other methods
    // know that there is none.
    drawing_ = *drawing;
    return Done();
}

Status LabelSheets::Add(const std::vector<Label>& labels) {
    if (drawing_ == nullptr) return Failure{FailureKind::kUsage, "the drawing was not begun"};
    return module_->add(drawing_, labels);
}

Result<LabelDocuments> LabelSheets::Finish() {
    if (drawing_ == nullptr) return Failure{FailureKind::kUsage, "the drawing was not begun"};
    LabelDrawing* drawing = drawing_;
    // Cleared before the module is called, so that neither the destructor nor a second Finish ends
    // the same drawing twice, even when this one fails.
    drawing_ = nullptr;
    return module_->finish(drawing);
}

}  // namespace tvl::label
