// Whole runs on a disk that fails, or on work files the directory program left broken: the
// report the user sees (error, step, where), the exit status, and the files left behind,
// each written one ending with its end-of-file byte in a whole record.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "support/scripted_run.hpp"

namespace tavello::testing {
namespace {

using Op = MemoryDisk::Op;

// ExpectFile treats these in two groups: kAbsent and kOld end its check at once, while kNoLine and
// kWhole go on to the test of the last record, since this run wrote those bytes.
enum class FileIs {
    kAbsent,  // never written, or its writing failed: no broken file takes the name
    kNoLine,  // only the end-of-file byte and zero filler
    kWhole,   // as a run without the fault writes it
    kOld,     // as an earlier run left it
};

// One fault and all that must follow from it. The row does double duty: it says where the report
// starts on the screen, and the test also derives from it how many keys the user got to type
// before the run stopped.
struct RunFault {
    const char* what;
    // Applied after the usual files are in place, so it can overwrite one of them, add a fault or
    // replace the whole disk.
    std::function<void(MemoryDisk&)> setup;
    bool long_comments;
    int row, error, step;
    FileIs tempfile, namedisk;
};

// GoogleTest finds this by argument-dependent lookup; without it a failing case would be printed
// as raw bytes.
void PrintTo(const RunFault& c, std::ostream* os) { *os << c.what; }

// Long enough to fill a record before the close. The label line takes 48 bytes and each of these
// comments 60 + 2 quotes + CR LF = 64, so the second one reaches 176 and passes 128. With the
// short comments the whole text is 96 bytes, and its one record is written only by the close.
const std::string kLong(60, 'c');

// What another diskette's run left in the two files this program writes.
std::string EarlierFile(const std::string& name) {
    // Both contents differ from what this run writes (one name against 23, a count of 1 against
    // 23), so kOld and kWhole can't be mistaken for each other.
    if (name == "TEMPFILE.ZQW") return AsWrittenFile("OTHER.COM\r\n");
    return AsWrittenFile("\"OTHER DISK         \",\" 1\",1024,512,\"1S\"\r\n");
}

// One entry for each screen that waits: the title, the disk name, the master question, then the
// comments, which an empty line ends. The tests count screens against this list and index into it,
// so its order matters.
std::vector<std::string> Keys(bool long_comments) {
    if (long_comments) return {"x", "games\r", "n", kLong + "\r", kLong + "\r", kLong + "\r", "\r"};
    return {"x", "games\r", "n", "line one\r", "line two\r", "\r"};
}

// The argument whole matters for kWhole only. A failed ASSERT in here leaves just this helper, so
// the caller still checks its other file.
void ExpectFile(const MemoryDisk& disk, const std::string& name, FileIs is,
                const std::string& whole) {
    SCOPED_TRACE(name);
    const std::string bytes = disk.Get(name);
    switch (is) {
        case FileIs::kAbsent: EXPECT_FALSE(disk.Has(name)); return;
        // 1 + 127 bytes make exactly one record.
        case FileIs::kNoLine: EXPECT_EQ(bytes, "\x1A" + std::string(127, '\0')); break;
        case FileIs::kWhole: EXPECT_EQ(bytes, whole); break;
        case FileIs::kOld: EXPECT_EQ(bytes, EarlierFile(name)); return;
    }
    // A written file ends with its end-of-file byte and zero filler in a whole record.
    ASSERT_FALSE(bytes.empty());
    // Together with the test for empty, this guarantees at least 128 bytes, so the subtraction on
    // the next line can't wrap around.
    ASSERT_EQ(bytes.size() % 128, 0u);
    // The search starts at the last record, so an end-of-file byte found only in an earlier record
    // doesn't count. For the 96-byte label text it is found at 96, and the 31 bytes after it must
    // be zero.
    const std::size_t end = bytes.find('\x1A', bytes.size() - 128);
    ASSERT_NE(end, std::string::npos);
    EXPECT_EQ(bytes.substr(end + 1), std::string(bytes.size() - end - 1, '\0'));
}

class FaultRuns : public ::testing::TestWithParam<RunFault> {};

// The same keys are run twice, first on a sound disk to obtain the expected bytes, then with the
// fault.
TEST_P(FaultRuns, ReportTheErrorAndLeaveEveryWrittenFileWhole) {
    const RunFault& c = GetParam();
    ScriptedRun clean;
    clean.PutUsualFiles(ManyNames(23));
    clean.Run(Keys(c.long_comments));
    // The clean run's files are the yardstick below, so a clean run that went wrong must stop the
    // test here.
    ASSERT_EQ(clean.outcome.exit_status, 0);
    ASSERT_FALSE(clean.outcome.keyboard_ended);

    ScriptedRun run;
    run.PutUsualFiles(ManyNames(23));
    c.setup(run.disk);
    const std::vector<std::string> keys = Keys(c.long_comments);
    run.Run(keys);

    // A fatal error still exits with 0; the report on the screen is what tells the two endings
    // apart.
    EXPECT_EQ(run.outcome.exit_status, 0);
    EXPECT_FALSE(run.outcome.keyboard_ended);
    EXPECT_FALSE(run.disk.IsOpen());
    ExpectFatalReport(run.screen, c.row, c.error, c.step);
    // The report and its spacing move the cursor four rows down: a report at row 8 leaves it at
    // row 12.
    EXPECT_EQ(run.screen.CursorRow(), c.row + 4);
    EXPECT_EQ(run.screen.CursorColumn(), 1);
    if (c.row > 3) {
        // Found after the name and comment screens: the user typed every line first.
        EXPECT_EQ(run.screens.size(), keys.size());
    } else {
        EXPECT_EQ(run.screens.size(), 1u);  // only the title screen's key
    }
    ExpectFile(run.disk, "TEMPFILE.ZQW", c.tempfile, clean.disk.Get("TEMPFILE.ZQW"));
    ExpectFile(run.disk, "NAMEDISK.ZQW", c.namedisk, clean.disk.Get("NAMEDISK.ZQW"));
}

// Makes the nth operation of this kind on this file fail with the given error number.
void Fault(MemoryDisk& disk, Op op, const char* name, int nth, int error) {
    disk.AddFault({op, name, nth, error});
}

// The step tells where an error was noticed. The same failing record of NAMEDISK.ZQW gives 1120
// with long comments and 1130 with short ones. A bad TEMPSTAT.ZQW is noticed when NAMEDISK.ZQW is
// already open but has no line yet, hence kNoLine. 1E39 already fails on reading, at 1040, while
// 3E38 can be read and overflows only when multiplied by 2, at 1044.
INSTANTIATE_TEST_SUITE_P(
    Runs, FaultRuns,
    ::testing::Values(
        RunFault{"drive not ready at the start",
                 [](MemoryDisk& d) {
                     Fault(d, Op::kOpenRead, "DISKLTR.ZQW", 1, 71);
                     Fault(d, Op::kOpenRead, "TEMPLIB.ZQW", 1, 71);
                 },
                 false, 1, 71, 360, FileIs::kAbsent, FileIs::kAbsent},
        RunFault{"a folder named TEMPLIB.ZQW",
                 [](MemoryDisk& d) {
                     // A fresh disk drops the usual TEMPLIB.ZQW, so that the folder can take its
                     // name. Only DISKLTR.ZQW has to be put back, because the run stops before it
                     // needs the others.
                     d = MemoryDisk();
                     d.Put("DISKLTR.ZQW", AsWrittenFile("A:\r\n"));
                     d.PutFolder("TEMPLIB.ZQW");
                 },
                 false, 1, 75, 360, FileIs::kAbsent, FileIs::kAbsent},
        RunFault{"disk full while TEMPFILE.ZQW is written",
                 [](MemoryDisk& d) { Fault(d, Op::kWriteRecord, "TEMPFILE.ZQW", 1, 61); }, false, 8,
                 61, 430, FileIs::kAbsent, FileIs::kAbsent},
        RunFault{"write protection when NAMEDISK.ZQW is created",
                 [](MemoryDisk& d) { Fault(d, Op::kOpenWrite, "NAMEDISK.ZQW", 1, 70); }, false, 8,
                 70, 1090, FileIs::kWhole, FileIs::kAbsent},
        RunFault{"a disk fault while a comment line is written",
                 [](MemoryDisk& d) { Fault(d, Op::kWriteRecord, "NAMEDISK.ZQW", 1, 72); }, true, 9,
                 72, 1120, FileIs::kWhole, FileIs::kAbsent},
        RunFault{"a disk fault on the label record's only record, written by the close",
                 [](MemoryDisk& d) { Fault(d, Op::kWriteRecord, "NAMEDISK.ZQW", 1, 72); }, false, 8,
                 72, 1130, FileIs::kWhole, FileIs::kAbsent},
        RunFault{"a disk fault when NAMEDISK.ZQW is closed",
                 [](MemoryDisk& d) { Fault(d, Op::kClose, "NAMEDISK.ZQW", 1, 72); }, false, 8, 72,
                 1130, FileIs::kWhole, FileIs::kAbsent},
        RunFault{"an empty TEMPSTAT.ZQW", [](MemoryDisk& d) { d.Put("TEMPSTAT.ZQW", ""); }, false,
                 8, 62, 1040, FileIs::kWhole, FileIs::kNoLine},
        RunFault{"three numbers in TEMPSTAT.ZQW",
                 [](MemoryDisk& d) { d.Put("TEMPSTAT.ZQW", AsWrittenFile("2,512,175\r\n")); },
                 false, 8, 62, 1040, FileIs::kWhole, FileIs::kNoLine},
        RunFault{"letters in TEMPSTAT.ZQW",
                 [](MemoryDisk& d) { d.Put("TEMPSTAT.ZQW", AsWrittenFile("2,512,ABC,354\r\n")); },
                 false, 8, 13, 1040, FileIs::kWhole, FileIs::kNoLine},
        RunFault{"a number beyond single precision in TEMPSTAT.ZQW",
                 [](MemoryDisk& d) { d.Put("TEMPSTAT.ZQW", AsWrittenFile("2,512,1E39,354\r\n")); },
                 false, 8, 6, 1040, FileIs::kWhole, FileIs::kNoLine},
        RunFault{"a disk figure beyond single precision",
                 [](MemoryDisk& d) { d.Put("TEMPSTAT.ZQW", AsWrittenFile("3E38,2,1,1\r\n")); },
                 false, 8, 6, 1044, FileIs::kWhole, FileIs::kNoLine}),
    [](const ::testing::TestParamInfo<RunFault>& test_info) {
        // GoogleTest accepts only letters, digits and underscores in these names and wants each
        // one unique, so the descriptions must stay distinct.
        return TestName(test_info.param.what);
    });

// The files an earlier run left: once this run has opened one for writing it holds this
// run's content, whole, or nothing; a file that may not be written is refused and kept.
struct EarlierFilesCase {
    const char* what;
    // Applied after the earlier files are put on the disk, so it can protect them.
    std::function<void(MemoryDisk&)> setup;
    int row, error, step;  // row 0: no report
    FileIs tempfile, namedisk;
};

void PrintTo(const EarlierFilesCase& c, std::ostream* os) { *os << c.what; }

class EarlierFiles : public ::testing::TestWithParam<EarlierFilesCase> {};

TEST_P(EarlierFiles, HoldThisRunsContentOrNothingOnceOpened) {
    const EarlierFilesCase& c = GetParam();
    // This disk starts without the earlier files, so equal bytes later prove that nothing of them
    // survived in the other run.
    ScriptedRun clean;
    clean.PutUsualFiles(ManyNames(23));
    clean.Run(Keys(false));
    ASSERT_EQ(clean.outcome.exit_status, 0);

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
        // Replacing old files must be silent: the final screen is the same as on a disk that had
        // none.
        EXPECT_EQ(Dump(run.screen), Dump(clean.screen));
    }
    ExpectFile(run.disk, "TEMPFILE.ZQW", c.tempfile, clean.disk.Get("TEMPFILE.ZQW"));
    ExpectFile(run.disk, "NAMEDISK.ZQW", c.namedisk, clean.disk.Get("NAMEDISK.ZQW"));
}

// A file keeps its old content if the run stops before opening it, as NAMEDISK.ZQW does after
// error 61 at step 430, or if opening it for writing is refused.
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
                             // The error number is 0 here and an errno value is given instead; the
                             // run has to report it as 67, not as the 61 of a full disk during
                             // writing.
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
    // The first record goes through and the second fails, so the error arises while the names are
    // being written.
    run.disk.AddFault({Op::kWriteRecord, "TEMPFILE.ZQW", 2, 61});
    run.Run(Keys(false));
    std::vector<std::string> opens;
    // A prefix test that keeps both open-read and open-write entries and drops the rest of the
    // log.
    for (const std::string& entry : run.disk.log())
        if (entry.rfind("open", 0) == 0) opens.push_back(entry);
    // NAMEDISK.ZQW is missing from the end of this exact list, which proves it was never opened.
    EXPECT_THAT(opens, ::testing::ElementsAre("open-read DISKLTR.ZQW", "open-read TEMPLIB.ZQW",
                                              "open-read TEMPLIB.ZQW", "open-write TEMPFILE.ZQW",
                                              "open-read TEMPSTAT.ZQW"));
    // Index 3 is the screen that waited for the fourth entry of Keys, the first comment, so the
    // entry screens did appear after the failed write.
    EXPECT_EQ(Row(run.screens[3], 5).substr(0, 9), "COMMENTS:");
    EXPECT_EQ(Row(run.screen, 8), "fatal error  61  occurred at line  430") << Dump(run.screen);
}

}  // namespace
}  // namespace tavello::testing
