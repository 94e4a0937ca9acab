#include "workfiles/label_record.hpp"

#include <array>
#include <cmath>

#include "flow/program.hpp"

namespace tavello {

void ComputeDiskFigures(ProgramState& state) {
    state.SidesCode = state.DiskStat1 == 1.0f ? "1S" : "2S";
    // Each product and difference is rounded to single precision before the next operation
    // (the build allows no fused multiply-add and no wider intermediate). A result beyond
    // single precision fails its step with error 6 and leaves the figure as it was, as any
    // failed step does; the test after opening NAMEDISK.ZQW then reports it.
    const float product = state.DiskStat1 * state.DiskStat2;
    const float figure1 = product * state.DiskStat3;
    if (std::isfinite(product) && std::isfinite(figure1)) {
        state.DiskFigure1 = figure1;
    } else {
        state.trap.Trap(program_error::kOverflow, step::kComputeFigure1);
    }
    const float difference = state.DiskStat4 - state.DiskStat3;
    const float scaled = difference * state.DiskStat1;
    const float figure2 = scaled * state.DiskStat2;
    if (std::isfinite(difference) && std::isfinite(scaled) && std::isfinite(figure2)) {
        state.DiskFigure2 = figure2;
    } else {
        state.trap.Trap(program_error::kOverflow, step::kComputeFigure2);
    }
}

void WriteLabelRecord(Program& program) {
    ProgramState& state = program.state;
    WorkFiles& files = program.files;

    files.OpenForReading("TEMPSTAT.ZQW", step::kOpenTempStat);
    if (state.trap.ErrorCode != 0) FatalReport(program);
    const std::array<float*, 4> stats = {&state.DiskStat1, &state.DiskStat2, &state.DiskStat3,
                                         &state.DiskStat4};
    files.ReadNumberItems(stats, step::kReadDiskStats);
    ComputeDiskFigures(state);
    files.Close(step::kCloseTempStat);

    files.OpenForWriting("NAMEDISK.ZQW", step::kOpenNameDisk);
    if (state.trap.ErrorCode != 0) FatalReport(program);
    const std::array<LineField, 5> label_line = {
        state.DiskName, state.FileCountText, state.DiskFigure1, state.DiskFigure2, state.SidesCode};
    files.WriteFieldLine(label_line, step::kWriteLabelLine);
    for (int i = 1; i <= 8; ++i) {
        const std::array<LineField, 1> comment = {state.CommentLines[static_cast<std::size_t>(i)]};
        files.WriteFieldLine(comment, step::kWriteComment);
    }
    files.Close(step::kCloseNameDisk);
    // A label record that could not be written whole is reported, never passed off as done.
    if (state.trap.ErrorCode != 0) FatalReport(program);

    program.console.screen.Locate(15, 1);
    ProgramEnd(program);
}

}  // namespace tavello
