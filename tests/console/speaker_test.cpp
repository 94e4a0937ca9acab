// The speaker's timing on a fake clock: a sound never waits unless an earlier one still plays,
// and then it starts when that one ends.
#include "console/speaker.hpp"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "support/fake_clock.hpp"

namespace console {
namespace {

using tavello::testing::FakeClock;

// Plays sounds on a TimedSpeaker whose clock is faked, so waits are checked without real time
// passing. Each timing test builds its own TimedRig, plays sounds, may move the clock on between
// them, and compares the sleeps noted by the clock with the start times noted by the rig. A second
// speaker that keeps no time records tones instead, to show what PromptBeep and WarningTone play.
// kStart has to equal the time a new FakeClock shows, since the expected start times are counted
// from it.
constexpr double kStart = 1000.0;  // where the fake clock begins
constexpr double kFourTicks = 4 * kSecondsPerTick;

// A timed speaker on a fake clock that notes the clock time at which each sound starts.
struct TimedRig {
    FakeClock clock;
    std::vector<double> starts;
    // Stays last: members are built in this order, and the speaker needs the clock and a callback
    // that appends to starts. The callback holds this, so a copied or moved rig would still write
    // to the old one.
    TimedSpeaker speaker{clock, [this] { starts.push_back(clock.Now()); }};
};

TEST(Speaker, FourTicksLastAboutAFifthOfASecond) { EXPECT_NEAR(kFourTicks, 0.2197, 1e-4); }

TEST(TimedSpeaker, TheFirstSoundStartsAtOnce) {
    TimedRig rig;
    PromptBeep(rig.speaker);
    EXPECT_TRUE(rig.clock.sleeps().empty());
    EXPECT_EQ(rig.starts, std::vector<double>{kStart});
}

struct WaitCase {
    const char* name;
    std::function<void(Speaker&)> first;
    double gap;   // seconds between the first sound and the prompt beep that follows
    double wait;  // how long the prompt beep waits
};

// Names the case in failure messages.
void PrintTo(const WaitCase& c, std::ostream* os) { *os << c.name; }

class TimedSpeakerWait : public ::testing::TestWithParam<WaitCase> {};

TEST_P(TimedSpeakerWait, APromptBeepAfterAnotherSound) {
    const WaitCase& c = GetParam();
    TimedRig rig;
    c.first(rig.speaker);
    rig.clock.Advance(c.gap);
    PromptBeep(rig.speaker);

    ASSERT_EQ(rig.starts.size(), 2u) << "each sound starts once";
    // A wait of 0 means no sleep at all: even a recorded sleep of zero seconds would fail.
    if (c.wait > 0) {
        ASSERT_EQ(rig.clock.sleeps().size(), 1u);
        EXPECT_NEAR(rig.clock.sleeps()[0], c.wait, 1e-9);
        // The start does not depend on the gap: 0.1 s of gap and about 0.1197 s of wait add up to
        // the 0.2197 s of the first sound.
        EXPECT_NEAR(rig.starts[1], kStart + kFourTicks, 1e-9) << "it starts as the first ends";
    } else {
        EXPECT_TRUE(rig.clock.sleeps().empty());
        EXPECT_NEAR(rig.starts[1], kStart + c.gap, 1e-9);
    }
}

void Beep(Speaker& s) { PromptBeep(s); }
void Warn(Speaker& s) { WarningTone(s); }

// The wait is what is left of the first sound. Two ticks last about 0.11 s, so a gap of 0.15 s
// falls in the second tone of the warning and leaves about 0.07 s.
const WaitCase kWaitCases[] = {
    {"RightAfterAPromptBeep", Beep, 0.0, kFourTicks},
    {"ATenthOfASecondAfterAPromptBeep", Beep, 0.1, kFourTicks - 0.1},
    {"AsThePromptBeepEnds", Beep, kFourTicks, 0.0},
    {"AfterThePromptBeepHasEnded", Beep, 0.3, 0.0},
    {"RightAfterAWarningTone", Warn, 0.0, kFourTicks},
    {"DuringTheWarningTonesSecondHalf", Warn, 0.15, kFourTicks - 0.15},
    {"AfterTheWarningTone", Warn, 0.25, 0.0},
};

INSTANTIATE_TEST_SUITE_P(Cases, TimedSpeakerWait, ::testing::ValuesIn(kWaitCases),
                         [](const auto& test_info) { return std::string(test_info.param.name); });

TEST(TimedSpeaker, SoundsAskedForTogetherPlayOneAfterTheOther) {
    TimedRig rig;
    PromptBeep(rig.speaker);
    PromptBeep(rig.speaker);
    PromptBeep(rig.speaker);
    ASSERT_EQ(rig.starts.size(), 3u);
    EXPECT_NEAR(rig.starts[0], kStart, 1e-9);
    EXPECT_NEAR(rig.starts[1], kStart + kFourTicks, 1e-9);
    EXPECT_NEAR(rig.starts[2], kStart + 2 * kFourTicks, 1e-9);
    // The third beep waits for one sound, not two, because the second has already slept until its
    // own start.
    ASSERT_EQ(rig.clock.sleeps().size(), 2u);
    EXPECT_NEAR(rig.clock.sleeps()[0], kFourTicks, 1e-9);
    EXPECT_NEAR(rig.clock.sleeps()[1], kFourTicks, 1e-9);
}

TEST(TimedSpeaker, ASoundOfSeveralTonesLastsTheirSum) {
    TimedRig rig;
    const std::array<Tone, 3> tones = {{{440, 3}, {880, 5}, {220, 1}}};
    rig.speaker.Sound(tones);
    // 3 + 5 + 1 is 9 ticks; 5 pass here and 4 remain. Counting just the longest tone would leave
    // no wait.
    rig.clock.Advance(5 * kSecondsPerTick);
    PromptBeep(rig.speaker);
    ASSERT_EQ(rig.clock.sleeps().size(), 1u);
    EXPECT_NEAR(rig.clock.sleeps()[0], 4 * kSecondsPerTick, 1e-9);
}

// Records the tones of each sound.
class RecordingSpeaker : public Speaker {
  public:
    void Sound(std::span<const Tone> tones) override {
        std::vector<std::pair<int, int>> sound;
        for (const Tone& tone : tones) sound.emplace_back(tone.hertz, tone.ticks);
        sounds.push_back(sound);
    }
    std::vector<std::vector<std::pair<int, int>>> sounds;
};

TEST(SpeakerTones, PromptBeepIs800HertzForFourTicks) {
    RecordingSpeaker speaker;
    PromptBeep(speaker);
    using Sound = std::vector<std::pair<int, int>>;
    EXPECT_EQ(speaker.sounds, (std::vector<Sound>{Sound{{800, 4}}}));
}

TEST(SpeakerTones, WarningToneIs1000HertzThen500HertzTwoTicksEach) {
    RecordingSpeaker speaker;
    WarningTone(speaker);
    using Sound = std::vector<std::pair<int, int>>;
    // One sound of two tones, not two sounds: the inner list holds the tones of a single call.
    EXPECT_EQ(speaker.sounds, (std::vector<Sound>{Sound{{1000, 2}, {500, 2}}}));
}

}  // namespace
}  // namespace console
