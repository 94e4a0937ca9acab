/*
 * Ends a run by exception: FatalReport prints the trapped error and hands over to ProgramEnd,
 * which closes the work file before it throws.
 */
#include "tavello/program.hpp"

#include <string>

namespace tavello {

void ProgramEnd(Program& program) {
    program.console.screen.EndLine();
    program.work_file.Close(step::kCloseAtEnd);
    throw ProgramEnded{0};
}

void FatalReport(Program& program) {
    // Saved before ProgramEnd, whose closing of the file may trap another error over this one.
    program.state.reported_error = program.state.trap.error_code;
    program.state.reported_step = program.state.trap.error_step;
    console::Screen& screen = program.console.screen;
    screen.Print("fatal error ");
    screen.PrintNumber(program.state.trap.error_code);
    screen.Print(" occurred at line ");
    screen.PrintNumber(program.state.trap.error_step);
    screen.EndLine();
    screen.EndLine();
    screen.Print("STOP");
    screen.Print(" in line ");
    screen.Print(std::to_string(step::kStop));
    screen.EndLine();
    ProgramEnd(program);
}

}  // namespace tavello
