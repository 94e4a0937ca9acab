// Items worked on side by side and handed over one by one in their order: a batch's rows drawn
// into one document in catalogue order while later rows still run, a collection's files
// joined in the order of their paths.
#pragma once

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace tvl {

// `work(i)` runs for every item i from 0 to count - 1 on up to `threads` threads of its own, and
// `take(i, result)` gets each result on the calling thread, in the order of the items, while
// later items are still worked on. No more than `window` items are worked on or wait to be
// taken at once, so that however many items there are, only that many results are held. With
// no threads, or a single item, each item is worked on and taken on the calling thread in turn.
//
// An exception thrown by `work` for an item is thrown again by Run once the items before it
// are taken and every thread has stopped; no item after it is taken, nor started. An exception
// thrown by `take` stops the work the same way.
template <typename Outcome>
class OrderedWork {
  public:
    OrderedWork(std::size_t threads, std::size_t window)
        : threads_(threads), window_(std::max<std::size_t>(1, window)) {}

    template <typename Work, typename Take>
    void Run(std::size_t count, Work&& work, Take&& take) {
        const std::size_t threads = std::min(threads_, count);
        if (threads == 0 || count == 1) {
            for (std::size_t i = 0; i < count; ++i) take(i, work(i));
            return;
        }
        count_ = count;
        next_ = 0;
        taken_ = 0;
        awaited_ = 0;
        stop_at_ = count;
        failure_ = nullptr;
        slots_.clear();
        slots_.resize(window_);
        std::exception_ptr take_failure;
        {
            std::vector<std::jthread> workers;
            try {
                workers.reserve(threads);
                for (std::size_t t = 0; t < threads; ++t)
                    workers.emplace_back([&] { WorkOn(work); });
                TakeInOrder(take);
            } catch (...) {
                // A thread that could not be started, or a failure of `take`.
                take_failure = std::current_exception();
                Stop(0, nullptr);
            }
        }  // the workers are joined here
        slots_.clear();
        if (take_failure) std::rethrow_exception(take_failure);
        if (failure_) std::rethrow_exception(failure_);
    }

  private:
    // No item from `item` on is started or taken; `failure`, when given, is what Run throws,
    // that of the earliest item that failed.
    void Stop(std::size_t item, const std::exception_ptr& failure) {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            if (item < stop_at_) {
                stop_at_ = item;
                if (failure) failure_ = failure;
            }
        }
        room_.notify_all();
        finished_.notify_all();
    }

    template <typename WorkFunction>
    void WorkOn(WorkFunction& work) {
        for (std::size_t i = next_++; i < count_; i = next_++) {
            {
                std::unique_lock<std::mutex> lock(mutex_);
                room_.wait(lock, [&] { return i < taken_ + window_ || i >= stop_at_; });
                if (i >= stop_at_) return;
            }
            try {
                Outcome result = work(i);
                bool awaited = false;
                {
                    const std::lock_guard<std::mutex> lock(mutex_);
                    slots_[i % window_].emplace(std::move(result));
                    awaited = i == awaited_;
                }
                // The taking thread is woken for the item it waits for alone: woken for every
                // item, it would wake, look and sleep again for each that came out of order.
                if (awaited) finished_.notify_one();
            } catch (...) {
                Stop(i, std::current_exception());
                return;
            }
        }
    }

    template <typename TakeFunction>
    void TakeInOrder(TakeFunction& take) {
        // The waiting workers are woken a half window at a time, not at every item.
        const std::size_t wake_every = std::max<std::size_t>(1, window_ / 2);
        for (std::size_t i = 0; i < count_; ++i) {
            std::optional<Outcome> result;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                // Every item before this one has been taken whole: its slot is free again.
                taken_ = i;
                if (i % wake_every == 0) room_.notify_all();
                awaited_ = i;
                finished_.wait(lock,
                               [&] { return slots_[i % window_].has_value() || i >= stop_at_; });
                if (!slots_[i % window_]) return;
                result.swap(slots_[i % window_]);
            }
            take(i, std::move(*result));
        }
    }

    const std::size_t threads_;
    const std::size_t window_;
    std::size_t count_ = 0;
    std::atomic<std::size_t> next_{0};
    std::mutex mutex_;
    std::condition_variable room_;      // a slot of the window came free, or the work stopped
    std::condition_variable finished_;  // an item's result is in its slot, or the work stopped
    std::size_t taken_ = 0;             // the items taken whole, all of them before this one
    std::size_t awaited_ = 0;           // the item the taking thread waits for, or last waited for
    std::size_t stop_at_ = 0;
    std::exception_ptr failure_;
    std::vector<std::optional<Outcome>> slots_;  // item i's result waits in slot i % window
};

}  // namespace tvl
