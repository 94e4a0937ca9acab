#include "flow/driver.hpp"

#include "console/line_entry.hpp"
#include "entry/comment_screen.hpp"
#include "entry/name_screen.hpp"
#include "flow/title_screen.hpp"
#include "run/program.hpp"
#include "workfiles/file_list.hpp"
#include "workfiles/label_record.hpp"

namespace tavello {

namespace {

void SetColorsIfColour(Program& program, int foreground, int background) {
    if (program.state.ColorDisplay == 1) program.console.screen.SetColors(foreground, background);
}

void ReadDriveSpec(Program& program) {
    ProgramState& state = program.state;
    state.DriveSpec = "B:";
    program.files.OpenForReading("DISKLTR.ZQW", step::kOpenDiskLtr);
    if (state.trap.ErrorCode != 0) {
        state.trap.ErrorCode = 0;
    } else {
        program.files.ReadTextItem(state.DriveSpec, step::kReadDriveItem);
        state.DriveSpec = state.DriveSpec.substr(0, 2);
    }
    program.files.Close(step::kCloseDiskLtr);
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
    program.files.OpenForReading("TEMPLIB.ZQW", step::kOpenTempLibCheck);
    if (trap.ErrorCode == 53) {
        trap.ErrorCode = 0;
        program.files.Close(step::kCloseTempLibCheck);
        PreconditionScreen(program);
    }
    if (trap.ErrorCode != 0) FatalReport(program);
    program.files.Close(step::kCloseTempLibCheck);
}

[[noreturn]] void RunStages(Program& program, DisplayInfo display) {
    ProgramState& state = program.state;
    console::Screen& screen = program.console.screen;

    // A cleared screen in the colours of the title, when the display shows colour.
    screen.Clear();
    state.ColorDisplay = display.colour ? 1 : 0;
    SetColorsIfColour(program, 7, 4);
    screen.Clear();
    // The error trap is in force from here: every work-file step below reports to it.
    ReadDriveSpec(program);
    // The title screen in its double frame; a key goes on.
    state.frame = console::FrameGeometry{9, 71, 5, 19};
    console::DrawFrame(screen, state.frame);
    TitleScreen(program);
    // The entry screens are yellow on blue.
    if (state.ColorDisplay == 1) {
        screen.SetColors(14, 1);
        screen.Clear();
    }
    // The directory stage must have left its file list; then the names, sorted, to TEMPFILE.ZQW.
    CheckPrecondition(program);
    ReadFileList(program);
    WriteSortedNames(program);
    // The diskette name and master flag, the comment lines, then the label record.
    NameScreen(program);
    CommentScreen(program);
    WriteLabelRecord(program);
}

}  // namespace

void AlertColors(Program& program) { SetColorsIfColour(program, 15, 4); }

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
        program.files.Close(step::kCloseAtEnd);
        outcome.exit_status = 1;
        outcome.keyboard_ended = true;
    } catch (const console::TerminationRequested& request) {
        program.files.Close(step::kCloseAtEnd);
        outcome.exit_status = 128 + request.signal;
        outcome.signal = request.signal;
    }
    outcome.fatal_error = program.state.reported_error;
    outcome.fatal_step = program.state.reported_step;
    outcome.precondition = program.state.precondition_shown;
    return outcome;
}

}  // namespace tavello
