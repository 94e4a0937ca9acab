#include "tavello/driver.hpp"

#include "console/line_entry.hpp"
#include "dos/dos_error.hpp"
#include "dos/work_files.hpp"
#include "tavello/comment_screen.hpp"
#include "tavello/figures_and_record.hpp"
#include "tavello/file_list.hpp"
#include "tavello/name_screen.hpp"
#include "tavello/program.hpp"
#include "tavello/title_screen.hpp"

namespace tavello {

namespace {

void SetColorsIfColour(Program& program, int foreground, int background) {
    if (program.state.color_display) program.console.screen.SetColors(foreground, background);
}

void ReadDrive(Program& program) {
    ProgramState& state = program.state;
    state.drive = "B:";
    program.work_file.OpenForReading(dos::kDriveFile, step::kOpenDiskLtr);
    if (state.trap.error_code != 0) {
        state.trap.error_code = 0;
    } else {
        program.work_file.ReadTextItem(state.drive, step::kReadDriveItem);
        state.drive = state.drive.substr(0, 2);
    }
    program.work_file.Close(step::kCloseDiskLtr);
}

[[noreturn]] void PreconditionScreen(Program& program) {
    program.state.precondition_shown = true;
    console::Screen& screen = program.console.screen;
    AlertColors(program);
    screen.Tab(20);
    screen.Print("Disk directory program has not been run.");
    screen.EndLine();
    screen.EndLine();
    screen.Tab(22);
    screen.Print("Return to DOS and run TVL.BAT.");
    screen.EndLine();
    screen.EndLine();
    screen.Tab(10);
    screen.Print("Hit <ENTER> to return to DOS.");
    console::LineEntry(program.console, "");
    ProgramEnd(program);
}

void CheckPrecondition(Program& program) {
    ErrorTrap& trap = program.state.trap;
    program.work_file.OpenForReading(dos::kNameListFile, step::kOpenTempLibCheck);
    if (trap.error_code == dos::dos_error::kFileNotFound) {
        trap.error_code = 0;
        program.work_file.Close(step::kCloseTempLibCheck);
        PreconditionScreen(program);
    }
    if (trap.error_code != 0) FatalReport(program);
    program.work_file.Close(step::kCloseTempLibCheck);
}

[[noreturn]] void RunStages(Program& program, DisplayInfo display) {
    ProgramState& state = program.state;
    console::Screen& screen = program.console.screen;

    // A cleared screen in the colours of the title, when the display shows colour.
    screen.Clear();
    state.color_display = display.colour;
    SetColorsIfColour(program, console::color::kLightGray, console::color::kRed);
    screen.Clear();
    // The error trap is in force from here: every work-file step below reports to it.
    ReadDrive(program);
    // The title screen in its double frame; a key goes on.
    state.frame = console::FrameGeometry{
        .left_column = 9, .inner_right_column = 71, .top_row = 5, .bottom_row = 19};
    console::DrawFrame(screen, state.frame);
    TitleScreen(program);
    // The entry screens are yellow on blue.
    if (state.color_display) {
        screen.SetColors(console::color::kYellow, console::color::kBlue);
        screen.Clear();
    }
    // The directory stage must have left its file list; then the names, sorted, to TEMPFILE.ZQW.
    CheckPrecondition(program);
    ReadFileList(program);
    WriteSortedNames(program);
    // The diskette name and master flag, the comment lines, then the label record.
    const DiskNameEntry name = NameScreen(program);
    const CommentLines comments = CommentScreen(program, name);
    WriteLabelRecord(program, name, comments);
}

}  // namespace

void AlertColors(Program& program) {
    SetColorsIfColour(program, console::color::kWhite, console::color::kRed);
}

RunOutcome RunTavello(console::Console& console, dos::DosDisk& disk, DisplayInfo display) {
    Program program(console, disk);
    RunOutcome outcome;
    try {
        try {
            RunStages(program, display);
        } catch (const console::LineEntryBreak&) {
            ProgramEnd(program);
        }
    } catch (const ProgramEnded& end) {
        outcome.exit_status = end.exit_status;
    } catch (const console::KeyboardEnded&) {
        // The keys ran out before the program was done: it ends as at the Program end, but
        // the caller learns that the run did not finish.
        console.screen.EndLine();
        program.work_file.Close(step::kCloseAtEnd);
        outcome.exit_status = 1;
        outcome.keyboard_ended = true;
    } catch (const console::TerminationRequested& request) {
        program.work_file.Close(step::kCloseAtEnd);
        outcome.exit_status = 128 + request.signal;
        outcome.signal = request.signal;
    }
    outcome.fatal_error = program.state.reported_error;
    outcome.fatal_step = program.state.reported_step;
    outcome.precondition = program.state.precondition_shown;
    return outcome;
}

}  // namespace tavello
