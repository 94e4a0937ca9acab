// Drawing labels at their real size on sheets of label stock, with cairo and pango in
// DejaVu Sans Mono: PDF and PostScript (every sheet a page, the page the sheet), SVG and PNG
// (a document per sheet). The 64 columns of a label fill the width of its safe area and its 13
// lines spread down its height (see LabelPainter::Fit). The drawing libraries come with the
// module tvl-draw.so, loaded by the first drawing; nothing else here needs them.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "label/label_layout.hpp"
#include "label/label_stock.hpp"
#include "shared/failure.hpp"

namespace tvl::label {

enum class LabelFormat { kText, kCp437, kPdf, kSvg, kPng, kPs };

// "text", "cp437", "pdf", "svg", "png", "ps"; and back. FormatFromName gives nullopt for an
// unknown name; FormatFromPath looks at the extension (.txt is text).
std::string_view FormatName(LabelFormat format);
std::optional<LabelFormat> FormatFromName(std::string_view name);
std::optional<LabelFormat> FormatFromPath(std::string_view path);
inline bool IsDrawn(LabelFormat format) {
    return format != LabelFormat::kText && format != LabelFormat::kCp437;
}

struct RenderOptions {
    LabelFormat format = LabelFormat::kPdf;  // one of the drawn formats
    LabelStock stock;                        // e.g. *ChooseStock("disk35-a4").stock
    int skip = 0;          // places of the first sheet already used; below stock.PerSheet()
    double offset_x = 0;   // mm to the right, for a printer that prints off its place
    double offset_y = 0;   // mm down
    double scale_x = 1;    // the drawing's size across, for a printer that prints larger or
    double scale_y = 1;    // smaller than asked; from the sheet's top-left corner
    bool outline = false;  // draw the edges of every label place, for an alignment test
    // Seconds since 1970 UTC for the PDF's creation date (SOURCE_DATE_EPOCH); without it the
    // PDF carries no date, so that the same labels always give the same bytes.
    std::optional<std::int64_t> creation_time;
    double png_dpi = 300;
    // PDF only: how many threads may draw at once. A long run is drawn a chunk of sheets at a
    // time; the bytes are the same whatever the number.
    int threads = 1;
    // PDF only: when set, the document's bytes go here as they are made (false stops the
    // drawing), so that a long run holds none of them.
    std::function<bool(std::string_view)> sink;
};

// The drawn labels: PDF and PostScript one document holding every sheet, SVG and PNG one per
// sheet; none for a PDF that went to options.sink.
using LabelDocuments = std::vector<std::string>;

// Draws `labels` in order onto the sheets. Without the module, or with a broken one, a failure
// (kNotInstalled) that says so. Not for use from two threads at once.
Result<LabelDocuments> RenderLabels(const std::vector<Label>& labels, const RenderOptions& options);

// Loads the drawing module and the label font on the calling thread, for the drawings to come:
// a batch has them ready on a thread of its own while it reads its catalogue. Fails as
// RenderLabels would without them.
Status PrepareLabelDrawing();

struct DrawModuleEntry;
struct LabelDrawing;

// Done when the drawn formats can be drawn here: the drawing module loads (once). Else the
// failure (kNotInstalled) RenderLabels and LabelSheets give, so that a caller with much to do
// before its first label can say so first.
Status DrawingAvailable();

// The same, a diskette's labels at a time, each drawn when added and then no longer needed.
class LabelSheets {
  public:
    LabelSheets() = default;
    LabelSheets(const LabelSheets&) = delete;
    LabelSheets& operator=(const LabelSheets&) = delete;
    ~LabelSheets();

    // Fails when nothing can be drawn (the checks of RenderLabels, the module, the font).
    Status Begin(const RenderOptions& options);
    Status Add(const std::vector<Label>& labels);
    // The documents, as RenderLabels gives them; a failure when no label was added.
    Result<LabelDocuments> Finish();

  private:
    const DrawModuleEntry* module_ = nullptr;
    LabelDrawing* drawing_ = nullptr;
};

// Where the text of a label placed at (slot_x, slot_y) mm may go: the label less its padding.
struct TextArea {
    double x = 0, y = 0, width = 0, height = 0;  // mm on the sheet, before any offset
};
inline TextArea LabelTextArea(const LabelStock& stock, double slot_x, double slot_y) {
    return {slot_x + stock.padding, slot_y + stock.padding, stock.label_width - 2 * stock.padding,
            stock.label_height - 2 * stock.padding};
}

// The sizes a label may be drawn at: from 10 mm (a line of 64 columns still legible) to a
// metre each way, on a sheet of at most a metre.
inline constexpr double kMinLabelMm = 10;
inline constexpr double kMaxSheetMm = 1000;

// Done when the stock's labels have a size in that range and the printed part of every place,
// scaled from the sheet's top-left corner and moved by the offset, lies on the sheet; else a
// usage failure saying which does not.
Status CheckPlacement(const LabelStock& stock, double offset_x, double offset_y, double scale_x = 1,
                      double scale_y = 1);

}  // namespace tvl::label
