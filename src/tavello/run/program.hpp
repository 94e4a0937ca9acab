// The program-wide values of one run and what the run works with: the console and the work
// files. Every routine of the program takes the Program and reads or sets what it needs;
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
#include "run/error_trap.hpp"
#include "run/work_files.hpp"

namespace tavello {

// The program's name line, at the top of the title screen and of the name screen.
inline constexpr std::string_view kTitleLine = "----------T A V E L L O----------";

struct ProgramState {
    int ColorDisplay = 0;          // set by the display detection at start
    std::string DriveSpec;         // set from DISKLTR.ZQW at start
    ErrorTrap trap;                // ErrorCode, ErrorStep: set by the trap; cleared by the driver
    console::FrameGeometry frame;  // set at start, read by DrawFrame
    // How the run ended, as the caller learns it: set by FatalReport and the precondition
    // screen, read at the end of the run.
    int reported_error = 0, reported_step = 0;
    bool precondition_shown = false;

    // Set by ReadFileList. One-based: slots 1-300 for names, 301 for the closing item.
    std::array<std::string, dos::kMaxFileNames + 2> FileNameList;
    std::int16_t FileCount = 0;
    std::string FileCountText;

    std::string DiskName;                     // set by the name screen
    std::int16_t NameColumn = 0;              // set by the name screen
    std::array<std::string, 9> CommentLines;  // lines 1-8, set by the comment screen

    console::FieldState field;  // inputs set by each caller of FieldEditor, results set by it

    // Set by the disk figures step.
    float DiskStat1 = 0, DiskStat2 = 0, DiskStat3 = 0, DiskStat4 = 0;
    std::string SidesCode;
    float DiskFigure1 = 0, DiskFigure2 = 0;
};

struct Program {
    Program(console::Console& console_in, dos::DosDisk& disk)
        : console(console_in), files(disk, state.trap) {}
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    console::Console& console;
    ProgramState state;
    WorkFiles files;
};

// Thrown by the Program end to leave the run from wherever it ends.
struct ProgramEnded {
    int exit_status = 0;
};

// The one way out: the line at the cursor is ended, every open file closed, and the program
// returns with exit code 0.
[[noreturn]] void ProgramEnd(Program& program);

// Writes the report of ErrorCode and ErrorStep at the cursor, the stop notice, and ends.
[[noreturn]] void FatalReport(Program& program);

}  // namespace tavello
