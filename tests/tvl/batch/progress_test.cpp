// Batch progress on standard error: plain lines for a log, one live line for a terminal that is
// redrawn at most ten times a second but always for a failure and for the last row.
#include "batch/progress.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tvl::batch {
namespace {

struct Sink {
    std::string text;
    double now = 0;
    Progress Make(int total, bool live) {
        return Progress(
            total, live, [this](std::string_view t) { text += t; }, [this] { return now; });
    }
};

TEST(ProgressTest, PlainLinesNameEachRowAndEndWithASummary) {
    Sink sink;
    Progress progress = sink.Make(3, false);
    sink.now = 1;
    progress.RowFinished("cat.csv:2 a.img", "");
    progress.Note("tvl batch: cat.csv: line 1: a warning");
    sink.now = 2;
    progress.RowFinished("cat.csv:3 b.img", "image missing: b.img");
    progress.RowFinished("cat.csv:4 c.img", "");
    sink.now = 4;
    progress.Finish();
    EXPECT_EQ(sink.text,
              "tvl batch: [1/3] cat.csv:2 a.img: ok\n"
              "tvl batch: cat.csv: line 1: a warning\n"
              "tvl batch: [2/3] cat.csv:3 b.img: failed: image missing: b.img\n"
              "tvl batch: [3/3] cat.csv:4 c.img: ok\n"
              "tvl batch: 3 of 3 done, 1 failed, 0.8 rows/s\n");
    EXPECT_EQ(progress.done(), 3);
    EXPECT_EQ(progress.failed(), 1);
}

TEST(ProgressTest, LiveLineIsRedrawnInPlaceAndKeepsFailuresAboveIt) {
    Sink sink;
    Progress progress = sink.Make(4, true);
    sink.now = 0.5;
    progress.RowFinished("r1", "");  // the first is always drawn
    sink.now = 0.55;
    progress.RowFinished("r2", "");  // too soon after: not drawn
    sink.now = 0.6;
    progress.RowFinished("r3", "refused: too many columns");
    sink.now = 0.62;
    progress.RowFinished("r4", "");  // the last row is always drawn
    progress.Finish();
    EXPECT_EQ(sink.text,
              "\r\x1b[Ktvl batch: 1 of 4 done, 0 failed, 2.0 rows/s"
              "\r\x1b[Ktvl batch: r3: failed: refused: too many columns\n"
              "\r\x1b[Ktvl batch: 3 of 4 done, 1 failed, 5.0 rows/s"
              "\r\x1b[Ktvl batch: 4 of 4 done, 1 failed, 6.5 rows/s"
              "\r\x1b[Ktvl batch: 4 of 4 done, 1 failed, 6.5 rows/s\n");
}

TEST(ProgressTest, CountsEveryRowFromManyThreads) {
    std::string text;
    std::mutex guard;
    Progress progress(
        800, false,
        [&](std::string_view t) {
            std::lock_guard lock(guard);
            text += t;
        },
        [] { return 0.0; });
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&progress, t] {
            for (int i = 0; i < 100; ++i) progress.RowFinished("row", i % 10 == t % 2 ? "x" : "");
        });
    }
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(progress.done(), 800);
    EXPECT_EQ(progress.failed(), 80);
    // Each row's line whole: the counter in brackets runs 1 to 800 with none twice.
    for (int n : {1, 400, 800}) {
        EXPECT_NE(text.find("[" + std::to_string(n) + "/800]"), std::string::npos) << n;
    }
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 800);
}

}  // namespace
}  // namespace tvl::batch
