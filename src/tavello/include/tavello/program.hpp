// The program-wide values of one run and what the run works with: the console and the open
// work file. Every routine of the program takes the Program and reads or sets what it needs;
// each value has one writer, named beside it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "console/console.hpp"
#include "console/field_editor.hpp"
#include "console/frame.hpp"
#include "dos/label_record.hpp"
#include "tavello/error_trap.hpp"
#include "tavello/open_work_file.hpp"

namespace tavello {

// The program's name line, at the top of the title screen and of the name screen.
inline constexpr std::string_view kTitleLine = "----------T A V E L L O----------";

struct ProgramState {
    bool color_display = false;    // set by the display detection at start
    std::string drive;             // the drive holding the diskette ("A:"): set from DISKLTR.ZQW
    ErrorTrap trap;                // error_code, error_step: set by the trap; cleared by the driver
    console::FrameGeometry frame;  // set at start, read by DrawFrame
    // How the run ended, as the caller learns it: set by FatalReport and the precondition
    // screen, read at the end of the run.
    int reported_error = 0, reported_step = 0;
    bool precondition_shown = false;

    // Set by ReadFileList: the names in slots 0 to file_count - 1, then the closing item.
    std::array<std::string, dos::kMaxFileNames + 1> file_names;
    std::int16_t file_count = 0;
    std::string file_count_text;  // the count as the label record writes it: " 23"

    console::FieldState field;  // inputs set by each caller of FieldEditor, results set by it

    // The four numbers of TEMPSTAT.ZQW, as read.
    float sectors_per_unit = 0, bytes_per_sector = 0, free_units = 0, total_units = 0;
    // Set by the disk figures step from them.
    std::string sides_code;
    float free_bytes = 0, used_bytes = 0;
};

struct Program {
    Program(console::Console& console_in, dos::DosDisk& disk)
        : console(console_in), work_file(disk, state.trap) {}
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    console::Console& console;
    ProgramState state;
    OpenWorkFile work_file;
};

// Thrown by the Program end to leave the run from wherever it ends.
struct ProgramEnded {
    int exit_status = 0;
};

// The one way out: the line at the cursor is ended, every open file closed, and the program
// returns with exit code 0.
[[noreturn]] void ProgramEnd(Program& program);

// Writes the report of error_code and error_step at the cursor, the stop notice, and ends.
[[noreturn]] void FatalReport(Program& program);

}  // namespace tavello
