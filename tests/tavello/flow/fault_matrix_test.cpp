// Whole runs on a disk that fails, or on work files the directory program left broken: every
// work-file step crossed with the faults it can meet, the report the user sees (error, step,
// where, and which screens came first) or the silent recovery, the exit status, and every work
// file afterwards, each written one ending with its end-of-file byte in a whole record.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/scripted_run.hpp"

namespace tavello::testing {
namespace {

using Op = MemoryDisk::Op;

enum class FileIs {
    kAbsent,  // never written, or its writing failed: no broken file takes the name
    kNoLine,  // only the end-of-file byte and zero filler
    kWhole,   // as a run without the fault writes it
    kOld,     // as an earlier run left it
};

const std::string kLong(60, 'c');

std::vector<std::string> Keys(bool long_comments) {
    if (long_comments) return {"x", "games\r", "n", kLong + "\r", kLong + "\r", kLong + "\r", "\r"};
    return {"x", "games\r", "n", "line one\r", "line two\r", "\r"};
}

// What another diskette's run left in the two files this program writes.
std::string EarlierFile(const std::string& name) {
    if (name == "TEMPFILE.ZQW") return DosFile("OTHER.COM\r\n");
    return DosFile("\"OTHER DISK         \",\" 1\",1024,512,\"1S\"\r\n");
}

// The same run without a fault: the screen and the files a whole run leaves.
void RunWhole(ScriptedRun& clean, bool long_comments) {
    clean.PutUsualFiles(ManyNames(23));
    clean.Run(Keys(long_comments));
    ASSERT_EQ(clean.outcome.exit_status, 0);
    ASSERT_FALSE(clean.outcome.keyboard_ended);
}

void ExpectFile(const MemoryDisk& disk, const std::string& name, FileIs is,
                const std::string& whole) {
    SCOPED_TRACE(name);
    const std::string bytes = disk.Get(name);
    switch (is) {
        case FileIs::kAbsent: EXPECT_FALSE(disk.Has(name)); return;
        case FileIs::kNoLine: EXPECT_EQ(bytes, DosFile("")); break;
        case FileIs::kWhole: EXPECT_EQ(bytes, whole); break;
        case FileIs::kOld: EXPECT_EQ(bytes, EarlierFile(name)); return;
    }
    // A written file ends with its end-of-file byte and zero filler in a whole record.
    ASSERT_FALSE(bytes.empty());
    ASSERT_EQ(bytes.size() % 128, 0u);
    const std::size_t end = bytes.find('\x1A', bytes.size() - 128);
    ASSERT_NE(end, std::string::npos);
    EXPECT_EQ(bytes.substr(end + 1), std::string(bytes.size() - end - 1, '\0'));
}

// One row: what goes wrong, and what the run must show and leave. The report columns are
// the row of its first line (0: no report, the run ends normally; -1: the precondition
// screen), the error and the step.
struct FaultCase {
    std::string what;
    std::function<void(MemoryDisk&)> setup;
    int report_row = 0;
    int error = 0;
    int step = 0;
    FileIs tempfile = FileIs::kWhole;
    FileIs namedisk = FileIs::kWhole;
    bool long_comments = false;  // comments long enough to fill records while they are written
};

void PrintTo(const FaultCase& c, std::ostream* out) { *out << c.what; }

class FaultMatrix : public ::testing::TestWithParam<FaultCase> {};

TEST_P(FaultMatrix, ReportsWhereTheRunFindsItAndLeavesFilesWhole) {
    const FaultCase& c = GetParam();

    ScriptedRun clean;
    ASSERT_NO_FATAL_FAILURE(RunWhole(clean, c.long_comments));

    ScriptedRun run;
    run.PutUsualFiles(ManyNames(23));
    c.setup(run.disk);
    std::map<std::string, std::string> left_by_directory_program;
    for (const char* name : {"DISKLTR.ZQW", "TEMPLIB.ZQW", "TEMPSTAT.ZQW"})
        left_by_directory_program[name] = run.disk.Get(name);
    // The precondition screen takes one more line; keys left over are never read.
    const std::vector<std::string> keys =
        c.report_row == -1 ? std::vector<std::string>{"x", "\r"} : Keys(c.long_comments);
    run.Run(keys);

    EXPECT_EQ(run.outcome.exit_status, 0);
    EXPECT_FALSE(run.outcome.keyboard_ended) << Dump(run.screen);
    EXPECT_FALSE(run.disk.IsOpen());
    if (c.report_row > 0) {
        ExpectFatalReport(run.screen, c.report_row, c.error, c.step);
        EXPECT_EQ(run.screen.CursorRow(), c.report_row + 4);
        EXPECT_EQ(run.screen.CursorColumn(), 1);
        if (c.report_row > 3) {
            // Found after the name and comment screens: the user typed every line first.
            EXPECT_EQ(run.screens.size(), keys.size());
        } else {
            EXPECT_EQ(run.screens.size(), 1u);  // only the title screen's key
        }
    } else if (c.report_row == -1) {
        EXPECT_EQ(Row(run.screen, 1),
                  std::string(19, ' ') + "Disk directory program has not been run.");
    } else {
        for (int row = 1; row <= 25; ++row)
            EXPECT_EQ(Row(run.screen, row), Row(clean.screen, row)) << Dump(run.screen);
    }
    ExpectFile(run.disk, "TEMPFILE.ZQW", c.tempfile, clean.disk.Get("TEMPFILE.ZQW"));
    ExpectFile(run.disk, "NAMEDISK.ZQW", c.namedisk, clean.disk.Get("NAMEDISK.ZQW"));
    // The files the directory program left are never changed.
    for (const auto& [name, bytes] : left_by_directory_program)
        EXPECT_EQ(run.disk.Get(name), bytes) << name;
}

constexpr auto kAbsent = FileIs::kAbsent;
constexpr auto kNoLine = FileIs::kNoLine;
constexpr auto kWhole = FileIs::kWhole;

// A fault of one disk operation: the nth such operation on `file` fails with `error`, or with
// the operating system's `os_error`, which the disk makes `error`.
struct DiskFault {
    Op op;
    const char* file;
    int nth;
    int error;
    int os_error = 0;
};

std::string Describe(int step, const DiskFault& f) {
    std::ostringstream out;
    out << "step " << step << " " << f.file << " error " << f.error << " op " << int(f.op)
        << " nth " << f.nth;
    if (f.os_error != 0) out << " from " << std::strerror(f.os_error);
    return out.str();
}

FaultCase At(int step, DiskFault f, int report_row, FileIs tempfile, FileIs namedisk,
             bool long_comments = false, std::string what = {}) {
    if (what.empty()) what = Describe(step, f);
    return {what,
            [f](MemoryDisk& disk) {
                disk.AddFault({f.op, f.file, f.nth, f.os_error != 0 ? 0 : f.error, f.os_error});
            },
            report_row,
            f.error,
            step,
            tempfile,
            namedisk,
            long_comments};
}

// Work files the directory program left broken, or several faults at once.
FaultCase Broken(std::string what, std::function<void(MemoryDisk&)> setup, int report_row,
                 int error, int step, FileIs tempfile, FileIs namedisk) {
    return {std::move(what), std::move(setup), report_row, error, step, tempfile, namedisk};
}

std::vector<FaultCase> Cases() {
    std::vector<FaultCase> cases;
    // The drive designation: a failed opening is cleared and the run goes on as usual.
    for (int error : {53, 70, 71, 72, 75})
        cases.push_back(At(100, {Op::kOpenRead, "DISKLTR.ZQW", 1, error}, 0, kWhole, kWhole));
    // A failed read of it is found by the test after the existence check.
    for (int error : {71, 72})
        cases.push_back(At(140, {Op::kReadRecord, "DISKLTR.ZQW", 1, error}, 1, kAbsent, kAbsent));
    // The existence check: 53 is the precondition screen, anything else the report.
    cases.push_back(At(360, {Op::kOpenRead, "TEMPLIB.ZQW", 1, 53}, -1, kAbsent, kAbsent));
    for (int error : {70, 71, 72, 75})
        cases.push_back(At(360, {Op::kOpenRead, "TEMPLIB.ZQW", 1, error}, 1, kAbsent, kAbsent));
    cases.push_back(Broken(
        "drive not ready at the start",
        [](MemoryDisk& d) {
            d.AddFault({Op::kOpenRead, "DISKLTR.ZQW", 1, 71});
            d.AddFault({Op::kOpenRead, "TEMPLIB.ZQW", 1, 71});
        },
        1, 71, 360, kAbsent, kAbsent));
    cases.push_back(Broken(
        "a folder named TEMPLIB.ZQW",
        [](MemoryDisk& d) {
            d.Remove("TEMPLIB.ZQW");
            d.Remove("TEMPSTAT.ZQW");
            d.PutFolder("TEMPLIB.ZQW");
        },
        1, 75, 360, kAbsent, kAbsent));
    // The second opening, inside the reading of the names.
    for (int error : {53, 71, 72, 75})
        cases.push_back(At(1450, {Op::kOpenRead, "TEMPLIB.ZQW", 2, error}, 1, kAbsent, kAbsent));
    for (int error : {71, 72}) {
        cases.push_back(At(1470, {Op::kReadRecord, "TEMPLIB.ZQW", 1, error}, 3, kNoLine, kAbsent));
        cases.push_back(At(1470, {Op::kReadRecord, "TEMPLIB.ZQW", 2, error}, 3, kNoLine, kAbsent));
    }
    // The sorted names out: an opening failure at once, the writing ones after the screens.
    for (int error : {61, 67, 70, 71, 72, 75})
        cases.push_back(At(400, {Op::kOpenWrite, "TEMPFILE.ZQW", 1, error}, 3, kAbsent, kAbsent));
    cases.push_back(At(430, {Op::kWriteRecord, "TEMPFILE.ZQW", 1, 61}, 8, kAbsent, kAbsent, false,
                       "disk full while TEMPFILE.ZQW is written"));
    for (int error : {70, 71, 72})
        cases.push_back(At(430, {Op::kWriteRecord, "TEMPFILE.ZQW", 1, error}, 8, kAbsent, kAbsent));
    for (int error : {61, 72}) {
        cases.push_back(At(450, {Op::kWriteRecord, "TEMPFILE.ZQW", 3, error}, 8, kAbsent, kAbsent));
        cases.push_back(At(450, {Op::kClose, "TEMPFILE.ZQW", 1, error}, 8, kAbsent, kAbsent));
    }
    // The disk figures: TEMPSTAT.ZQW missing, unreadable, or holding what is not four numbers.
    for (int error : {53, 71, 72, 75})
        cases.push_back(At(1020, {Op::kOpenRead, "TEMPSTAT.ZQW", 1, error}, 8, kWhole, kAbsent));
    for (int error : {71, 72})
        cases.push_back(At(1040, {Op::kReadRecord, "TEMPSTAT.ZQW", 1, error}, 8, kWhole, kNoLine));
    const auto tempstat = [](std::string bytes) {
        return [bytes](MemoryDisk& d) { d.Put("TEMPSTAT.ZQW", bytes); };
    };
    cases.push_back(Broken("an empty TEMPSTAT.ZQW", tempstat(""), 8, 62, 1040, kWhole, kNoLine));
    cases.push_back(Broken("three numbers in TEMPSTAT.ZQW", tempstat(DosFile("2,512,175\r\n")), 8,
                           62, 1040, kWhole, kNoLine));
    cases.push_back(Broken("letters in TEMPSTAT.ZQW", tempstat(DosFile("2,512,ABC,354\r\n")), 8, 13,
                           1040, kWhole, kNoLine));
    cases.push_back(Broken("a number beyond single precision in TEMPSTAT.ZQW",
                           tempstat(DosFile("2,512,1E39,354\r\n")), 8, 6, 1040, kWhole, kNoLine));
    cases.push_back(Broken("a disk figure beyond single precision",
                           tempstat(DosFile("3E38,2,1,1\r\n")), 8, 6, 1044, kWhole, kNoLine));
    // The label record: creation, and its writing and closing.
    for (int error : {61, 67, 71, 72, 75})
        cases.push_back(At(1090, {Op::kOpenWrite, "NAMEDISK.ZQW", 1, error}, 8, kWhole, kAbsent));
    cases.push_back(At(1090, {Op::kOpenWrite, "NAMEDISK.ZQW", 1, 70}, 8, kWhole, kAbsent, false,
                       "write protection when NAMEDISK.ZQW is created"));
    cases.push_back(At(1120, {Op::kWriteRecord, "NAMEDISK.ZQW", 1, 72}, 9, kWhole, kAbsent, true,
                       "a disk fault while a comment line is written"));
    cases.push_back(At(1120, {Op::kWriteRecord, "NAMEDISK.ZQW", 1, 61}, 9, kWhole, kAbsent, true));
    cases.push_back(At(1130, {Op::kWriteRecord, "NAMEDISK.ZQW", 1, 72}, 8, kWhole, kAbsent, false,
                       "a disk fault on the label record's only record, written by the close"));
    cases.push_back(At(1130, {Op::kClose, "NAMEDISK.ZQW", 1, 72}, 8, kWhole, kAbsent, false,
                       "a disk fault when NAMEDISK.ZQW is closed"));
    cases.push_back(At(1130, {Op::kWriteRecord, "NAMEDISK.ZQW", 1, 61}, 8, kWhole, kAbsent));
    cases.push_back(At(1130, {Op::kClose, "NAMEDISK.ZQW", 1, 61}, 8, kWhole, kAbsent));
    // The operating system's errors: the same error is another number at another step.
    // No room when a file is made is a full directory (67), when a record is written a full
    // disk (61); a file that may not be read is a refusal (75), one that may not be written
    // a write protection (70).
    cases.push_back(At(400, {Op::kOpenWrite, "TEMPFILE.ZQW", 1, 67, ENOSPC}, 3, kAbsent, kAbsent));
    cases.push_back(At(400, {Op::kOpenWrite, "TEMPFILE.ZQW", 1, 67, EDQUOT}, 3, kAbsent, kAbsent));
    cases.push_back(At(1090, {Op::kOpenWrite, "NAMEDISK.ZQW", 1, 67, ENOSPC}, 8, kWhole, kAbsent));
    cases.push_back(
        At(430, {Op::kWriteRecord, "TEMPFILE.ZQW", 1, 61, ENOSPC}, 8, kAbsent, kAbsent));
    cases.push_back(At(430, {Op::kWriteRecord, "TEMPFILE.ZQW", 2, 61, EFBIG}, 8, kAbsent, kAbsent));
    cases.push_back(
        At(1130, {Op::kWriteRecord, "NAMEDISK.ZQW", 1, 61, EDQUOT}, 8, kWhole, kAbsent));
    cases.push_back(At(360, {Op::kOpenRead, "TEMPLIB.ZQW", 1, 75, EACCES}, 1, kAbsent, kAbsent));
    cases.push_back(At(1450, {Op::kOpenRead, "TEMPLIB.ZQW", 2, 75, EPERM}, 1, kAbsent, kAbsent));
    cases.push_back(At(1020, {Op::kOpenRead, "TEMPSTAT.ZQW", 1, 75, EACCES}, 8, kWhole, kAbsent));
    cases.push_back(At(400, {Op::kOpenWrite, "TEMPFILE.ZQW", 1, 70, EACCES}, 3, kAbsent, kAbsent));
    cases.push_back(At(1090, {Op::kOpenWrite, "NAMEDISK.ZQW", 1, 70, EROFS}, 8, kWhole, kAbsent));
    return cases;
}

INSTANTIATE_TEST_SUITE_P(EveryStep, FaultMatrix, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<FaultCase>& test_info) {
                             return TestName(test_info.param.what) + "_" +
                                    std::to_string(test_info.index);
                         });

// The files an earlier run left: once this run has opened one for writing it holds this
// run's content, whole, or nothing; a file that may not be written is refused and kept.
struct EarlierFilesCase {
    const char* what;
    std::function<void(MemoryDisk&)> setup;
    int row, error, step;  // row 0: no report
    FileIs tempfile, namedisk;
};

void PrintTo(const EarlierFilesCase& c, std::ostream* os) { *os << c.what; }

class EarlierFiles : public ::testing::TestWithParam<EarlierFilesCase> {};

TEST_P(EarlierFiles, HoldThisRunsContentOrNothingOnceOpened) {
    const EarlierFilesCase& c = GetParam();
    ScriptedRun clean;
    ASSERT_NO_FATAL_FAILURE(RunWhole(clean, false));

    ScriptedRun run;
    run.PutUsualFiles(ManyNames(23));
    for (const char* name : {"TEMPFILE.ZQW", "NAMEDISK.ZQW"}) run.disk.Put(name, EarlierFile(name));
    c.setup(run.disk);
    run.Run(Keys(false));

    EXPECT_EQ(run.outcome.exit_status, 0);
    EXPECT_FALSE(run.disk.IsOpen());
    if (c.row > 0) {
        EXPECT_EQ(Row(run.screen, c.row), FatalReportLine(c.error, c.step)) << Dump(run.screen);
    } else {
        EXPECT_EQ(Dump(run.screen), Dump(clean.screen));
    }
    ExpectFile(run.disk, "TEMPFILE.ZQW", c.tempfile, clean.disk.Get("TEMPFILE.ZQW"));
    ExpectFile(run.disk, "NAMEDISK.ZQW", c.namedisk, clean.disk.Get("NAMEDISK.ZQW"));
}

void Fault(MemoryDisk& disk, Op op, const char* name, int nth, int error) {
    disk.AddFault({op, name, nth, error});
}

INSTANTIATE_TEST_SUITE_P(
    Runs, EarlierFiles,
    ::testing::Values(
        EarlierFilesCase{"a whole run replaces both", [](MemoryDisk&) {}, 0, 0, 0, FileIs::kWhole,
                         FileIs::kWhole},
        EarlierFilesCase{"disk full while TEMPFILE.ZQW is written: the earlier names are gone",
                         [](MemoryDisk& d) { Fault(d, Op::kWriteRecord, "TEMPFILE.ZQW", 2, 61); },
                         8, 61, 430, FileIs::kAbsent, FileIs::kOld},
        EarlierFilesCase{"a disk fault when NAMEDISK.ZQW is closed: the earlier label is gone",
                         [](MemoryDisk& d) { Fault(d, Op::kClose, "NAMEDISK.ZQW", 1, 72); }, 8, 72,
                         1130, FileIs::kWhole, FileIs::kAbsent},
        EarlierFilesCase{"no room to create NAMEDISK.ZQW after the old one is deleted",
                         [](MemoryDisk& d) {
                             d.AddFault({Op::kOpenWrite, "NAMEDISK.ZQW", 1, 0, ENOSPC});
                         },
                         8, 67, 1090, FileIs::kWhole, FileIs::kAbsent},
        EarlierFilesCase{"an empty TEMPSTAT.ZQW: NAMEDISK.ZQW is left holding no line",
                         [](MemoryDisk& d) { d.Put("TEMPSTAT.ZQW", ""); }, 8, 62, 1040,
                         FileIs::kWhole, FileIs::kNoLine},
        EarlierFilesCase{"a TEMPFILE.ZQW that may not be written is refused and kept",
                         [](MemoryDisk& d) { d.SetReadOnly("tempfile.zqw"); }, 3, 70, 400,
                         FileIs::kOld, FileIs::kOld},
        EarlierFilesCase{"a NAMEDISK.ZQW that may not be written is refused and kept",
                         [](MemoryDisk& d) { d.SetReadOnly("NAMEDISK.ZQW"); }, 8, 70, 1090,
                         FileIs::kWhole, FileIs::kOld}),
    [](const ::testing::TestParamInfo<EarlierFilesCase>& test_info) {
        return TestName(test_info.param.what);
    });

// The write error of TEMPFILE.ZQW waits for the test after TEMPSTAT.ZQW is opened: the run
// goes through both entry screens and never creates NAMEDISK.ZQW.
TEST(FaultRunOrder, AWriteErrorOfTempFileIsReportedOnlyAfterTempStatIsOpened) {
    ScriptedRun run;
    run.PutUsualFiles(ManyNames(23));
    run.disk.AddFault({Op::kWriteRecord, "TEMPFILE.ZQW", 2, 61});
    run.Run(Keys(false));
    std::vector<std::string> opens;
    for (const std::string& entry : run.disk.log())
        if (entry.rfind("open", 0) == 0) opens.push_back(entry);
    EXPECT_THAT(opens, ::testing::ElementsAre("open-read DISKLTR.ZQW", "open-read TEMPLIB.ZQW",
                                              "open-read TEMPLIB.ZQW", "open-write TEMPFILE.ZQW",
                                              "open-read TEMPSTAT.ZQW"));
    EXPECT_EQ(Row(run.screens[3], 5).substr(0, 9), "COMMENTS:");
    EXPECT_EQ(Row(run.screen, 8), "fatal error  61  occurred at line  430") << Dump(run.screen);
}

}  // namespace
}  // namespace tavello::testing
