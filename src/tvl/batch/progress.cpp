/*
 * Counts finished batch rows and writes progress through the callback it is given, either one line
 * per row or, when live, a single line redrawn in place. RowFinished, Note and Finish each hold
 * the mutex while they count and write, so rows may finish on several threads without mixing their
 * output. Summary and DrawLive take no lock and count on the caller holding it.
 */
#include "batch/progress.hpp"

#include <cstdio>

#include "shared/shown_text.hpp"

namespace tvl::batch {

namespace {

constexpr double kRedrawInterval = 0.1;  // often enough to look live, rare enough to cost nothing
constexpr const char* kClearLine = "\r\x1b[K";

}  // namespace

// The clock is called through the member now_, as the parameter has been moved from by then, so
// the class must declare now_ before start_.
Progress::Progress(int total, bool live, Write write, Clock now)
    : total_(total), live_(live), write_(std::move(write)), now_(std::move(now)), start_(now_()) {}

std::string Progress::Summary(double now) const {
    const double elapsed = now - start_;
    char rate[64];
    // Without a finished row or elapsed time there is no rate, which also avoids dividing by zero;
    // 30 rows in 12 seconds give ", 2.5 rows/s".
    if (elapsed > 0 && done_ > 0) {
        std::snprintf(rate, sizeof rate, ", %.1f rows/s", done_ / elapsed);
    } else {
        rate[0] = '\0';
    }
    return "tvl batch: " + std::to_string(done_) + " of " + std::to_string(total_) + " done, " +
           std::to_string(failed_) + " failed" + rate;
}

void Progress::DrawLive(double now) {
    last_draw_ = now;
    write_(kClearLine + Summary(now));
}

void Progress::RowFinished(std::string_view row_text, std::string_view failure_text) {
    const std::string row = ShownText(row_text);
    const std::string failure = ShownText(failure_text);
    std::lock_guard lock(mutex_);
    ++done_;
    if (!failure.empty()) ++failed_;
    const double now = now_();
    if (!live_) {
        std::string line = "tvl batch: [" + std::to_string(done_) + "/" + std::to_string(total_) +
                           "] " + std::string(row) + ": ";
        line += failure.empty() ? std::string("ok") : "failed: " + std::string(failure);
        write_(line + "\n");
        return;
    }
    // A failure takes the place of the live line and stays on screen, with the summary redrawn
    // below it.
    if (!failure.empty()) {
        write_(std::string(kClearLine) + "tvl batch: " + std::string(row) +
               ": failed: " + std::string(failure) + "\n");
        DrawLive(now);
        return;
    }
    // The last row is drawn however soon it comes, so the count shown reaches the total.
    if (done_ == total_ || last_draw_ < 0 || now - last_draw_ >= kRedrawInterval) DrawLive(now);
}

void Progress::Note(std::string_view line_text) {
    const std::string line = ShownText(line_text);
    std::lock_guard lock(mutex_);
    if (live_) {
        write_(std::string(kClearLine) + std::string(line) + "\n");
        // A negative last_draw_ means no summary has been drawn yet, so an early note does not
        // bring one up.
        if (last_draw_ >= 0) DrawLive(now_());
    } else {
        write_(std::string(line) + "\n");
    }
}

void Progress::Finish() {
    std::lock_guard lock(mutex_);
    const double now = now_();
    if (live_) {
        DrawLive(now);
        write_("\n");
    } else {
        write_(Summary(now) + "\n");
    }
}

}  // namespace tvl::batch
