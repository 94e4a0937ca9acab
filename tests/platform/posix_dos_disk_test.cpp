// The file layer on a real folder: DOS names without case, the old file deleted at the
// opening and the new one written beside its name and renamed into place on close, no
// temporary file left behind, modes and owners, reading in large blocks, and the DOS error
// numbers of the operating system's failures.
#include "platform/posix_dos_disk.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "console/keyboard.hpp"
#include "platform/signals.hpp"
#include "platform/work_folder.hpp"
#include "support/disk_images.hpp"
#include "support/in_child.hpp"
#include "tavello/error_trap.hpp"
#include "tavello/open_work_file.hpp"

namespace platform {
namespace {

namespace fs = std::filesystem;
using tavello::testing::InChild;
using tavello::testing::ScratchFolder;
using ::testing::ElementsAre;

dos::Record Filled(char c) {
    dos::Record record;
    record.fill(static_cast<std::uint8_t>(c));
    return record;
}

std::string AsText(const dos::Record& record) {
    return std::string(reinterpret_cast<const char*>(record.data()), record.size());
}

TEST(PosixDosDisk, OpensAnExistingFileWhateverTheCaseOfItsName) {
    for (const char* stored : {"templib.zqw", "TempLib.Zqw", "TEMPLIB.ZQW"}) {
        SCOPED_TRACE(stored);
        ScratchFolder folder;
        folder.Put(stored, "A.COM\r\nB.COM\r\n\x1A");
        PosixDosDisk disk(folder.path());
        tavello::ErrorTrap trap;
        tavello::OpenWorkFile files(disk, trap);
        files.OpenForReading("TEMPLIB.ZQW", 1450);
        ASSERT_EQ(trap.error_code, 0);
        std::string first, second;
        files.ReadTextItem(first, 1470);
        files.ReadTextItem(second, 1470);
        EXPECT_EQ(first, "A.COM");
        EXPECT_EQ(second, "B.COM");
        EXPECT_TRUE(files.EndOfData());
        files.Close(1480);
        EXPECT_EQ(trap.error_code, 0);
        EXPECT_THAT(folder.Entries(), ElementsAre(stored));
    }
}

TEST(PosixDosDisk, ReadsRecordsOf128BytesTheLastCompletedWithZeros) {
    ScratchFolder folder;
    const std::string bytes = std::string(128, 'a') + std::string(72, 'b');
    folder.Put("TEMPSTAT.ZQW", bytes);
    PosixDosDisk disk(folder.path());
    ASSERT_EQ(disk.OpenForReading("tempstat.zqw"), 0);
    dos::Record record;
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
    ScratchFolder folder;
    folder.Put("OTHER.ZQW", "x");
    PosixDosDisk disk(folder.path());
    EXPECT_EQ(disk.OpenForReading("TEMPSTAT.ZQW"), 53);
    EXPECT_FALSE(disk.IsOpen());
}

TEST(PosixDosDisk, AFolderOrAPipeWhereAWorkFileShouldBeIs75) {
    for (const char* name : {"TEMPLIB.ZQW", "templib.zqw"}) {
        SCOPED_TRACE(name);
        ScratchFolder folder;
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
    ScratchFolder folder;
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
        ScratchFolder folder;
        if (c.old_name) folder.Put(c.old_name, "old label\r\n\x1A");
        PosixDosDisk disk(folder.path());
        ASSERT_EQ(disk.OpenForWriting(c.opened_as), 0);
        EXPECT_EQ(disk.WriteRecord(Filled('n')), 0);
        // From the opening on the old file is gone, its space free; the name is taken again
        // only by the whole new file.
        for (const std::string& entry : folder.Entries()) EXPECT_EQ(entry[0], '.') << entry;
        EXPECT_EQ(disk.Close(), 0);
        EXPECT_THAT(folder.Entries(), ElementsAre("NAMEDISK.ZQW"));
        EXPECT_EQ(folder.Read("NAMEDISK.ZQW"), std::string(128, 'n'));
    }
}

TEST(PosixDosDisk, NoTemporaryFileIsLeftBehind) {
    {
        // Closed normally: only the work file.
        ScratchFolder folder;
        PosixDosDisk disk(folder.path());
        ASSERT_EQ(disk.OpenForWriting("TEMPFILE.ZQW"), 0);
        EXPECT_EQ(folder.Entries().size(), 1u);  // the new file's bytes go beside it meanwhile
        EXPECT_EQ(disk.WriteRecord(Filled('t')), 0);
        EXPECT_EQ(disk.Close(), 0);
        EXPECT_THAT(folder.Entries(), ElementsAre("TEMPFILE.ZQW"));
    }
    {
        // Never closed: the disk goes away with the file open; the old file was deleted at
        // the opening and the unfinished one never takes its name.
        ScratchFolder folder;
        folder.Put("TEMPFILE.ZQW", "old");
        {
            PosixDosDisk disk(folder.path());
            ASSERT_EQ(disk.OpenForWriting("TEMPFILE.ZQW"), 0);
            EXPECT_EQ(disk.WriteRecord(Filled('t')), 0);
        }
        EXPECT_THAT(folder.Entries(), ElementsAre());
    }
    {
        // A second opening for writing closes the first file whole.
        ScratchFolder folder;
        PosixDosDisk disk(folder.path());
        ASSERT_EQ(disk.OpenForWriting("TEMPFILE.ZQW"), 0);
        EXPECT_EQ(disk.WriteRecord(Filled('t')), 0);
        ASSERT_EQ(disk.OpenForWriting("NAMEDISK.ZQW"), 0);
        EXPECT_EQ(disk.WriteRecord(Filled('n')), 0);
        EXPECT_EQ(disk.Close(), 0);
        EXPECT_THAT(folder.Entries(), ElementsAre("NAMEDISK.ZQW", "TEMPFILE.ZQW"));
        EXPECT_EQ(folder.Read("TEMPFILE.ZQW"), std::string(128, 't'));
    }
}

// A file-size limit makes the third record's write fail as on a full disk (EFBIG), without
// filling any real disk. The limit is in force only around the writes.
TEST(PosixDosDisk, AFailedWriteIsDiskFullAndLeavesNoFileOfThatName) {
    ScratchFolder folder;
    folder.Put("TEMPFILE.ZQW", "old names\r\n\x1A");
    PosixDosDisk disk(folder.path());
    tavello::ErrorTrap trap;
    tavello::OpenWorkFile files(disk, trap);
    files.OpenForWriting("TEMPFILE.ZQW", 400);
    ASSERT_EQ(trap.error_code, 0);

    const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit old_limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old_limit), 0);
    rlimit small = old_limit;
    small.rlim_cur = 2 * dos::kRecordSize;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    for (int i = 0; i < 4; ++i) files.WritePlainLine(std::string(98, 'N'), 430);
    const int error = trap.error_code;
    const int step = trap.error_step;
    ::setrlimit(RLIMIT_FSIZE, &old_limit);
    std::signal(SIGXFSZ, old_handler);

