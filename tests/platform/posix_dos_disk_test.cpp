// The file layer on a real folder: DOS names without case, the new file written beside the
// old one and renamed over it on close, no temporary file left behind, and the DOS error
// numbers of the operating system's failures.
#include "platform/posix_dos_disk.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "run/error_trap.hpp"
#include "run/work_files.hpp"

namespace tavello {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;

// A fresh folder, removed with everything in it at the end of the test.
class TempFolder {
  public:
    TempFolder() {
        std::string pattern = (fs::path(::testing::TempDir()) / "tavello-disk-XXXXXX").string();
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (::mkdtemp(buffer.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
        path_ = buffer.data();
    }
    ~TempFolder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    const std::string& path() const { return path_; }

    void Put(const std::string& name, const std::string& bytes) const {
        std::ofstream out(path_ + "/" + name, std::ios::binary);
        out << bytes;
    }
    std::string Get(const std::string& name) const {
        std::ifstream in(path_ + "/" + name, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }
    // The names in the folder, sorted, hidden ones included.
    std::vector<std::string> Entries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(path_))
            names.push_back(entry.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }

  private:
    std::string path_;
};

Record Filled(char c) {
    Record record;
    record.fill(static_cast<std::uint8_t>(c));
    return record;
}

std::string AsText(const Record& record) {
    return std::string(reinterpret_cast<const char*>(record.data()), record.size());
}

TEST(PosixDosDisk, OpensAnExistingFileWhateverTheCaseOfItsName) {
    for (const char* stored : {"templib.zqw", "TempLib.Zqw", "TEMPLIB.ZQW"}) {
        SCOPED_TRACE(stored);
        TempFolder folder;
        folder.Put(stored, "A.COM\r\nB.COM\r\n\x1A");
        PosixDosDisk disk(folder.path());
        ErrorTrap trap;
        WorkFiles files(disk, trap);
        files.OpenForReading("TEMPLIB.ZQW", 1450);
        ASSERT_EQ(trap.ErrorCode, 0);
        std::string first, second;
        files.ReadTextItem(first, 1470);
        files.ReadTextItem(second, 1470);
        EXPECT_EQ(first, "A.COM");
        EXPECT_EQ(second, "B.COM");
        EXPECT_TRUE(files.EndOfData());
        files.Close(1480);
        EXPECT_EQ(trap.ErrorCode, 0);
        EXPECT_THAT(folder.Entries(), ElementsAre(stored));
    }
}

TEST(PosixDosDisk, ReadsRecordsOf128BytesTheLastCompletedWithZeros) {
    TempFolder folder;
    const std::string bytes = std::string(128, 'a') + std::string(72, 'b');
    folder.Put("TEMPSTAT.ZQW", bytes);
    PosixDosDisk disk(folder.path());
    ASSERT_EQ(disk.OpenForReading("tempstat.zqw"), 0);
    Record record;
    bool got = false;
    EXPECT_EQ(disk.ReadRecord(record, got), 0);
    EXPECT_TRUE(got);
    EXPECT_EQ(AsText(record), std::string(128, 'a'));
    EXPECT_EQ(disk.ReadRecord(record, got), 0);
    EXPECT_TRUE(got);
    EXPECT_EQ(AsText(record), std::string(72, 'b') + std::string(56, '\0'));
    EXPECT_EQ(disk.ReadRecord(record, got), 0);
    EXPECT_FALSE(got);
    EXPECT_EQ(disk.Close(), 0);
    EXPECT_FALSE(disk.IsOpen());
}

TEST(PosixDosDisk, AMissingFileIs53) {
    TempFolder folder;
    folder.Put("OTHER.ZQW", "x");
    PosixDosDisk disk(folder.path());
    EXPECT_EQ(disk.OpenForReading("TEMPSTAT.ZQW"), 53);
    EXPECT_FALSE(disk.IsOpen());
}

TEST(PosixDosDisk, AFolderOrAPipeWhereAWorkFileShouldBeIs75) {
    for (const char* name : {"TEMPLIB.ZQW", "templib.zqw"}) {
        SCOPED_TRACE(name);
        TempFolder folder;
        ASSERT_TRUE(fs::create_directory(folder.path() + "/" + name));
        PosixDosDisk disk(folder.path());
        EXPECT_EQ(disk.OpenForReading("TEMPLIB.ZQW"), 75);
        EXPECT_FALSE(disk.IsOpen());
        EXPECT_EQ(disk.OpenForWriting("TEMPLIB.ZQW"), 75);
        EXPECT_FALSE(disk.IsOpen());
        EXPECT_TRUE(fs::is_directory(folder.path() + "/" + name));
        EXPECT_THAT(folder.Entries(), ElementsAre(name));
    }
    // A pipe is refused at once; the opening does not wait for a writer.
    TempFolder folder;
    ASSERT_EQ(::mkfifo((folder.path() + "/DISKLTR.ZQW").c_str(), 0600), 0);
    PosixDosDisk disk(folder.path());
    EXPECT_EQ(disk.OpenForReading("DISKLTR.ZQW"), 75);
    EXPECT_FALSE(disk.IsOpen());
}

TEST(PosixDosDisk, ACreatedFileTakesTheUpperCaseNameAndReplacesTheOldOne) {
    struct Case {
        const char* old_name;  // nullptr: no old file
        const char* opened_as;
    };
    for (const Case& c :
         {Case{nullptr, "namedisk.zqw"}, Case{"namedisk.zqw", "NAMEDISK.ZQW"},
          Case{"NameDisk.ZQW", "namedisk.zqw"}, Case{"NAMEDISK.ZQW", "NAMEDISK.ZQW"}}) {
        SCOPED_TRACE(c.old_name ? c.old_name : "none");
        TempFolder folder;
        if (c.old_name) folder.Put(c.old_name, "old label\r\n\x1A");
        PosixDosDisk disk(folder.path());
        ASSERT_EQ(disk.OpenForWriting(c.opened_as), 0);
        EXPECT_EQ(disk.WriteRecord(Filled('n')), 0);
        // Until the close the old file is there as it was.
        if (c.old_name) {
            EXPECT_EQ(folder.Get(c.old_name), "old label\r\n\x1A");
        }
        EXPECT_EQ(disk.Close(), 0);
        EXPECT_THAT(folder.Entries(), ElementsAre("NAMEDISK.ZQW"));
        EXPECT_EQ(folder.Get("NAMEDISK.ZQW"), std::string(128, 'n'));
    }
}

TEST(PosixDosDisk, NoTemporaryFileIsLeftBehind) {
    {
        // Closed normally: only the work file.
        TempFolder folder;
        PosixDosDisk disk(folder.path());
        ASSERT_EQ(disk.OpenForWriting("TEMPFILE.ZQW"), 0);
        EXPECT_EQ(folder.Entries().size(), 1u);  // the new file's bytes go beside it meanwhile
        EXPECT_EQ(disk.WriteRecord(Filled('t')), 0);
        EXPECT_EQ(disk.Close(), 0);
        EXPECT_THAT(folder.Entries(), ElementsAre("TEMPFILE.ZQW"));
    }
    {
        // Never closed: the disk goes away with the file open; the old file stays.
        TempFolder folder;
        folder.Put("TEMPFILE.ZQW", "old");
        {
            PosixDosDisk disk(folder.path());
            ASSERT_EQ(disk.OpenForWriting("TEMPFILE.ZQW"), 0);
            EXPECT_EQ(disk.WriteRecord(Filled('t')), 0);
        }
        EXPECT_THAT(folder.Entries(), ElementsAre("TEMPFILE.ZQW"));
        EXPECT_EQ(folder.Get("TEMPFILE.ZQW"), "old");
    }
    {
        // A second opening for writing closes the first file whole.
        TempFolder folder;
        PosixDosDisk disk(folder.path());
        ASSERT_EQ(disk.OpenForWriting("TEMPFILE.ZQW"), 0);
        EXPECT_EQ(disk.WriteRecord(Filled('t')), 0);
        ASSERT_EQ(disk.OpenForWriting("NAMEDISK.ZQW"), 0);
        EXPECT_EQ(disk.WriteRecord(Filled('n')), 0);
        EXPECT_EQ(disk.Close(), 0);
        EXPECT_THAT(folder.Entries(), ElementsAre("NAMEDISK.ZQW", "TEMPFILE.ZQW"));
        EXPECT_EQ(folder.Get("TEMPFILE.ZQW"), std::string(128, 't'));
    }
}

// A file-size limit makes the third record's write fail as on a full disk (EFBIG), without
// filling any real disk. The limit is in force only around the writes.
TEST(PosixDosDisk, AFailedWriteIsDiskFullAndKeepsTheOldFile) {
    TempFolder folder;
    folder.Put("TEMPFILE.ZQW", "old names\r\n\x1A");
    PosixDosDisk disk(folder.path());
    ErrorTrap trap;
    WorkFiles files(disk, trap);
    files.OpenForWriting("TEMPFILE.ZQW", 400);
    ASSERT_EQ(trap.ErrorCode, 0);

    const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit old_limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old_limit), 0);
    rlimit small = old_limit;
    small.rlim_cur = 2 * kRecordSize;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    for (int i = 0; i < 4; ++i) files.WritePlainLine(std::string(98, 'N'), 430);
    const int error = trap.ErrorCode;
    const int step = trap.ErrorStep;
    ::setrlimit(RLIMIT_FSIZE, &old_limit);
    std::signal(SIGXFSZ, old_handler);

