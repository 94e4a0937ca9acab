// Every work-file step crossed with the disk faults it can meet: the report that must appear
// (error, step, row), or the silent recovery, and the state of every work file afterwards.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <sstream>

#include "support/scripted_run.hpp"

namespace tavello::testing {
namespace {

using Op = MemoryDisk::Op;

// A written file is whole, holds no line, or is absent: a failed write or close leaves no
// file of that name rather than a broken one.
enum class FileState { kAbsent, kNoLine, kWhole };

struct FaultCase {
    int step;  // the step number the fault belongs to
    Op op;
    const char* file;
    int nth;  // which such operation on that file fails
    int error;
    int report_row;  // 0: no report, the run ends normally; -1: the precondition screen
    FileState tempfile;
    FileState namedisk;
    bool long_comments = false;  // comments long enough to fill records while they are written
    int os_error = 0;  // the fault as the operating system's error instead (`error` expected)
};

std::string Describe(const FaultCase& c) {
    std::ostringstream out;
    out << "step " << c.step << " " << c.file << " error " << c.error << " op " << int(c.op)
        << " nth " << c.nth;
    if (c.os_error != 0) out << " from " << std::strerror(c.os_error);
    return out.str();
}

const std::string kLong(60, 'c');

std::vector<std::string> TypicalKeys(bool long_comments) {
    if (long_comments) return {"x", "games\r", "n", kLong + "\r", kLong + "\r", kLong + "\r", "\r"};
    return {"x", "games\r", "n", "first\r", "second\r", "\r"};
}

void ExpectState(const MemoryDisk& disk, const std::string& name, FileState state,
                 const std::string& whole) {
    SCOPED_TRACE(name);
    const std::string bytes = disk.Get(name);
    switch (state) {
        case FileState::kAbsent: EXPECT_FALSE(disk.Has(name)); return;
        case FileState::kNoLine: EXPECT_EQ(bytes, AsWrittenFile("")); return;
        case FileState::kWhole: EXPECT_EQ(bytes, whole); return;
    }
}

void PrintTo(const FaultCase& c, std::ostream* out) { *out << Describe(c); }

class FaultMatrix : public ::testing::TestWithParam<FaultCase> {};

TEST_P(FaultMatrix, ReportsWhereTheRunFindsItAndLeavesFilesWhole) {
    const FaultCase& c = GetParam();
    SCOPED_TRACE(Describe(c));

    // The same run without the fault gives the files a whole run leaves.
    ScriptedRun clean;
    clean.PutUsualFiles(ManyNames(23));
    clean.Run(TypicalKeys(c.long_comments));
    ASSERT_EQ(clean.outcome.exit_status, 0);

    ScriptedRun run;
    run.PutUsualFiles(ManyNames(23));
    run.disk.AddFault({c.op, c.file, c.nth, c.os_error != 0 ? 0 : c.error, c.os_error});
    // The precondition screen takes one more line; keys left over are never read.
    std::vector<std::string> keys = TypicalKeys(c.long_comments);
    if (c.report_row == -1) keys = {"x", "\r"};
    run.Run(keys);

    EXPECT_EQ(run.outcome.exit_status, 0);
    EXPECT_FALSE(run.outcome.keyboard_ended) << Dump(run.screen);
    EXPECT_FALSE(run.disk.IsOpen());
    if (c.report_row > 0) {
        EXPECT_EQ(Row(run.screen, c.report_row), FatalReportLine(c.error, c.step))
            << Dump(run.screen);
        EXPECT_EQ(Row(run.screen, c.report_row + 2), "STOP in line 1430") << Dump(run.screen);
    } else if (c.report_row == -1) {
        EXPECT_EQ(Row(run.screen, 1),
                  std::string(19, ' ') + "Disk directory program has not been run.");
    } else {
        for (int row = 1; row <= 25; ++row)
            EXPECT_EQ(Row(run.screen, row), Row(clean.screen, row)) << Dump(run.screen);
    }
    ExpectState(run.disk, "TEMPFILE.ZQW", c.tempfile, clean.disk.Get("TEMPFILE.ZQW"));
    ExpectState(run.disk, "NAMEDISK.ZQW", c.namedisk, clean.disk.Get("NAMEDISK.ZQW"));
    // The files the directory program left are never changed.
    for (const char* name : {"DISKLTR.ZQW", "TEMPLIB.ZQW", "TEMPSTAT.ZQW"})
        EXPECT_EQ(run.disk.Get(name), clean.disk.Get(name)) << name;
}

constexpr auto kAbsent = FileState::kAbsent;
constexpr auto kNoLine = FileState::kNoLine;
constexpr auto kWhole = FileState::kWhole;

std::vector<FaultCase> Cases() {
    std::vector<FaultCase> cases;
    // The drive designation: a failed opening is cleared and the run goes on as usual.
    for (int error : {53, 70, 71, 72, 75})
        cases.push_back({100, Op::kOpenRead, "DISKLTR.ZQW", 1, error, 0, kWhole, kWhole});
    // A failed read of it is found by the test after the existence check.
    for (int error : {71, 72})
        cases.push_back({140, Op::kReadRecord, "DISKLTR.ZQW", 1, error, 1, kAbsent, kAbsent});
    // The existence check: 53 is the precondition screen, anything else the report.
    cases.push_back({360, Op::kOpenRead, "TEMPLIB.ZQW", 1, 53, -1, kAbsent, kAbsent});
    for (int error : {70, 71, 72, 75})
        cases.push_back({360, Op::kOpenRead, "TEMPLIB.ZQW", 1, error, 1, kAbsent, kAbsent});
    // The second opening, inside the reading of the names.
    for (int error : {53, 71, 72, 75})
        cases.push_back({1450, Op::kOpenRead, "TEMPLIB.ZQW", 2, error, 1, kAbsent, kAbsent});
    for (int error : {71, 72}) {
        cases.push_back({1470, Op::kReadRecord, "TEMPLIB.ZQW", 1, error, 3, kNoLine, kAbsent});
        cases.push_back({1470, Op::kReadRecord, "TEMPLIB.ZQW", 2, error, 3, kNoLine, kAbsent});
    }
    // The sorted names out: an opening failure at once, the writing ones after the screens.
    for (int error : {61, 67, 70, 71, 72, 75})
        cases.push_back({400, Op::kOpenWrite, "TEMPFILE.ZQW", 1, error, 3, kAbsent, kAbsent});
    for (int error : {61, 70, 71, 72})
        cases.push_back({430, Op::kWriteRecord, "TEMPFILE.ZQW", 1, error, 8, kAbsent, kAbsent});
    for (int error : {61, 72}) {
        cases.push_back({450, Op::kWriteRecord, "TEMPFILE.ZQW", 3, error, 8, kAbsent, kAbsent});
        cases.push_back({450, Op::kClose, "TEMPFILE.ZQW", 1, error, 8, kAbsent, kAbsent});
    }
    // The disk figures.
    for (int error : {53, 71, 72, 75})
        cases.push_back({1020, Op::kOpenRead, "TEMPSTAT.ZQW", 1, error, 8, kWhole, kAbsent});
    for (int error : {71, 72})
        cases.push_back({1040, Op::kReadRecord, "TEMPSTAT.ZQW", 1, error, 8, kWhole, kNoLine});
    // The label record: creation, and (now reported) its writing and closing.
    for (int error : {61, 67, 70, 71, 72, 75})
        cases.push_back({1090, Op::kOpenWrite, "NAMEDISK.ZQW", 1, error, 8, kWhole, kAbsent});
    for (int error : {61, 72})
        cases.push_back(
            {1120, Op::kWriteRecord, "NAMEDISK.ZQW", 1, error, 9, kWhole, kAbsent, true});
    for (int error : {61, 72}) {
        cases.push_back({1130, Op::kWriteRecord, "NAMEDISK.ZQW", 1, error, 8, kWhole, kAbsent});
        cases.push_back({1130, Op::kClose, "NAMEDISK.ZQW", 1, error, 8, kWhole, kAbsent});
    }
    // The operating system's errors: the same error is another number at another step.
    // No room when a file is made is a full directory (67), when a record is written a full
    // disk (61); a file that may not be read is a refusal (75), one that may not be written
    // a write protection (70).
    cases.push_back(
        {400, Op::kOpenWrite, "TEMPFILE.ZQW", 1, 67, 3, kAbsent, kAbsent, false, ENOSPC});
    cases.push_back(
        {400, Op::kOpenWrite, "TEMPFILE.ZQW", 1, 67, 3, kAbsent, kAbsent, false, EDQUOT});
    cases.push_back(
        {1090, Op::kOpenWrite, "NAMEDISK.ZQW", 1, 67, 8, kWhole, kAbsent, false, ENOSPC});
    cases.push_back(
        {430, Op::kWriteRecord, "TEMPFILE.ZQW", 1, 61, 8, kAbsent, kAbsent, false, ENOSPC});
    cases.push_back(
        {430, Op::kWriteRecord, "TEMPFILE.ZQW", 2, 61, 8, kAbsent, kAbsent, false, EFBIG});
    cases.push_back(
        {1130, Op::kWriteRecord, "NAMEDISK.ZQW", 1, 61, 8, kWhole, kAbsent, false, EDQUOT});
    cases.push_back({360, Op::kOpenRead, "TEMPLIB.ZQW", 1, 75, 1, kAbsent, kAbsent, false, EACCES});
    cases.push_back({1450, Op::kOpenRead, "TEMPLIB.ZQW", 2, 75, 1, kAbsent, kAbsent, false, EPERM});
    cases.push_back(
        {1020, Op::kOpenRead, "TEMPSTAT.ZQW", 1, 75, 8, kWhole, kAbsent, false, EACCES});
    cases.push_back(
        {400, Op::kOpenWrite, "TEMPFILE.ZQW", 1, 70, 3, kAbsent, kAbsent, false, EACCES});
    cases.push_back(
        {1090, Op::kOpenWrite, "NAMEDISK.ZQW", 1, 70, 8, kWhole, kAbsent, false, EROFS});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(EveryStep, FaultMatrix, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<FaultCase>& test_info) {
                             return "step" + std::to_string(test_info.param.step) + "_error" +
                                    std::to_string(test_info.param.error) + "_op" +
                                    std::to_string(int(test_info.param.op)) + "_n" +
                                    std::to_string(test_info.param.nth) + "_" +
                                    std::to_string(test_info.index);
                         });

}  // namespace
}  // namespace tavello::testing