    EXPECT_EQ(error, 61);
    EXPECT_EQ(step, 430);
    files.Close(450);
    // The close does not replace the write's error; neither the broken new file nor the old
    // one (another diskette's names) is left under the name.
    EXPECT_EQ(trap.error_code, 61);
    EXPECT_EQ(trap.error_step, 430);
    EXPECT_FALSE(disk.IsOpen());
    EXPECT_THAT(folder.Entries(), ElementsAre());
}

TEST(PosixDosDisk, WritesTheWholeWorkFileThroughTheOpenWorkFile) {
    ScratchFolder folder;
    PosixDosDisk disk(folder.path());
    tavello::ErrorTrap trap;
    tavello::OpenWorkFile files(disk, trap);
    files.OpenForWriting("TEMPFILE.ZQW", 400);
    files.WritePlainLine("A.COM", 430);
    files.WritePlainLine("C.COM", 430);
    files.Close(450);
    EXPECT_EQ(trap.error_code, 0);
    EXPECT_EQ(folder.Read("TEMPFILE.ZQW"), "A.COM\r\nC.COM\r\n\x1A" + std::string(113, '\0'));
    EXPECT_THAT(folder.Entries(), ElementsAre("TEMPFILE.ZQW"));
}

TEST(DosErrorFromErrno, MapsTheOperatingSystemErrorsToDosNumbersByOperation) {
    using enum FileOp;
    struct Case {
        int err;
        FileOp op;
        int dos;
    };
    const std::vector<Case> cases = {
        {ENOENT, kOpenRead, 53},
        {ENOENT, kCreate, 75},
        // No room for another file when it is created: the directory is full.
        {ENOSPC, kCreate, 67},
        {EDQUOT, kCreate, 67},
        // No room while a record is written or the file is closed: the disk is full.
        {ENOSPC, kWrite, 61},
        {EDQUOT, kWrite, 61},
        {ENOSPC, kClose, 61},
        {EFBIG, kWrite, 61},
        {EMFILE, kCreate, 67},
        {ENFILE, kOpenRead, 67},
        {EROFS, kCreate, 70},
        {EROFS, kWrite, 70},
        // A file that may not be read is refused; one that may not be written is protected.
        {EACCES, kOpenRead, 75},
        {EPERM, kOpenRead, 75},
        {EACCES, kRead, 75},
        {EACCES, kCreate, 70},
        {EPERM, kWrite, 70},
        {ENXIO, kOpenRead, 71},
        {ENODEV, kWrite, 71},
        {ENOMEDIUM, kOpenRead, 71},
        {EIO, kRead, 72},
        {EIO, kWrite, 72},
        {EIO, kClose, 72},
        {EISDIR, kCreate, 75},
        {ENOTDIR, kOpenRead, 75},
        {ENAMETOOLONG, kCreate, 75},
        {EINVAL, kOpenRead, 75},
        {ELOOP, kOpenRead, 75},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(std::strerror(c.err)) + " op " + std::to_string(int(c.op)));
        EXPECT_EQ(DosErrorFromErrno(c.err, c.op), c.dos);
    }
    // The opening for reading and the write, the two a reader of the table looks up first.
    EXPECT_EQ(DosErrorFromErrno(ENOENT, FileOp::kOpenRead), 53);
    EXPECT_EQ(DosErrorFromErrno(EACCES, FileOp::kOpenRead), 75);
    EXPECT_EQ(DosErrorFromErrno(ENOSPC, FileOp::kWrite), 61);
}

