/*
 * Plays tone sequences one after another: Sound sleeps until the previous sequence is over, then
 * calls start_ and notes when the new one ends, without waiting for it.
 */
#include "console/speaker.hpp"

#include <array>

namespace console {

void TimedSpeaker::Sound(std::span<const Tone> tones) {
    if (clock_.Now() < busy_until_) clock_.SleepUntil(busy_until_);
    double length = 0;
    for (const Tone& tone : tones) length += tone.ticks * kSecondsPerTick;
    // With no start_ set, the timing is still kept.
    if (start_) start_();
    busy_until_ = clock_.Now() + length;
}

void PromptBeep(Speaker& speaker) {
    static constexpr std::array<Tone, 1> kBeep = {{{800, 4}}};
    speaker.Sound(kBeep);
}

void WarningTone(Speaker& speaker) {
    static constexpr std::array<Tone, 2> kWarning = {{{1000, 2}, {500, 2}}};
    speaker.Sound(kWarning);
}

}  // namespace console
