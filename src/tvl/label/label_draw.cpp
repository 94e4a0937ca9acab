#include "label/label_draw.hpp"

#include <memory>
#include <utility>

#include "draw/chunked_pdf.hpp"
#include "draw/label_drawing.hpp"
#include "draw/label_faces.hpp"
#include "draw/sheet_document.hpp"

namespace tvl::label {

namespace {

// PostScript, SVG and PNG: one document of sheets, drawn as the labels come.
class WholeDocument final : public LabelDrawing {
  public:
    WholeDocument(RenderOptions options, std::shared_ptr<const draw::LabelFonts> fonts)
        : document_(std::move(options), std::move(fonts)) {}

    Status Start() { return document_.Start(); }
    Status Add(std::span<const Label> labels) override { return document_.Add(labels); }
    Result<LabelDocuments> Finish() override { return document_.Finish(); }

  private:
    draw::SheetDocument document_;
};

// The label font of every drawing of the process, looked up the first time one is asked for
// and kept to the end: a batch looks it up while its catalogue is read, not when its first row
// is done and the rows behind it wait. Never freed, as FreeType's library is not.
struct ProcessFonts {
    Status loaded;
    std::shared_ptr<const draw::LabelFonts> fonts;
};

const ProcessFonts& Fonts() {
    static const ProcessFonts* const kFonts = [] {
        auto fonts = std::make_shared<draw::LabelFonts>();
        Status loaded = fonts->Load();
        if (!loaded) fonts.reset();
        return new ProcessFonts{std::move(loaded), std::move(fonts)};
    }();
    return *kFonts;
}

}  // namespace

Status PrepareDrawing() { return Fonts().loaded; }

Result<LabelDrawing*> BeginDrawing(const RenderOptions& options) {
    const LabelStock& stock = options.stock;
    if (stock.PerSheet() < 1 || options.skip < 0 || options.skip >= stock.PerSheet())
        return Failure{FailureKind::kUsage, "the labels were not checked before drawing"};
    // The date line is mended in the finished bytes, which a sink never holds.
    if (options.format == LabelFormat::kPs && options.sink)
        return Failure{FailureKind::kUsage, "PostScript is drawn whole, not to a sink"};
    if (const Status& loaded = Fonts().loaded; !loaded) return loaded.failure();
    const std::shared_ptr<const draw::LabelFonts>& fonts = Fonts().fonts;
    if (options.format == LabelFormat::kPdf) {
        std::unique_ptr<LabelDrawing> pdf = std::make_unique<draw::ChunkedPdf>(options, fonts);
        return pdf.release();
    }
    auto whole = std::make_unique<WholeDocument>(options, fonts);
    if (Status started = whole->Start(); !started) return started.failure();
    return static_cast<LabelDrawing*>(whole.release());
}

Status AddToDrawing(LabelDrawing* drawing, const std::vector<Label>& labels) {
    drawing->added += labels.size();
    return drawing->Add(labels);
}

Result<LabelDocuments> FinishDrawing(LabelDrawing* drawing) {
    const std::unique_ptr<LabelDrawing> owned(drawing);
    if (owned->added == 0) return Failure{FailureKind::kUsage, "there are no labels to draw"};
    return owned->Finish();
}

Result<LabelDocuments> DrawLabels(const std::vector<Label>& labels, const RenderOptions& options) {
    if (labels.empty())
        return Failure{FailureKind::kUsage, "the labels were not checked before drawing"};
    const Result<LabelDrawing*> drawing = BeginDrawing(options);
    if (!drawing) return drawing.failure();
    const Status added = AddToDrawing(*drawing, labels);
    Result<LabelDocuments> finished = FinishDrawing(*drawing);
    if (!added) return added.failure();
    return finished;
}

}  // namespace tvl::label