TEST(PosixDosDisk, OpeningForWritingDeletesEverySpellingOfTheNameFirst) {
    ScratchFolder folder;
    folder.Put("tempfile.zqw", "old one");
    folder.Put("TempFile.Zqw", "old two");
    PosixDosDisk disk(folder.path());
    ASSERT_EQ(disk.OpenForWriting("TEMPFILE.ZQW"), 0);
    const std::vector<std::string> meanwhile = folder.Entries();
    ASSERT_EQ(meanwhile.size(), 1u);
    EXPECT_EQ(meanwhile[0].rfind(".TEMPFILE.ZQW.", 0), 0u) << meanwhile[0];
    EXPECT_EQ(disk.WriteRecord(Filled('t')), 0);
    EXPECT_EQ(disk.Close(), 0);
    EXPECT_THAT(folder.Entries(), ElementsAre("TEMPFILE.ZQW"));
    EXPECT_EQ(folder.Read("TEMPFILE.ZQW"), std::string(128, 't'));
}

// Sets the umask for the life of the object.
class ScopedUmask {
  public:
    explicit ScopedUmask(mode_t mask) : old_(::umask(mask)) {}
    ~ScopedUmask() { ::umask(old_); }

  private:
    mode_t old_;
};

mode_t ModeOf(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return 0;
    return st.st_mode & 07777;
}

// The permission bits decide, for the superuser too: a file marked read-only is not replaced.
TEST(PosixDosDisk, NewFilesFollowTheUmaskReplacedOnesKeepTheirModeReadOnlyOnesAreRefused) {
    struct Case {
        const char* what;
        mode_t umask;
        std::optional<mode_t> old_mode;  // nullopt: no old file
        int opening;                     // what the opening gives
        mode_t mode;                     // the file's mode afterwards
    };
    const std::vector<Case> cases = {
        {"a new file, umask 022", 022, std::nullopt, 0, 0644},
        {"a new file, umask 077", 077, std::nullopt, 0, 0600},
        {"a new file, umask 000", 0, std::nullopt, 0, 0666},
        {"a private file stays private", 022, 0600, 0, 0600},
        {"a group-writable file stays so whatever the umask", 077, 0664, 0, 0664},
        {"a file without write permission is refused and kept", 022, 0444, 70, 0444},
        {"a file only its owner may read is refused and kept", 022, 0400, 70, 0400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ScopedUmask mask(c.umask);
        ScratchFolder folder;
        const std::string path = folder.path() + "/NAMEDISK.ZQW";
        if (c.old_mode) {
            folder.Put("NAMEDISK.ZQW", "earlier label");
            ASSERT_EQ(::chmod(path.c_str(), *c.old_mode), 0);
        }
        PosixDosDisk disk(folder.path());
        ASSERT_EQ(disk.OpenForWriting("NAMEDISK.ZQW"), c.opening);
        if (c.opening == 0) {
            EXPECT_EQ(disk.WriteRecord(Filled('n')), 0);
            EXPECT_EQ(disk.Close(), 0);
            EXPECT_EQ(folder.Read("NAMEDISK.ZQW"), std::string(128, 'n'));
        } else {
            // Refused before anything was deleted or created.
            EXPECT_FALSE(disk.IsOpen());
            EXPECT_EQ(folder.Read("NAMEDISK.ZQW"), "earlier label");
        }
        EXPECT_THAT(folder.Entries(), ElementsAre("NAMEDISK.ZQW"));
        EXPECT_EQ(ModeOf(path), c.mode);
    }
}

TEST(PosixDosDisk, AReplacedFileKeepsItsOwnerAndGroup) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "only the superuser can give the old file another owner to keep";
    ScratchFolder folder;
    const std::string path = folder.path() + "/TEMPFILE.ZQW";
    folder.Put("TEMPFILE.ZQW", "earlier names");
    ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    PosixDosDisk disk(folder.path());
    ASSERT_EQ(disk.OpenForWriting("TEMPFILE.ZQW"), 0);
    EXPECT_EQ(disk.WriteRecord(Filled('t')), 0);
    EXPECT_EQ(disk.Close(), 0);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_gid, 65534u);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// The position of this process's descriptor for `path`, from /proc; -1 when none is open.
long long OpenFilePosition(const std::string& path) {
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        const fs::path target = fs::read_symlink(entry.path(), error);
        if (error || target != fs::path(path)) continue;
        std::ifstream info("/proc/self/fdinfo/" + entry.path().filename().string());
        std::string key;
        long long pos = -1;
        while (info >> key) {
            if (key == "pos:" && info >> pos) return pos;
        }
    }
    return -1;
}

