/*
 * Gives seconds on a clock that never runs backwards; sleeping until a moment already past returns
 * at once.
 */
#include "platform/steady_clock.hpp"

#include <chrono>
#include <thread>

namespace platform {

double SteadyClock::Now() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void SteadyClock::SleepUntil(double when) {
    const double now = Now();
    if (when > now) std::this_thread::sleep_for(std::chrono::duration<double>(when - now));
}

}  // namespace platform
