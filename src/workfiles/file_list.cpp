/*
 * Reads the file names from TEMPLIB.ZQW into a list counted from 1, sorts it in place and writes
 * it to TEMPFILE.ZQW. ReadFileList sets the count and then calls Alphabetize itself, so
 * WriteSortedNames must come after it. The list and the count are shared through the program
 * state.
 */
#include "workfiles/file_list.hpp"

#include <array>
#include <string>
#include <utility>

#include "flow/program.hpp"

namespace tavello {

namespace {
constexpr std::size_t kKeyLength = 12;
constexpr std::array<int, 4> kGaps = {31, 7, 3, 1};
}  // namespace

// Bytes compare as unsigned values, and a name that is the start of another comes first: "AB"
// before "ABC". Names alike in their first 12 bytes are equal, so neither is less.
bool NameKeyLess(std::string_view a, std::string_view b) {
    a = a.substr(0, std::min(a.size(), kKeyLength));
    b = b.substr(0, std::min(b.size(), kKeyLength));
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const auto x = static_cast<unsigned char>(a[i]);
        const auto y = static_cast<unsigned char>(b[i]);
        if (x != y) return x < y;
    }
    return a.size() < b.size();
}

void ReadFileList(Program& program) {
    ProgramState& state = program.state;
    WorkFiles& files = program.files;
    int i = 1;
    files.OpenForReading("TEMPLIB.ZQW", step::kOpenTempLib);
    if (state.trap.ErrorCode != 0) FatalReport(program);
    for (;;) {
        // The read that meets the end also uses slot i: after three names i is 4, hence the count
        // of i - 1.
        files.ReadTextItem(state.FileNameList[static_cast<std::size_t>(i)], step::kReadName);
        if (files.EndOfData()) break;
        if (i == kMaxFileNames + 1) {
            // No room for another item: the first 300 names and the closing slot are kept,
            // and the error stops the run before a shortened list reaches the label.
            state.trap.Trap(program_error::kOutOfRoom, step::kReadName);
            break;
        }
        ++i;
    }
    // The leading blank belongs to the text kept for the label; stoi skips it.
    state.FileCountText = " " + std::to_string(i - 1);
    files.Close(step::kCloseTempLib);
    state.FileCount = static_cast<std::int16_t>(std::stoi(state.FileCountText));
    Alphabetize(program);
}

void Alphabetize(Program& program) {
    Screen& screen = program.console.screen;
    screen.Clear();
    screen.EndLine();
    screen.Print("ALPHABETIZING --");
    screen.EndLine();

    auto& names = program.state.FileNameList;
    const int count = program.state.FileCount;
    // A Shell sort: five names skip gaps 31 and 7, are compared 3 apart, and the last pass with
    // gap 1 puts neighbours in order.
    for (const int gap : kGaps) {
        if (count <= gap) continue;
        for (int k = 1; k <= count - gap; ++k) {
            for (int j = k; j >= 1;) {
                auto& upper = names[static_cast<std::size_t>(j + gap)];
                auto& lower = names[static_cast<std::size_t>(j)];
                // Everything further down this chain is already in order, so the first pair that
                // needs no swap ends the walk.
                if (!NameKeyLess(upper, lower)) break;
                std::swap(upper, lower);
                j -= gap;
            }
        }
    }
}

void WriteSortedNames(Program& program) {
    ProgramState& state = program.state;
    program.files.OpenForWriting("TEMPFILE.ZQW", step::kOpenTempFile);
    if (state.trap.ErrorCode != 0) FatalReport(program);
    for (int k = 1; k <= state.FileCount; ++k)
        program.files.WritePlainLine(state.FileNameList[static_cast<std::size_t>(k)],
                                     step::kWriteName);
    program.files.Close(step::kCloseTempFile);
}

}  // namespace tavello