TEST(PosixDosDisk, ReadsAheadInLargeBlocksAndGivesTheSameRecords) {
    ScratchFolder folder;
    std::string bytes;
    for (int i = 0; i < 1600; ++i) bytes += std::string(128, static_cast<char>('A' + i % 26));
    bytes += "tail";
    folder.Put("TEMPLIB.ZQW", bytes);
    const std::string path = fs::canonical(folder.path() + "/TEMPLIB.ZQW").string();
    PosixDosDisk disk(folder.path());
    ASSERT_EQ(disk.OpenForReading("TEMPLIB.ZQW"), 0);
    dos::Record record;
    bool got = false;
    ASSERT_EQ(disk.ReadRecord(record, got), 0);
    // One read has fetched a whole block of records, not one record.
    EXPECT_EQ(OpenFilePosition(path), 64 * 1024);
    std::string read_back = AsText(record);
    while (disk.ReadRecord(record, got) == 0 && got) read_back += AsText(record);
    EXPECT_EQ(read_back, bytes + std::string(124, '\0'));
    EXPECT_EQ(disk.Close(), 0);
}

// A file of a gigabyte of zero bytes is one endless item; the read asks between blocks
// whether the program is to end, and ends there.
TEST(PosixDosDisk, ALongReadEndsWhenATerminationIsPending) {
    ScratchFolder folder;
    const std::string path = folder.path() + "/TEMPSTAT.ZQW";
    folder.Put("TEMPSTAT.ZQW", "");
    ASSERT_EQ(::truncate(path.c_str(), 1LL << 30), 0);
    {
        PosixDosDisk disk(folder.path());
        int asked = 0;
        disk.EndOnTermination([&] { return ++asked == 3 ? SIGHUP : 0; });
        tavello::ErrorTrap trap;
        tavello::OpenWorkFile files(disk, trap);
        files.OpenForReading("TEMPSTAT.ZQW", 1020);
        ASSERT_EQ(trap.error_code, 0);
        float a = 0, b = 0, c = 0, d = 0;
        const std::vector<float*> targets = {&a, &b, &c, &d};
        int signal = 0;
        try {
            files.ReadNumberItems(targets, 1040);
        } catch (const console::TerminationRequested& request) {
            signal = request.signal;
        }
        EXPECT_EQ(signal, SIGHUP);
        EXPECT_EQ(asked, 3);
        files.Close(1440);
        EXPECT_FALSE(disk.IsOpen());
    }
    {
        // A real signal, through the program's signal handlers.
        InstallSignalHandlers(SignalSet::kTermination);
        PosixDosDisk disk(folder.path());
        disk.EndOnTermination(PendingTerminationSignal);
        ASSERT_EQ(disk.OpenForReading("TEMPSTAT.ZQW"), 0);
        dos::Record record;
        bool got = false;
        EXPECT_EQ(disk.ReadRecord(record, got), 0);
        ASSERT_EQ(::raise(SIGTERM), 0);
        int signal = 0;
        try {
            for (int i = 0; i < (1 << 23) && disk.ReadRecord(record, got) == 0 && got; ++i) {
            }
        } catch (const console::TerminationRequested& request) {
            signal = request.signal;
        }
        EXPECT_EQ(signal, SIGTERM);
        DiscardPendingSignals();
        EXPECT_EQ(PendingTerminationSignal(), 0);
        RemoveSignalHandlers(SignalSet::kTermination);
    }
}

TEST(PosixDosDisk, ASignalThatEndsTheProcessRemovesTheFileBeingWritten) {
    for (int signal : {SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGRTMIN,
                       SIGRTMIN + 5, SIGSEGV, SIGABRT}) {
        SCOPED_TRACE(strsignal(signal));
        ScratchFolder folder;
        folder.Put("NAMEDISK.ZQW", "earlier label");
        const int status = InChild([&] {
            PosixDosDisk disk(folder.path());
            if (disk.OpenForWriting("NAMEDISK.ZQW") != 0 || disk.WriteRecord(Filled('n')) != 0)
                return 2;
            ::raise(signal);
            return 3;
        });
        ASSERT_TRUE(WIFSIGNALED(status)) << status;
        EXPECT_EQ(WTERMSIG(status), signal);
        EXPECT_THAT(folder.Entries(), ElementsAre());
    }
}

// tvl has no terminal of its own: a termination signal there takes the temporary file with
// it, and a termination signal the caller ignores stays ignored.
TEST(PosixDosDisk, WithoutATerminalATerminationSignalRemovesTheFileBeingWritten) {
    for (int signal : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) {
        SCOPED_TRACE(strsignal(signal));
        ScratchFolder folder;
        const int status = InChild([&] {
            RemoveMarkedFilesOnTermination();
            PosixDosDisk disk(folder.path());
            if (disk.OpenForWriting("NAMEDISK.ZQW") != 0 || disk.WriteRecord(Filled('n')) != 0)
                return 2;
            ::raise(signal);
            return 3;
        });
        ASSERT_TRUE(WIFSIGNALED(status)) << status;
        EXPECT_EQ(WTERMSIG(status), signal);
        EXPECT_THAT(folder.Entries(), ElementsAre());
    }
    ScratchFolder folder;
    const int status = InChild([&] {
        ::signal(SIGINT, SIG_IGN);
        RemoveMarkedFilesOnTermination();
        PosixDosDisk disk(folder.path());
        if (disk.OpenForWriting("NAMEDISK.ZQW") != 0 || disk.WriteRecord(Filled('n')) != 0)
            return 2;
        ::raise(SIGINT);
        return disk.Close() == 0 ? 0 : 4;
    });
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(folder.Read("NAMEDISK.ZQW"), std::string(dos::kRecordSize, 'n'));
}

