// The one trap for every failing step: it records the error and the step's number, and the
// program goes on with the next step. The stages that open work files test the error after
// the opening, and a non-zero value ends the run through FatalReport.
#pragma once

namespace tavello {

struct ErrorTrap {
    int error_code = 0;  // the last trapped error not yet cleared; 0 when none
    int error_step = 0;  // the step number of the step that failed

    void Trap(int error, int step) {
        error_code = error;
        error_step = step;
    }
};

// The step numbers a report can show. The others are free; these are fixed.
namespace step {
inline constexpr int kOpenDiskLtr = 100;
inline constexpr int kReadDriveItem = 140;
inline constexpr int kCloseDiskLtr = 150;
inline constexpr int kOpenTempLibCheck = 360;
inline constexpr int kCloseTempLibCheck = 370;
inline constexpr int kOpenTempFile = 400;
inline constexpr int kWriteName = 430;
inline constexpr int kCloseTempFile = 450;
inline constexpr int kOpenTempStat = 1020;
inline constexpr int kReadDiskStats = 1040;
inline constexpr int kComputeFreeBytes = 1044;
inline constexpr int kComputeUsedBytes = 1046;
inline constexpr int kCloseTempStat = 1050;
inline constexpr int kOpenNameDisk = 1090;
inline constexpr int kWriteLabelLine = 1110;
inline constexpr int kWriteComment = 1120;
inline constexpr int kCloseNameDisk = 1130;
inline constexpr int kStop = 1430;
inline constexpr int kCloseAtEnd = 1440;
inline constexpr int kOpenTempLib = 1450;
inline constexpr int kReadName = 1470;
inline constexpr int kCloseTempLib = 1480;
}  // namespace step

// Error numbers of the program's own, beside the DOS ones of the file layer.
namespace program_error {
inline constexpr int kOverflow = 6;
inline constexpr int kOutOfRoom = 9;  // more names than the list has room for
inline constexpr int kSyntax = 13;
}  // namespace program_error

}  // namespace tavello
