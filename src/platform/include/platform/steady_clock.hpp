// The machine's monotonic clock, for the speaker's timing and the terminal's waits.
#pragma once

#include "console/speaker.hpp"

namespace platform {

class SteadyClock : public console::Clock {
  public:
    double Now() override;
    void SleepUntil(double when) override;
};

}  // namespace platform