TEST(PosixDosDisk, TheSignalHandlersAreInPlaceOnlyWhileAFileIsWritten) {
    ScratchFolder folder;
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    struct sigaction before_usr2 = {};
    ASSERT_EQ(::sigaction(SIGUSR2, &ignore, &before_usr2), 0);
    auto handler = [](int signal) {
        struct sigaction now = {};
        ::sigaction(signal, nullptr, &now);
        return now.sa_handler;
    };
    ASSERT_EQ(handler(SIGUSR1), SIG_DFL);
    PosixDosDisk disk(folder.path());
    ASSERT_EQ(disk.OpenForWriting("TEMPFILE.ZQW"), 0);
    EXPECT_NE(handler(SIGUSR1), SIG_DFL);
    EXPECT_EQ(handler(SIGUSR2), SIG_IGN);  // an ignored signal ends nothing and stays ignored
    EXPECT_EQ(handler(SIGPIPE), SIG_DFL);  // a broken pipe matters only on a terminal
    EXPECT_EQ(disk.Close(), 0);
    EXPECT_EQ(handler(SIGUSR1), SIG_DFL);
    ::sigaction(SIGUSR2, &before_usr2, nullptr);
}

// A file-size limit fails the write as a full disk would; the process is not ended by it.
TEST(PosixDosDisk, AFileSizeLimitIsADiskFullNotTheEnd) {
    ScratchFolder folder;
    folder.Put("TEMPFILE.ZQW", "earlier names");
    const int status = InChild([&] {
        ::signal(SIGXFSZ, SIG_DFL);
        rlimit small{dos::kRecordSize, dos::kRecordSize};
        if (::setrlimit(RLIMIT_FSIZE, &small) != 0) return 4;
        PosixDosDisk disk(folder.path());
        if (disk.OpenForWriting("TEMPFILE.ZQW") != 0) return 2;
        if (disk.WriteRecord(Filled('t')) != 0) return 3;
        if (disk.WriteRecord(Filled('t')) != 61) return 5;
        return disk.Close() == 0 ? 0 : 6;
    });
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_THAT(folder.Entries(), ElementsAre());
}

// The directory stage's disk: the records are held and written whole at the close; until
// then the file beside the name stays empty, and a write that fails there is the close's
// failure, with nothing left under the name.
TEST(PosixDosDisk, HeldRecordsReachTheFileWholeAtTheCloseOrNotAtAll) {
    ScratchFolder folder;
    {
        PosixDosDisk disk(folder.path());
        disk.HoldRecordsUntilClose();
        ASSERT_EQ(disk.OpenForWriting("TEMPLIB.ZQW"), 0);
        for (const char c : {'a', 'b', 'c'}) EXPECT_EQ(disk.WriteRecord(Filled(c)), 0);
        const std::vector<std::string> meanwhile = folder.Entries();
        ASSERT_EQ(meanwhile.size(), 1u);
        EXPECT_EQ(fs::file_size(folder.File(meanwhile[0])), 0u);
        EXPECT_EQ(disk.Close(), 0);
    }
    EXPECT_THAT(folder.Entries(), ElementsAre("TEMPLIB.ZQW"));
    EXPECT_EQ(folder.Read("TEMPLIB.ZQW"),
              std::string(128, 'a') + std::string(128, 'b') + std::string(128, 'c'));

    folder.Put("TEMPSTAT.ZQW", "earlier figures");
    const int status = InChild([&] {
        ::signal(SIGXFSZ, SIG_DFL);
        rlimit small{2 * dos::kRecordSize, 2 * dos::kRecordSize};
        if (::setrlimit(RLIMIT_FSIZE, &small) != 0) return 4;
        PosixDosDisk disk(folder.path());
        disk.HoldRecordsUntilClose();
        if (disk.OpenForWriting("TEMPSTAT.ZQW") != 0) return 2;
        for (int i = 0; i < 3; ++i)
            if (disk.WriteRecord(Filled('s')) != 0) return 3;
        return disk.Close() == 61 ? 0 : 5;
    });
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_THAT(folder.Entries(), ElementsAre("TEMPLIB.ZQW"));
}

// The new file takes the replaced one's mode from its creation, not at its close: a reader
// who opens it while it is written gets no more than the old file allowed.
TEST(PosixDosDisk, TheFileBeingWrittenIsNeverMoreOpenThanTheOneItReplaces) {
    const ScopedUmask mask(022);
    for (const mode_t old_mode : {0600, 0640, 0604, 0660, 0644, 0664, 0666}) {
        SCOPED_TRACE(old_mode);
        ScratchFolder folder;
        folder.Put("NAMEDISK.ZQW", "earlier label");
        ASSERT_EQ(::chmod(folder.File("NAMEDISK.ZQW").c_str(), old_mode), 0);
        PosixDosDisk disk(folder.path());
        ASSERT_EQ(disk.OpenForWriting("NAMEDISK.ZQW"), 0);
        const std::vector<std::string> meanwhile = folder.Entries();
        ASSERT_EQ(meanwhile.size(), 1u);
        EXPECT_EQ(ModeOf(folder.File(meanwhile[0])), old_mode);
        EXPECT_EQ(disk.WriteRecord(Filled('n')), 0);
        EXPECT_EQ(disk.Close(), 0);
        EXPECT_EQ(ModeOf(folder.File("NAMEDISK.ZQW")), old_mode);
    }
}

