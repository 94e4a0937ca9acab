// A PDF drawn a chunk of sheets at a time, each chunk a document of its own, on as many threads
// as the options allow, and the chunks joined in order as they are done: cairo draws one
// surface on one thread, and a long run would otherwise wait for the drawing alone once its
// rows are done. A chunk's thread starts with its first label and draws each label as it
// comes, so that the last chunk is nearly drawn when its last label comes. The chunks fall on
// the same sheets whatever the number of threads, so that the same labels give the same bytes;
// a PDF of one chunk is cairo's own.
#pragma once

#include <cstddef>
#include <deque>
#include <future>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "draw/label_drawing.hpp"
#include "draw/label_faces.hpp"
#include "label/pdf_join.hpp"

namespace tvl::label::draw {

// A chunk is the fewest whole sheets that hold this many labels. Each chunk carries its own
// subset of the font's glyphs, about 9 KB, so a chunk is large enough for that to weigh little.
inline constexpr std::size_t kChunkLabels = 256;

// A chunk of sheets being drawn: on the thread that adds the labels (a drawing on one thread),
// or on a thread of its own that gets each label as it comes.
class PdfChunk {
  public:
    PdfChunk() = default;
    PdfChunk(const PdfChunk&) = delete;
    PdfChunk& operator=(const PdfChunk&) = delete;
    virtual ~PdfChunk() = default;

    virtual void Feed(std::span<const Label> labels) = 0;
    // No more labels come: the chunk's PDF, once it is drawn.
    virtual std::future<Result<std::string>> Complete() = 0;
};

class ChunkedPdf final : public LabelDrawing {
  public:
    ChunkedPdf(RenderOptions options, std::shared_ptr<const LabelFonts> fonts);
    ~ChunkedPdf() override;

    Status Add(std::span<const Label> labels) override;
    Result<LabelDocuments> Finish() override;

  private:
    std::size_t ChunkOf(std::size_t label) const;
    RenderOptions ChunkOptions() const;
    void Open(std::size_t next);
    void Close();
    void TakeFront();
    void Take(Result<std::string> done);
    bool Out(std::string_view bytes);

    RenderOptions options_;
    std::shared_ptr<const LabelFonts> fonts_;
    std::size_t per_sheet_ = 1;
    std::size_t chunk_sheets_ = 1;
    std::size_t placed_ = 0;
    std::size_t chunk_ = 0;                              // the open chunk's number
    std::deque<std::future<Result<std::string>>> busy_;  // chunks being drawn, in order
    std::unique_ptr<PdfChunk> open_;                     // the chunk the labels go to now
    std::optional<std::string> first_;                   // the first chunk, until a second comes
    std::unique_ptr<PdfJoiner> joiner_;
    std::string bytes_;  // the joined document, unless it goes to options_.sink
    Status status_ = Done();
};

}  // namespace tvl::label::draw
