// The run: the stages of the program in their fixed order, from the cleared screen to the
// label record, and its three ends (normal, precondition, fatal report).
#pragma once

#include "console/console.hpp"
#include "dos/dos_disk.hpp"

namespace tavello {

struct RunOutcome {
    int exit_status = 0;          // 0 on every way the program itself ends
    bool keyboard_ended = false;  // the piped or scripted keys ran out first (exit status 1)
    int signal = 0;               // a termination signal ended the run
    // The fatal report the run ended with (error 0 when none), and whether it ended at the
    // precondition screen: for a caller that runs the program in-process and cannot read the
    // screen for it, since the comments typed may say anything.
    int fatal_error = 0;
    int fatal_step = 0;
    bool precondition = false;
};

// What the machine tells the program about its display, in place of the PC's equipment byte.
struct DisplayInfo {
    bool colour = true;
};

RunOutcome RunTavello(console::Console& console, dos::DosDisk& disk, DisplayInfo display);

struct Program;
// On a colour display: bright white on red, for the precondition screen.
void AlertColors(Program& program);

}  // namespace tavello
