#include "workfiles/file_list.hpp"

#include <span>
#include <string>

#include "dos/sort.hpp"
#include "run/program.hpp"

namespace tavello {

void ReadFileList(Program& program) {
    ProgramState& state = program.state;
    WorkFiles& files = program.files;
    int i = 1;
    files.OpenForReading("TEMPLIB.ZQW", step::kOpenTempLib);
    if (state.trap.ErrorCode != 0) FatalReport(program);
    for (;;) {
        files.ReadTextItem(state.FileNameList[static_cast<std::size_t>(i)], step::kReadName);
        if (files.EndOfData()) break;
        if (i == static_cast<int>(dos::kMaxFileNames) + 1) {
            // No room for another item: the first 300 names and the closing slot are kept,
            // and the error stops the run before a shortened list reaches the label.
            state.trap.Trap(program_error::kOutOfRoom, step::kReadName);
            break;
        }
        ++i;
    }
    // The last item read is the closing one, not a name.
    const int count = i - 1;
    state.FileCountText = " " + std::to_string(count);
    files.Close(step::kCloseTempLib);
    state.FileCount = static_cast<std::int16_t>(count);
    Alphabetize(program);
}

void Alphabetize(Program& program) {
    console::Screen& screen = program.console.screen;
    screen.Clear();
    screen.EndLine();
    screen.Print("ALPHABETIZING --");
    screen.EndLine();

    // Slot 0 is unused: the names are slots 1 to FileCount.
    dos::SortByNameKey(std::span(program.state.FileNameList)
                           .subspan(1, static_cast<std::size_t>(program.state.FileCount)));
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
