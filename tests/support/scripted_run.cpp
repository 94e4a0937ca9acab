#include "support/scripted_run.hpp"

#include <cctype>
#include <cstdio>

#include "dos/cp437.hpp"
#include "platform/piped.hpp"
#include "support/script_keyboard.hpp"

namespace tavello::testing {

std::string Cells(const Screen& screen, int row, int from, int to) {
    std::string text;
    for (int col = from; col <= to; ++col) AppendUtf8(text, Cp437ToUnicode(screen.At(row, col).ch));
    return text;
}

std::string Row(const Screen& screen, int row) {
    const std::string text = ScreenText(screen);
    std::size_t start = 0;
    for (int r = 1; r < row; ++r) start = text.find('\n', start) + 1;
    return text.substr(start, text.find('\n', start) - start);
}

std::string Dump(const Screen& screen) {
    std::string text;
    for (int row = 1; row <= Screen::kRows; ++row) {
        char label[8];
        std::snprintf(label, sizeof label, "%2d|", row);
        text += label + Row(screen, row) + "\n";
    }
    return text;
}

void ScriptedRun::PutUsualFiles(const std::vector<std::string>& names, const std::string& drive,
                                const std::string& stats) {
    disk.Put("DISKLTR.ZQW", AsWrittenFile(drive + "\r\n"));
    disk.Put("TEMPLIB.ZQW", TempLib(names));
    disk.Put("TEMPSTAT.ZQW", AsWrittenFile(stats));
}

RunOutcome ScriptedRun::Run(std::vector<std::string> chunks, bool colour) {
    ScriptKeyboard keyboard(screen, std::move(chunks));
    Console console{screen, keyboard, speaker};
    outcome = RunTavello(console, disk, DisplayInfo{colour});
    screens = keyboard.screens();
    return outcome;
}

std::string AsWrittenFile(const std::string& text) {
    std::string bytes = text + '\x1A';
    bytes.resize((bytes.size() + 127) / 128 * 128, '\0');
    return bytes;
}

std::string TempLib(const std::vector<std::string>& names) {
    std::string text;
    for (const auto& name : names) text += name + "\r\n";
    text += "END\r\n";
    return AsWrittenFile(text);
}

std::string TestName(std::string_view what) {
    std::string name;
    for (char c : what) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

std::vector<std::string> ManyNames(int count) {
    std::vector<std::string> names;
    for (int i = count; i >= 1; --i) {
        char name[32];
        std::snprintf(name, sizeof name, "NAME%03d.COM", i);
        names.emplace_back(name);
    }
    return names;
}

}  // namespace tavello::testing
