#include "draw/chunked_pdf.hpp"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <utility>
#include <vector>

#include "draw/sheet_document.hpp"

namespace tvl::label::draw {

namespace {

// The one PDF a chunk's document finished as.
Result<std::string> ChunkPdf(SheetDocument& document, const Status& drawn) {
    if (!drawn) return drawn.failure();
    Result<LabelDocuments> finished = document.Finish();
    if (!finished) return finished.failure();
    return std::move(finished->front());
}

// On one thread: each label drawn as it is fed, the PDF ready once the last has come.
class ChunkHere final : public PdfChunk {
  public:
    ChunkHere(RenderOptions options, std::shared_ptr<const LabelFonts> fonts)
        : document_(std::move(options), std::move(fonts)), status_(document_.Start()) {}

    void Feed(std::span<const Label> labels) override {
        if (status_) status_ = document_.Add(labels);
    }

    std::future<Result<std::string>> Complete() override {
        std::promise<Result<std::string>> done;
        done.set_value(ChunkPdf(document_, status_));
        return done.get_future();
    }

  private:
    SheetDocument document_;
    Status status_;
};

// A chunk's thread is woken for this many labels at a time, or for the last of them: woken
// for every diskette's one or two, it would sleep and be woken again as often as rows end.
constexpr std::size_t kLabelsAWake = 16;

// The labels of a chunk drawn on a thread of its own, handed over as they come.
struct ChunkFeed {
    std::mutex mutex;
    std::condition_variable came;
    std::vector<Label> labels;  // come and not yet taken by the thread
    bool complete = false;      // no more will come
};

void EndFeed(ChunkFeed& fed) {
    {
        const std::lock_guard<std::mutex> lock(fed.mutex);
        fed.complete = true;
    }
    fed.came.notify_one();
}

// A chunk's thread: each label drawn as it comes, then the document finished. A failure
// stops the drawing, not the taking of the labels that still come.
Result<std::string> DrawFed(RenderOptions options, std::shared_ptr<const LabelFonts> fonts,
                            const std::shared_ptr<ChunkFeed>& shared) {
    ChunkFeed& fed = *shared;
    SheetDocument document(std::move(options), std::move(fonts));
    Status drawn = document.Start();
    std::vector<Label> taken;
    for (bool complete = false; !complete;) {
        {
            std::unique_lock<std::mutex> lock(fed.mutex);
            fed.came.wait(lock, [&] { return fed.labels.size() >= kLabelsAWake || fed.complete; });
            complete = fed.complete;
            taken.swap(fed.labels);
        }
        if (drawn) drawn = document.Add(taken);
        taken.clear();
    }
    return ChunkPdf(document, drawn);
}

class ChunkOnThread final : public PdfChunk {
  public:
    ChunkOnThread(RenderOptions options, std::shared_ptr<const LabelFonts> fonts)
        : feed_(std::make_shared<ChunkFeed>()),
          drawn_(std::async(std::launch::async, DrawFed, std::move(options), std::move(fonts),
                            feed_)) {}
    // A chunk let go unfinished still lets its thread end.
    ~ChunkOnThread() override {
        if (!completed_) EndFeed(*feed_);
    }

    void Feed(std::span<const Label> labels) override {
        bool wake = false;
        {
            const std::lock_guard<std::mutex> lock(feed_->mutex);
            feed_->labels.insert(feed_->labels.end(), labels.begin(), labels.end());
            wake = feed_->labels.size() >= kLabelsAWake;
        }
        if (wake) feed_->came.notify_one();
    }

    std::future<Result<std::string>> Complete() override {
        EndFeed(*feed_);
        completed_ = true;
        return std::move(drawn_);
    }

  private:
    std::shared_ptr<ChunkFeed> feed_;
    std::future<Result<std::string>> drawn_;
    bool completed_ = false;
};

}  // namespace

ChunkedPdf::ChunkedPdf(RenderOptions options, std::shared_ptr<const LabelFonts> fonts)
    : options_(std::move(options)),
      fonts_(std::move(fonts)),
      per_sheet_(static_cast<std::size_t>(options_.stock.PerSheet())),
      chunk_sheets_((kChunkLabels + per_sheet_ - 1) / per_sheet_) {}

ChunkedPdf::~ChunkedPdf() = default;

std::size_t ChunkedPdf::ChunkOf(std::size_t label) const {
    return (label + static_cast<std::size_t>(options_.skip)) / per_sheet_ / chunk_sheets_;
}

Status ChunkedPdf::Add(std::span<const Label> labels) {
    if (!status_) return status_;
    while (!labels.empty()) {
        if (open_ && ChunkOf(placed_) != chunk_) Close();
        if (!open_) Open(ChunkOf(placed_));
        // The labels that still fall in the open chunk go to it at once.
        std::size_t count = 1;
        while (count < labels.size() && ChunkOf(placed_ + count) == chunk_) ++count;
        open_->Feed(labels.first(count));
        placed_ += count;
        labels = labels.subspan(count);
    }
    return status_;
}

// The options of a chunk drawn alone: its sheets begin a document, the first chunk's at the
// first place free, the others' at the top of a sheet.
RenderOptions ChunkedPdf::ChunkOptions() const {
    RenderOptions given = options_;
    given.sink = nullptr;
    if (chunk_ != 0) given.skip = 0;
    return given;
}

void ChunkedPdf::Open(std::size_t next) {
    chunk_ = next;
    if (options_.threads <= 1) {
        open_ = std::make_unique<ChunkHere>(ChunkOptions(), fonts_);
        return;
    }
    // No more chunks are drawn at once than the threads; those before this one are complete,
    // so that the first of them ends on its own.
    while (busy_.size() >= static_cast<std::size_t>(options_.threads)) TakeFront();
    open_ = std::make_unique<ChunkOnThread>(ChunkOptions(), fonts_);
}

void ChunkedPdf::Close() {
    busy_.push_back(open_->Complete());
    open_.reset();
    // The chunks drawn by now are joined, and their labels and bytes let go.
    while (!busy_.empty() &&
           busy_.front().wait_for(std::chrono::seconds(0)) == std::future_status::ready)
        TakeFront();
}

void ChunkedPdf::TakeFront() {
    Result<std::string> done = busy_.front().get();
    busy_.pop_front();
    Take(std::move(done));
}

// The next chunk in order, joined to those before it.
void ChunkedPdf::Take(Result<std::string> done) {
    if (!status_) return;
    if (!done) {
        status_ = done.failure();
        return;
    }
    if (!first_) {
        first_ = std::move(*done);
        return;
    }
    if (!joiner_) {
        joiner_ =
            std::make_unique<PdfJoiner>([this](std::string_view bytes) { return Out(bytes); });
        status_ = joiner_->Add(*first_);
        first_->clear();
    }
    if (status_) status_ = joiner_->Add(*done);
}

bool ChunkedPdf::Out(std::string_view bytes) {
    if (options_.sink) return options_.sink(bytes);
    bytes_.append(bytes);
    return true;
}

Result<LabelDocuments> ChunkedPdf::Finish() {
    if (open_) Close();
    while (!busy_.empty()) TakeFront();
    if (status_ && joiner_) status_ = joiner_->Finish();
    if (status_ && !joiner_ && !Out(*first_))
        status_ = Failure{FailureKind::kCannotWrite, "the labels could not be written"};
    if (!status_) return status_.failure();
    LabelDocuments documents;
    if (!options_.sink) documents.push_back(joiner_ ? std::move(bytes_) : std::move(*first_));
    return documents;
}

}  // namespace tvl::label::draw
