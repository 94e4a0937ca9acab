// Runs the whole program through the core with a scripted keyboard, a disk in memory and a
// fake clock, and keeps every screen the user would have seen.
#pragma once

#include <string>
#include <vector>

#include "console/keyboard.hpp"
#include "console/screen.hpp"
#include "console/speaker.hpp"
#include "support/fake_clock.hpp"
#include "support/memory_disk.hpp"
#include "support/screen_checks.hpp"
#include "support/text.hpp"
#include "tavello/driver.hpp"

namespace tavello::testing {

// A speaker that counts the sounds it was asked for.
class CountingSpeaker : public console::Speaker {
  public:
    void Sound(std::span<const console::Tone> tones) override {
        ++sounds_;
        if (!tones.empty() && tones[0].hertz == 800) ++beeps_;
    }
    int sounds() const { return sounds_; }
    int beeps() const { return beeps_; }  // prompt beeps (800 Hz)

  private:
    int sounds_ = 0;
    int beeps_ = 0;
};

struct ScriptedRun {
    MemoryDisk disk;
    console::Screen screen;
    CountingSpeaker speaker;
    RunOutcome outcome;
    std::vector<console::Screen> screens;  // the screen as the program began to read each key chunk

    // The usual set of work files left by the directory program.
    void PutUsualFiles(const std::vector<std::string>& names, const std::string& drive = "A:",
                       const std::string& stats = "2,512,175,354\r\n");

    // Runs the program; each chunk is a group of keys the user types at one prompt.
    RunOutcome Run(std::vector<std::string> chunks, bool colour = true);
};

// The bytes of a TEMPLIB.ZQW as the directory program writes it: one name a line, then the
// closing item and the end-of-file byte, filled to a whole record.
std::string TempLib(const std::vector<std::string>& names);

// Names NAME001.COM, NAME002.COM, ... in reverse order, for the fit rule.
std::vector<std::string> ManyNames(int count);

}  // namespace tavello::testing
