// Figures of the label stage, printed; nothing here passes or fails. 1,000 labels of the
// sample diskette's size (23 names, two comments) laid out and drawn into one PDF, and the
// text label on its own; tools/check-bench prints the time of 1,000 piped tavello runs beside.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "label/label_draw.hpp"
#include "label/label_layout.hpp"
#include "label/label_render.hpp"
#include "label/label_stock.hpp"
#include "label/label_text.hpp"

namespace {

using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

tvl::label::LabelRecord SampleRecord(int n) {
    tvl::label::LabelRecord record;
    record.name = "GAMES " + std::to_string(n);
    record.file_count = 23;
    record.free_bytes = 179200;
    record.used_bytes = 183296;
    record.sides_code = "2S";
    record.comments[0] = "Arcade and adventure";
    record.comments[1] = "Shareware, 1986";
    return record;
}

std::vector<std::string> SampleNames() {
    std::vector<std::string> names;
    for (int k = 0; k < 23; ++k) names.push_back("GAME" + std::to_string(k) + ".EXE");
    return names;
}

}  // namespace

int main() {
    constexpr int kLabels = 1000;
    const std::vector<std::string> names = SampleNames();

    const Clock::time_point laid_out_at = Clock::now();
    std::vector<tvl::label::Label> labels;
    for (int n = 0; n < kLabels; ++n) {
        std::vector<tvl::label::Label> own = tvl::label::LayOutLabels(SampleRecord(n), names);
        labels.insert(labels.end(), own.begin(), own.end());
    }
    const Clock::duration layout = Clock::now() - laid_out_at;

    for (const char* stock : {"disk35-letter", "disk525-cont"}) {
        tvl::label::RenderOptions options;
        options.format = tvl::label::LabelFormat::kPdf;
        options.stock = *tvl::label::ChooseStock(stock);
        const Clock::time_point drawn_at = Clock::now();
        // The drawing code linked in: loading the module is once a run, not once a label.
        const tvl::Result<tvl::label::LabelDocuments> pdf = tvl::label::DrawLabels(labels, options);
        const Clock::duration drawing = Clock::now() - drawn_at;
        if (!pdf) {
            std::fprintf(stderr, "label_bench: %s\n", pdf.message().c_str());
            return 1;
        }
        std::printf(
            "label: %d labels in one PDF on %s (%d pages): %.0f ms, %zu bytes "
            "(%.0f us and %zu bytes a label; layout %.1f ms of it)\n",
            kLabels, stock, tvl::label::SheetCount(options.stock, 0, labels.size()),
            Milliseconds(drawing + layout), pdf->front().size(),
            1000 * Milliseconds(drawing + layout) / kLabels, pdf->front().size() / kLabels,
            Milliseconds(layout));
    }

    // A batch's long run, drawn a chunk of sheets at a time on one thread and on every
    // processor, whole and handed over a label at a time as a batch does: the same bytes, in
    // less time.
    std::vector<tvl::label::Label> many;
    for (int copy = 0; copy < 10; ++copy) many.insert(many.end(), labels.begin(), labels.end());
    const int processors = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    std::string first;
    for (const int threads : {1, processors}) {
        tvl::label::RenderOptions options;
        options.format = tvl::label::LabelFormat::kPdf;
        options.stock = *tvl::label::ChooseStock("disk35-letter");
        options.threads = threads;
        for (const bool fed : {false, true}) {
            if (fed && threads == 1) continue;
            const Clock::time_point drawn_at = Clock::now();
            tvl::Result<tvl::label::LabelDocuments> pdf = tvl::label::LabelDocuments{};
            if (fed) {
                const tvl::Result<tvl::label::LabelDrawing*> drawing =
                    tvl::label::BeginDrawing(options);
                if (drawing) {
                    // A failed label shows in what FinishDrawing gives.
                    for (std::size_t n = 0; n < many.size(); ++n)
                        (void)tvl::label::AddToDrawing(*drawing, {many[n]});
                    pdf = tvl::label::FinishDrawing(*drawing);
                } else {
                    pdf = drawing.failure();
                }
            } else {
                pdf = tvl::label::DrawLabels(many, options);
            }
            const Clock::duration drawing = Clock::now() - drawn_at;
            if (!pdf) {
                std::fprintf(stderr, "label_bench: %s\n", pdf.message().c_str());
                return 1;
            }
            if (first.empty()) first = pdf->front();
            std::printf(
                "label: %zu labels in one PDF on disk35-letter, %d thread%s%s: %.0f ms (%.1f us "
                "a label), %zu bytes, %s bytes as on one thread\n",
                many.size(), threads, threads == 1 ? "" : "s", fed ? ", a label at a time" : "",
                Milliseconds(drawing), 1000 * Milliseconds(drawing) / double(many.size()),
                pdf->front().size(), pdf->front() == first ? "the same" : "NOT the same");
        }
    }

    const Clock::time_point text_at = Clock::now();
    std::size_t bytes = 0;
    for (int n = 0; n < kLabels; ++n)
        bytes += tvl::label::LabelsAsUtf8(tvl::label::LayOutLabels(SampleRecord(n), names)).size();
    const Clock::duration text = Clock::now() - text_at;
    std::printf("label: text label (laid out and framed in UTF-8): %.1f us and %zu bytes a label\n",
                1000 * Milliseconds(text) / kLabels, bytes / kLabels);
    return 0;
}