    EXPECT_EQ(error, 61);
    EXPECT_EQ(step, 430);
    files.Close(450);
    // The close does not replace the write's error; the broken new file never replaces the old.
    EXPECT_EQ(trap.ErrorCode, 61);
    EXPECT_EQ(trap.ErrorStep, 430);
    EXPECT_FALSE(disk.IsOpen());
    EXPECT_THAT(folder.Entries(), ElementsAre("TEMPFILE.ZQW"));
    EXPECT_EQ(folder.Get("TEMPFILE.ZQW"), "old names\r\n\x1A");
}

TEST(PosixDosDisk, WritesTheWholeWorkFileThroughTheWorkFiles) {
    TempFolder folder;
    PosixDosDisk disk(folder.path());
    ErrorTrap trap;
    WorkFiles files(disk, trap);
    files.OpenForWriting("TEMPFILE.ZQW", 400);
    files.WritePlainLine("A.COM", 430);
    files.WritePlainLine("C.COM", 430);
    files.Close(450);
    EXPECT_EQ(trap.ErrorCode, 0);
    EXPECT_EQ(folder.Get("TEMPFILE.ZQW"), "A.COM\r\nC.COM\r\n\x1A" + std::string(113, '\0'));
    EXPECT_THAT(folder.Entries(), ElementsAre("TEMPFILE.ZQW"));
}

TEST(DosErrorFromErrno, MapsTheOperatingSystemErrorsToDosNumbers) {
    struct Case {
        int err;
        bool reading;
        int dos;
    };
    const std::vector<Case> cases = {
        {ENOENT, true, 53},    {ENOENT, false, 75},       {ENOSPC, false, 61}, {EDQUOT, false, 61},
        {EFBIG, false, 61},    {EMFILE, false, 67},       {ENFILE, true, 67},  {EROFS, false, 70},
        {EACCES, true, 70},    {EPERM, false, 70},        {ENXIO, true, 71},   {ENODEV, false, 71},
        {ENOMEDIUM, true, 71}, {EIO, true, 72},           {EIO, false, 72},    {EISDIR, false, 75},
        {ENOTDIR, true, 75},   {ENAMETOOLONG, false, 75}, {EINVAL, true, 75},  {ELOOP, true, 75},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(std::strerror(c.err)) + (c.reading ? " reading" : " writing"));
        EXPECT_EQ(DosErrorFromErrno(c.err, c.reading), c.dos);
    }
}

TEST(DosName, UpperCasesLettersOnly) {
    EXPECT_EQ(DosName("namedisk.zqw"), "NAMEDISK.ZQW");
    EXPECT_EQ(DosName("TempLib.Zqw"), "TEMPLIB.ZQW");
    EXPECT_EQ(DosName("a1_\x81z"), "A1_\x81Z");
}

}  // namespace
}  // namespace tavello
