/*
 * Prepares the work files, runs the program on the scripted parts and copies the outcome and
 * screens out for the test.
 */
#include "support/scripted_run.hpp"

#include <cstdio>

#include "support/script_keyboard.hpp"

namespace tavello::testing {

void ScriptedRun::PutUsualFiles(const std::vector<std::string>& names, const std::string& drive,
                                const std::string& stats) {
    disk.Put("DISKLTR.ZQW", DosFile(drive + "\r\n"));
    disk.Put("TEMPLIB.ZQW", TempLib(names));
    disk.Put("TEMPSTAT.ZQW", DosFile(stats));
}

RunOutcome ScriptedRun::Run(std::vector<std::string> chunks, bool colour) {
    // The keyboard is new for each run, but disk, screen and speaker are the members, so their
    // contents and counts carry over to a second Run.
    ScriptKeyboard keyboard(screen, std::move(chunks));
    console::Console console{screen, keyboard, speaker};
    outcome = RunTavello(console, disk, DisplayInfo{colour});
    screens = keyboard.screens();
    return outcome;
}

std::string TempLib(const std::vector<std::string>& names) {
    std::string text;
    for (const auto& name : names) text += name + "\r\n";
    text += "END\r\n";
    return DosFile(text);
}

std::vector<std::string> ManyNames(int count) {
    std::vector<std::string> names;
    // Counts down: ManyNames(3) gives NAME003.COM, NAME002.COM, NAME001.COM.
    for (int i = count; i >= 1; --i) {
        char name[32];
        std::snprintf(name, sizeof name, "NAME%03d.COM", i);
        names.emplace_back(name);
    }
    return names;
}

}  // namespace tavello::testing
