// A clock for tests: time moves only when the program sleeps or the test advances it.
#pragma once

#include <vector>

#include "console/speaker.hpp"

namespace tavello::testing {

class FakeClock : public console::Clock {
  public:
    double Now() override { return now_; }
    void SleepUntil(double when) override {
        sleeps_.push_back(when - now_);
        if (when > now_) now_ = when;
    }
    void Advance(double seconds) { now_ += seconds; }
    // How long each sleep lasted, in order.
    const std::vector<double>& sleeps() const { return sleeps_; }

  private:
    double now_ = 1000.0;
    std::vector<double> sleeps_;
};

}  // namespace tavello::testing
