#include "tavello/file_list.hpp"

#include <span>
#include <string>

#include "dos/sort.hpp"
#include "dos/work_files.hpp"
#include "tavello/program.hpp"

namespace tavello {

void ReadFileList(Program& program) {
    ProgramState& state = program.state;
    OpenWorkFile& file = program.work_file;
    std::size_t count = 0;
    file.OpenForReading(dos::kNameListFile, step::kOpenTempLib);
    if (state.trap.error_code != 0) FatalReport(program);
    for (;;) {
        file.ReadTextItem(state.file_names[count], step::kReadName);
        if (file.EndOfData()) break;
        if (count == dos::kMaxFileNames) {
            // No room for another item: the first 300 names and the closing slot are kept,
            // and the error stops the run before a shortened list reaches the label.
            state.trap.Trap(program_error::kOutOfRoom, step::kReadName);
            break;
        }
        ++count;
    }
    // The last item read is the closing one, not a name.
    state.file_count_text = " " + std::to_string(count);
    file.Close(step::kCloseTempLib);
    state.file_count = static_cast<std::int16_t>(count);
    Alphabetize(program);
}

void Alphabetize(Program& program) {
    console::Screen& screen = program.console.screen;
    screen.Clear();
    screen.EndLine();
    screen.Print("ALPHABETIZING --");
    screen.EndLine();

    // The names, not the closing item after them.
    dos::SortByNameKey(std::span(program.state.file_names)
                           .first(static_cast<std::size_t>(program.state.file_count)));
}

void WriteSortedNames(Program& program) {
    ProgramState& state = program.state;
    program.work_file.OpenForWriting(dos::kSortedNamesFile, step::kOpenTempFile);
    if (state.trap.error_code != 0) FatalReport(program);
    for (std::size_t k = 0; k < static_cast<std::size_t>(state.file_count); ++k)
        program.work_file.WritePlainLine(state.file_names[k], step::kWriteName);
    program.work_file.Close(step::kCloseTempFile);
}

}  // namespace tavello
