// Progress of a batch on standard error: on a terminal one line redrawn in place (done, failed,
// of total, rate); otherwise a plain line per finished row. Safe to call from many threads.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <string_view>

namespace tvl::batch {

// The texts given to it are shown through ShownText (shared/shown_text.hpp): no name in them
// reaches the terminal raw.
class Progress {
  public:
    using Write = std::function<void(std::string_view)>;
    using Clock = std::function<double()>;  // seconds from any fixed point

    Progress(int total, bool live, Write write, Clock now);

    // A row has ended: `row` names it (image and catalogue line), `failure` is "" for a label.
    void RowFinished(std::string_view row, std::string_view failure);
    // A line of its own (a refused row, a warning), kept above the live line.
    void Note(std::string_view line);
    // The closing summary; the live line is ended so the shell prompt starts on a new line.
    void Finish();

    int done() const { return done_; }
    int failed() const { return failed_; }

  private:
    std::string Summary(double now) const;
    void DrawLive(double now);

    int total_;
    bool live_;
    Write write_;
    Clock now_;
    double start_;
    double last_draw_ = -1;
    int done_ = 0;
    int failed_ = 0;
    std::mutex mutex_;
};

}  // namespace tvl::batch
