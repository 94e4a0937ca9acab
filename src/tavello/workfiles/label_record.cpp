#include "workfiles/label_record.hpp"

#include <array>

#include "dos/disk_figures.hpp"
#include "dos/label_record.hpp"
#include "run/program.hpp"

namespace tavello {

void ComputeDiskFigures(ProgramState& state) {
    const dos::DiskFigures figures =
        dos::ComputeDiskFigures(state.DiskStat1, state.DiskStat2, state.DiskStat3, state.DiskStat4);
    state.SidesCode = figures.sides_code;
    // A figure beyond single precision fails its step with error 6 and stays as it was, as
    // any failed step leaves its target; the test after opening NAMEDISK.ZQW then reports it.
    if (figures.free_bytes) {
        state.DiskFigure1 = *figures.free_bytes;
    } else {
        state.trap.Trap(program_error::kOverflow, step::kComputeFigure1);
    }
    if (figures.used_bytes) {
        state.DiskFigure2 = *figures.used_bytes;
    } else {
        state.trap.Trap(program_error::kOverflow, step::kComputeFigure2);
    }
}

namespace {

// The record of what the run has gathered: the name screen's name and flag, the count, the
// figures and the comments.
dos::LabelRecord LabelRecordOf(const ProgramState& state) {
    dos::LabelRecord record;
    record.name = state.DiskName.substr(0, dos::kNameFieldWidth);
    record.master =
        state.DiskName.size() > dos::kNameFieldWidth && state.DiskName[dos::kNameFieldWidth] == 'M';
    record.file_count = state.FileCount;
    record.free_bytes = state.DiskFigure1;
    record.used_bytes = state.DiskFigure2;
    record.sides_code = state.SidesCode;
    for (std::size_t i = 0; i < dos::kCommentLines; ++i)
        record.comments[i] = state.CommentLines[i + 1];
    return record;
}

}  // namespace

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
    const dos::LabelRecord record = LabelRecordOf(state);
    const auto lines = dos::LabelRecordLines(record);
    files.WriteLine(lines[0], step::kWriteLabelLine);
    for (std::size_t i = 1; i < lines.size(); ++i) files.WriteLine(lines[i], step::kWriteComment);
    files.Close(step::kCloseNameDisk);
    // A label record that could not be written whole is reported, never passed off as done.
    if (state.trap.ErrorCode != 0) FatalReport(program);

    program.console.screen.Locate(15, 1);
    ProgramEnd(program);
}

}  // namespace tavello