// A stage lists its folder once, yet a file it wrote itself is known to it, and what stands
// there is looked at anew: one a user made read-only since is refused, and replaced once
// writable again.
TEST(PosixDosDisk, AFileTheStageWroteIsLookedAtAgainBeforeItIsReplaced) {
    for (const auto contents : {WorkFolder::Contents::kAsFound, WorkFolder::Contents::kMadeEmpty}) {
        SCOPED_TRACE(contents == WorkFolder::Contents::kAsFound ? "as found" : "made empty");
        ScratchFolder folder;
        WorkFolder work(folder.path(), contents);
        PosixDosDisk disk(work);
        ASSERT_EQ(disk.OpenForWriting("TEMPFILE.ZQW"), 0);
        EXPECT_EQ(disk.WriteRecord(Filled('1')), 0);
        EXPECT_EQ(disk.Close(), 0);
        ASSERT_EQ(::chmod(folder.File("TEMPFILE.ZQW").c_str(), 0444), 0);
        EXPECT_EQ(disk.OpenForWriting("tempfile.zqw"), 70);
        ASSERT_EQ(::chmod(folder.File("TEMPFILE.ZQW").c_str(), 0644), 0);
        ASSERT_EQ(disk.OpenForWriting("tempfile.zqw"), 0);
        EXPECT_EQ(disk.WriteRecord(Filled('2')), 0);
        EXPECT_EQ(disk.Close(), 0);
        EXPECT_THAT(folder.Entries(), ElementsAre("TEMPFILE.ZQW"));
        EXPECT_EQ(folder.Read("TEMPFILE.ZQW"), std::string(128, '2'));
    }
}

// A folder that keeps what is written through it gives a later stage those bytes, held or
// written record by record, not what has come under the name since; the file itself is
// written all the same. A folder that does not keep them looks at the file anew.
TEST(PosixDosDisk, AFolderKeepingItsFilesGivesBackWhatWasWrittenThroughIt) {
    struct Case {
        const char* what;
        bool keep;
        bool hold;
        std::string read_back;
    };
    const std::string written = AsText(Filled('a')) + AsText(Filled('b'));
    const std::string since = std::string(128, 's');
    for (const Case& c : {Case{"kept, held", true, true, written},
                          Case{"kept, record by record", true, false, written},
                          Case{"not kept", false, false, since}}) {
        SCOPED_TRACE(c.what);
        ScratchFolder folder;
        WorkFolder work(folder.path(), WorkFolder::Contents::kMadeEmpty);
        if (c.keep) work.KeepWrittenFiles();
        {
            PosixDosDisk writer(work);
            if (c.hold) writer.HoldRecordsUntilClose();
            ASSERT_EQ(writer.OpenForWriting("TEMPFILE.ZQW"), 0);
            EXPECT_EQ(writer.WriteRecord(Filled('a')), 0);
            EXPECT_EQ(writer.WriteRecord(Filled('b')), 0);
            ASSERT_EQ(writer.Close(), 0);
        }
        EXPECT_EQ(folder.Read("TEMPFILE.ZQW"), written);
        folder.Put("TEMPFILE.ZQW", since);
        PosixDosDisk reader(work);
        ASSERT_EQ(reader.OpenForReading("tempfile.zqw"), 0);
        std::string read_back;
        dos::Record record;
        bool got = false;
        while (reader.ReadRecord(record, got) == 0 && got) read_back += AsText(record);
        EXPECT_EQ(read_back, c.read_back);
        EXPECT_EQ(reader.Close(), 0);
    }
}

