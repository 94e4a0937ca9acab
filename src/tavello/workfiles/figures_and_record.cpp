#include "tavello/figures_and_record.hpp"

#include <array>

#include "dos/disk_figures.hpp"
#include "dos/label_record.hpp"
#include "dos/work_files.hpp"
#include "tavello/name_screen.hpp"
#include "tavello/program.hpp"

namespace tavello {

void ComputeDiskFigures(ProgramState& state) {
    const dos::DiskFigures figures = dos::ComputeDiskFigures(
        state.sectors_per_unit, state.bytes_per_sector, state.free_units, state.total_units);
    state.sides_code = figures.sides_code;
    // A figure beyond single precision fails its step with error 6 and stays as it was, as
    // any failed step leaves its target; the test after opening NAMEDISK.ZQW then reports it.
    if (figures.free_bytes) {
        state.free_bytes = *figures.free_bytes;
    } else {
        state.trap.Trap(program_error::kOverflow, step::kComputeFreeBytes);
    }
    if (figures.used_bytes) {
        state.used_bytes = *figures.used_bytes;
    } else {
        state.trap.Trap(program_error::kOverflow, step::kComputeUsedBytes);
    }
}

namespace {

// The record of what the run has gathered: the name screen's name and flag, the count, the
// figures and the comments.
dos::LabelRecord LabelRecordOf(const ProgramState& state, const DiskNameEntry& name,
                               const CommentLines& comments) {
    dos::LabelRecord record;
    record.name = name.name;
    record.master = name.master;
    record.file_count = state.file_count;
    record.free_bytes = state.free_bytes;
    record.used_bytes = state.used_bytes;
    record.sides_code = state.sides_code;
    record.comments = comments;
    return record;
}

}  // namespace

void WriteLabelRecord(Program& program, const DiskNameEntry& name, const CommentLines& comments) {
    ProgramState& state = program.state;
    OpenWorkFile& file = program.work_file;

    file.OpenForReading(dos::kDiskStatsFile, step::kOpenTempStat);
    if (state.trap.error_code != 0) FatalReport(program);
    const std::array<float*, 4> stats = {&state.sectors_per_unit, &state.bytes_per_sector,
                                         &state.free_units, &state.total_units};
    file.ReadNumberItems(stats, step::kReadDiskStats);
    ComputeDiskFigures(state);
    file.Close(step::kCloseTempStat);

    file.OpenForWriting(dos::kLabelRecordFile, step::kOpenNameDisk);
    if (state.trap.error_code != 0) FatalReport(program);
    const dos::LabelRecord record = LabelRecordOf(state, name, comments);
    const auto lines = dos::LabelRecordLines(record);
    file.WriteLine(lines[0], step::kWriteLabelLine);
    for (std::size_t i = 1; i < lines.size(); ++i) file.WriteLine(lines[i], step::kWriteComment);
    file.Close(step::kCloseNameDisk);
    // A label record that could not be written whole is reported, never passed off as done.
    if (state.trap.error_code != 0) FatalReport(program);

    program.console.screen.Locate(15, 1);
    ProgramEnd(program);
}

}  // namespace tavello
