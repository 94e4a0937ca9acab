// The PC speaker. A tone plays while the program goes on; a further tone waits until the
// earlier one has ended.
#pragma once

#include <functional>
#include <span>

namespace console {

// Seconds on a monotonic clock; injectable so that tests see the waiting without sleeping.
class Clock {
  public:
    virtual ~Clock() = default;
    virtual double Now() = 0;
    virtual void SleepUntil(double when) = 0;
};

struct Tone {
    int hertz = 0;
    int ticks = 0;  // clock ticks of the PC timer, 18.2 a second
};

inline constexpr double kSecondsPerTick = 65536.0 / 1193182.0;

class Speaker {
  public:
    virtual ~Speaker() = default;
    // Sounds the tones one after the other, as one sound.
    virtual void Sound(std::span<const Tone> tones) = 0;
};

// A speaker that keeps the timing of the PC's: `start` makes the sound (in a terminal, the
// bell); a sound asked for while an earlier one still plays waits for its end.
class TimedSpeaker : public Speaker {
  public:
    TimedSpeaker(Clock& clock, std::function<void()> start)
        : clock_(clock), start_(std::move(start)) {}
    void Sound(std::span<const Tone> tones) override;

  private:
    Clock& clock_;
    std::function<void()> start_;
    double busy_until_ = 0;
};

// With piped keys nobody listens: no sound and no waiting.
class SilentSpeaker : public Speaker {
  public:
    void Sound(std::span<const Tone>) override {}
};

// 800 Hz for four clock ticks (about 0.22 s), before each entry prompt.
void PromptBeep(Speaker& speaker);
// The short two-tone warning of line entry for a key with no use: 1000 Hz, then 500 Hz.
void WarningTone(Speaker& speaker);

}  // namespace console
