#include "shared/ordered_work.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "shared/failure.hpp"

namespace tvl {
namespace {

// Items that take uneven times, so that later ones often finish before earlier ones.
void Jitter(std::size_t item) {
    std::mt19937 random(static_cast<unsigned>(item));
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 400));
}

TEST(OrderedWorkTest, TakesEveryItemInOrderOnTheCallingThread) {
    const struct {
        const char* what;
        std::size_t threads, window, count;
    } cases[] = {
        {"no items", 4, 8, 0},
        {"one item", 4, 8, 1},
        {"no threads: all on the calling thread", 0, 8, 20},
        {"one thread", 1, 8, 50},
        {"more threads than items", 16, 8, 3},
        {"a window of one", 4, 1, 40},
        {"a window smaller than the threads", 8, 3, 200},
        {"many items", 6, 48, 2000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::thread::id caller = std::this_thread::get_id();
        std::vector<std::size_t> taken;
        std::atomic<std::size_t> worked{0};
        OrderedWork<std::string> pool(c.threads, c.window);
        pool.Run(
            c.count,
            [&](std::size_t i) {
                if (c.count < 1000) Jitter(i);
                ++worked;
                return "item " + std::to_string(i);
            },
            [&](std::size_t i, std::string&& result) {
                EXPECT_EQ(std::this_thread::get_id(), caller);
                EXPECT_EQ(result, "item " + std::to_string(i));
                taken.push_back(i);
            });
        EXPECT_EQ(worked, c.count);
        ASSERT_EQ(taken.size(), c.count);
        for (std::size_t i = 0; i < taken.size(); ++i) EXPECT_EQ(taken[i], i);
    }
}

// The window bounds the items begun and not yet taken whole, however slow the taking.
TEST(OrderedWorkTest, TheWindowBoundsTheItemsInFlight) {
    for (const std::size_t window : {1u, 2u, 5u, 16u}) {
        SCOPED_TRACE("a window of " + std::to_string(window));
        std::atomic<std::size_t> in_flight{0};
        std::atomic<std::size_t> most{0};
        OrderedWork<std::size_t> pool(8, window);
        pool.Run(
            300,
            [&](std::size_t i) {
                const std::size_t now = ++in_flight;
                std::size_t seen = most.load();
                while (now > seen && !most.compare_exchange_weak(seen, now)) {
                }
                return i;
            },
            [&](std::size_t, std::size_t&&) {
                // A slow taker: the workers run up against the window.
                std::this_thread::sleep_for(std::chrono::microseconds(200));
                --in_flight;
            });
        EXPECT_LE(most.load(), window);
        // And the window is used: with eight threads and a slow taker it fills.
        EXPECT_EQ(most.load(), window);
    }
}

// A job's result that is a failure is an item like another; a job that throws stops the work:
// the items before it are taken, none after it, and Run throws what the job threw.
TEST(OrderedWorkTest, AFailedItemIsTakenAndAThrowingOneStopsTheWork) {
    OrderedWork<Status> pool(4, 8);
    std::vector<std::string> taken;
    pool.Run(
        6,
        [](std::size_t i) -> Status {
            if (i == 2) return Failure{FailureKind::kMissing, "item 2 is missing"};
            return Done();
        },
        [&](std::size_t, Status&& status) { taken.push_back(status ? "ok" : status.message()); });
    EXPECT_EQ(taken, (std::vector<std::string>{"ok", "ok", "item 2 is missing", "ok", "ok", "ok"}));

    for (const std::size_t threads : {1u, 4u}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        OrderedWork<std::size_t> throwing(threads, 8);
        std::vector<std::size_t> items;
        std::atomic<std::size_t> started_after{0};
        EXPECT_THROW(
            {
                throwing.Run(
                    400,
                    [&](std::size_t i) {
                        Jitter(i);
                        if (i == 37) throw std::runtime_error("item 37");
                        if (i > 37 + 8) ++started_after;  // past the window of the failure
                        return i;
                    },
                    [&](std::size_t i, std::size_t&&) { items.push_back(i); });
            },
            std::runtime_error);
        ASSERT_EQ(items.size(), 37u);
        for (std::size_t i = 0; i < items.size(); ++i) EXPECT_EQ(items[i], i);
        EXPECT_EQ(started_after, 0u);
    }
}

// Of two items that throw, Run throws the earlier's, whichever failed first.
TEST(OrderedWorkTest, TheEarliestFailureIsTheOneThrown) {
    OrderedWork<int> pool(4, 8);
    try {
        pool.Run(
            8,
            [](std::size_t i) -> int {
                if (i == 5) throw std::runtime_error("item 5");
                if (i == 2) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(30));
                    throw std::runtime_error("item 2");
                }
                return 0;
            },
            [](std::size_t, int&&) {});
        ADD_FAILURE() << "nothing thrown";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "item 2");
    }
}

// A taker that throws ends the work; the workers stop and Run throws it.
TEST(OrderedWorkTest, ATakerThatThrowsStopsTheWorkers) {
    OrderedWork<std::unique_ptr<int>> pool(4, 4);
    std::atomic<std::size_t> worked{0};
    EXPECT_THROW(pool.Run(
                     1000,
                     [&](std::size_t i) {
                         ++worked;
                         return std::make_unique<int>(static_cast<int>(i));
                     },
                     [](std::size_t i, std::unique_ptr<int>&&) {
                         if (i == 3) throw std::logic_error("taker");
                     }),
                 std::logic_error);
    // Items from the fourth on start only once the third is taken whole: at most a window more.
    EXPECT_LE(worked.load(), 3u + 4u);
}

}  // namespace
}  // namespace tvl