// A file in a folder the stage found goes beside its place under a hidden name and is renamed
// there; in a folder the caller has just made, where nothing of anyone else can be replaced,
// it goes straight to its own name. Either way the stage's own file is replaced when written
// again, and one never closed, or cut short by a signal that ends the process, is gone.
TEST(PosixDosDisk, AFolderMadeJustNowTakesItsFilesUnderTheirOwnNames) {
    const struct {
        const char* what;
        WorkFolder::Contents contents;
        bool own_name;
    } cases[] = {{"as found", WorkFolder::Contents::kAsFound, false},
                 {"made empty", WorkFolder::Contents::kMadeEmpty, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchFolder folder;
        {
            WorkFolder work(folder.path(), c.contents);
            PosixDosDisk disk(work);
            ASSERT_EQ(disk.OpenForWriting("TEMPFILE.ZQW"), 0);
            const std::vector<std::string> meanwhile = folder.Entries();
            ASSERT_EQ(meanwhile.size(), 1u);
            EXPECT_EQ(meanwhile[0] == "TEMPFILE.ZQW", c.own_name) << meanwhile[0];
            EXPECT_EQ(disk.WriteRecord(Filled('t')), 0);
            EXPECT_EQ(disk.Close(), 0);
            ASSERT_EQ(disk.OpenForWriting("TEMPFILE.ZQW"), 0);
            EXPECT_EQ(disk.WriteRecord(Filled('u')), 0);
            EXPECT_EQ(disk.Close(), 0);
            EXPECT_EQ(folder.Read("TEMPFILE.ZQW"), std::string(dos::kRecordSize, 'u'));
            ASSERT_EQ(disk.OpenForWriting("NAMEDISK.ZQW"), 0);
            EXPECT_EQ(disk.WriteRecord(Filled('n')), 0);
        }
        EXPECT_THAT(folder.Entries(), ElementsAre("TEMPFILE.ZQW"));
        ScratchFolder ended;
        const int status = InChild([&] {
            WorkFolder work(ended.path(), c.contents);
            PosixDosDisk disk(work);
            if (disk.OpenForWriting("NAMEDISK.ZQW") != 0 || disk.WriteRecord(Filled('n')) != 0)
                return 2;
            ::raise(SIGUSR1);
            return 3;
        });
        ASSERT_TRUE(WIFSIGNALED(status)) << status;
        EXPECT_THAT(ended.Entries(), ElementsAre());
    }
}

// A file that has come under a work file's name since the caller made the folder is someone
// else's: it is refused, not replaced.
TEST(PosixDosDisk, AFileThatCameIntoAFolderMadeJustNowIsNeverReplaced) {
    ScratchFolder folder;
    WorkFolder work(folder.path(), WorkFolder::Contents::kMadeEmpty);
    folder.Put("NAMEDISK.ZQW", "someone else's");
    PosixDosDisk disk(work);
    EXPECT_NE(disk.OpenForWriting("NAMEDISK.ZQW"), 0);
    EXPECT_THAT(folder.Entries(), ElementsAre("NAMEDISK.ZQW"));
    EXPECT_EQ(folder.Read("NAMEDISK.ZQW"), "someone else's");
}

// A write that fails keeps nothing: the name is free in the folder and in what it keeps.
TEST(PosixDosDisk, AFolderKeepsNothingOfAFailedWrite) {
    ScratchFolder folder;
    const int status = InChild([&] {
        WorkFolder work(folder.path(), WorkFolder::Contents::kMadeEmpty);
        work.KeepWrittenFiles();
        PosixDosDisk disk(work);
        if (disk.OpenForWriting("TEMPFILE.ZQW") != 0 || disk.WriteRecord(Filled('t')) != 0 ||
            disk.Close() != 0)
            return 2;
        ::signal(SIGXFSZ, SIG_IGN);
        rlimit small{dos::kRecordSize, dos::kRecordSize};
        if (::setrlimit(RLIMIT_FSIZE, &small) != 0) return 3;
        if (disk.OpenForWriting("TEMPFILE.ZQW") != 0) return 4;
        if (disk.WriteRecord(Filled('u')) != 0) return 5;
        if (disk.WriteRecord(Filled('u')) != 61) return 6;
        if (disk.Close() != 0) return 7;
        return disk.OpenForReading("TEMPFILE.ZQW") == dos::dos_error::kFileNotFound ? 0 : 8;
    });
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_THAT(folder.Entries(), ElementsAre());
}

bool RemovalSignalBlocked(int signal) {
    sigset_t now;
    ::pthread_sigmask(SIG_BLOCK, nullptr, &now);
    return ::sigismember(&now, signal) == 1;
}

// Files made while the removal signals are held off need no masking of their own: making one
// leaves the thread's mask as the hold set it, and the mask comes back whole when the
// outermost hold is let go.
TEST(RemovalSignalsBlocked, NestsAndFilesMadeMeanwhileLeaveTheMaskAlone) {
    ASSERT_FALSE(RemovalSignalBlocked(SIGTERM));
    ScratchFolder folder;
    {
        const RemovalSignalsBlocked outer;
        EXPECT_TRUE(RemovalSignalBlocked(SIGTERM));
        EXPECT_TRUE(RemovalSignalBlocked(SIGUSR1));
        EXPECT_FALSE(RemovalSignalBlocked(SIGSEGV));  // a fault is never held off
        {
            const RemovalSignalsBlocked inner;
            PosixDosDisk disk(folder.path());
            ASSERT_EQ(disk.OpenForWriting("TEMPFILE.ZQW"), 0);
            EXPECT_EQ(disk.WriteRecord(Filled('t')), 0);
            EXPECT_EQ(disk.Close(), 0);
        }
        EXPECT_TRUE(RemovalSignalBlocked(SIGTERM));
    }
    EXPECT_FALSE(RemovalSignalBlocked(SIGTERM));
    EXPECT_THAT(folder.Entries(), ElementsAre("TEMPFILE.ZQW"));
}

// A signal held off while a file is written still takes the file with it: on another thread
// at once, on the holding thread once the hold is let go.
TEST(RemovalSignalsBlocked, ASignalHeldOffStillRemovesTheFileBeingWritten) {
    {
        SCOPED_TRACE("raised on the holding thread");
        ScratchFolder folder;
        const int status = InChild([&] {
            RemoveMarkedFilesOnTermination();
            PosixDosDisk disk(folder.path());
            const RemovalSignalsBlocked blocked;
            if (disk.OpenForWriting("NAMEDISK.ZQW") != 0 || disk.WriteRecord(Filled('n')) != 0)
                return 2;
            ::raise(SIGTERM);
            // Held off: the file is still there until the hold is let go.
            return folder.Entries().size() == 1 ? 3 : 4;
        });
        ASSERT_TRUE(WIFSIGNALED(status)) << status;
        EXPECT_EQ(WTERMSIG(status), SIGTERM);
        EXPECT_THAT(folder.Entries(), ElementsAre());
    }
    {
        SCOPED_TRACE("sent to the process while a worker holds it off");
        ScratchFolder folder;
        const int status = InChild([&] {
            RemoveMarkedFilesOnTermination();
            int ready[2];
            if (::pipe(ready) != 0) return 5;
            std::thread worker([&] {
                PosixDosDisk disk(folder.path());
                const RemovalSignalsBlocked blocked;
                const char ok =
                    disk.OpenForWriting("NAMEDISK.ZQW") == 0 && disk.WriteRecord(Filled('n')) == 0
                        ? 'y'
                        : 'n';
                [[maybe_unused]] const ssize_t told = ::write(ready[1], &ok, 1);
                ::pause();
            });
            char ok = 0;
            if (::read(ready[0], &ok, 1) != 1 || ok != 'y') return 2;
            ::kill(::getpid(), SIGTERM);
            worker.join();
            return 3;
        });
        ASSERT_TRUE(WIFSIGNALED(status)) << status;
        EXPECT_EQ(WTERMSIG(status), SIGTERM);
        EXPECT_THAT(folder.Entries(), ElementsAre());
    }
}

// While the handlers are held, threads mark and unmark without a lock: each mark keeps a slot
// of its own, so that a signal removes every file marked at that moment, and once the hold is
// let go with no file marked, the handlers go too.
TEST(RemovalMarks, ThreadsMarkingSideBySideEachKeepTheirOwnFile) {
    constexpr int kThreads = 12;
    constexpr int kEach = 5;
    constexpr int kRounds = 2000;
    auto handler = [](int signal) {
        struct sigaction now = {};
        ::sigaction(signal, nullptr, &now);
        return now.sa_handler;
    };
    {
        SCOPED_TRACE("a signal after many marks and unmarks");
        ScratchFolder folder;
        const int status = InChild([&] {
            HoldRemovalHandlers();
            int ready[2];
            if (::pipe(ready) != 0) return 5;
            std::vector<std::thread> threads;
            for (int t = 0; t < kThreads; ++t) {
                threads.emplace_back([&, t] {
                    char ok = 'y';
                    // Five at once on each of twelve threads: the 64 slots are nearly all
                    // taken, so that threads keep meeting at the same slot.
                    std::array<int, kEach> slots{};
                    for (int round = 0; round < kRounds; ++round) {
                        for (int& slot : slots) {
                            slot = MarkForRemovalOnSignal(folder.File("passing"));
                            if (slot < 0) ok = 'n';
                        }
                        for (const int slot : slots) UnmarkForRemoval(slot);
                    }
                    for (int i = 0; i < kEach; ++i) {
                        const std::string path =
                            folder.File("kept" + std::to_string(t) + "-" + std::to_string(i));
                        std::ofstream(path) << "marked";
                        if (MarkForRemovalOnSignal(path) < 0) ok = 'n';
                    }
                    [[maybe_unused]] const ssize_t told = ::write(ready[1], &ok, 1);
                    ::pause();
                });
            }
            for (int t = 0; t < kThreads; ++t) {
                char ok = 0;
                // The threads still run: the child ends at once rather than return past them.
                if (::read(ready[0], &ok, 1) != 1 || ok != 'y') ::_exit(2);
            }
            if (handler(SIGUSR1) == SIG_DFL) ::_exit(3);
            ::kill(::getpid(), SIGUSR1);
            for (std::thread& thread : threads) thread.join();
            return 4;
        });
        ASSERT_TRUE(WIFSIGNALED(status)) << status;
        EXPECT_EQ(WTERMSIG(status), SIGUSR1);
        EXPECT_THAT(folder.Entries(), ElementsAre());
    }
    {
        SCOPED_TRACE("the hold let go after the last unmark");
        ScratchFolder folder;
        const int status = InChild([&] {
            HoldRemovalHandlers();
            std::vector<std::thread> threads;
            for (int t = 0; t < kThreads; ++t) {
                threads.emplace_back([&] {
                    for (int round = 0; round < kRounds; ++round)
                        UnmarkForRemoval(MarkForRemovalOnSignal(folder.File("passing")));
                });
            }
            for (std::thread& thread : threads) thread.join();
            if (handler(SIGUSR1) == SIG_DFL) return 2;  // held: still in place
            ReleaseRemovalHandlers();
            return handler(SIGUSR1) == SIG_DFL ? 0 : 3;
        });
        ASSERT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
}

TEST(DosName, UpperCasesLettersOnly) {
    EXPECT_EQ(dos::DosName("namedisk.zqw"), "NAMEDISK.ZQW");
    EXPECT_EQ(dos::DosName("TempLib.Zqw"), "TEMPLIB.ZQW");
    EXPECT_EQ(dos::DosName("a1_\x81z"), "A1_\x81Z");
}

}  // namespace
}  // namespace platform
