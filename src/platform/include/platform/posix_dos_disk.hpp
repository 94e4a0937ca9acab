// Files of a folder of this machine as a DosDisk.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dos/dos_disk.hpp"
#include "platform/output_file.hpp"
#include "platform/work_folder.hpp"

namespace platform {

// The file operation an operating-system error came from: the same error is another DOS
// error at another step (no room is "cannot create" when the file is made, "disk full" when
// a record is written; a refusal to read is not a write protection).
enum class FileOp { kOpenRead, kRead, kCreate, kWrite, kClose };

// The DOS error number for an operating-system error of a file operation.
int DosErrorFromErrno(int err, FileOp op);

// Files of a folder of this machine. Opening a file for writing first deletes every file of
// that name (in any case), so its space is free; the new bytes go to a temporary file beside
// it that is renamed into place when it is closed. So a file of that name is always whole,
// and after a failed write or close there is none. A file whose permission bits forbid
// writing it is not replaced (70). A new file is created 0666 less the umask; a replaced one
// keeps its mode and, where permitted, its owner and group. The disk is one stage's use of
// the folder (see WorkFolder): of its own, or one the caller holds and lends it.
class PosixDosDisk : public dos::DosDisk {
  public:
    explicit PosixDosDisk(std::string folder);
    explicit PosixDosDisk(WorkFolder& folder);
    ~PosixDosDisk() override;
    PosixDosDisk(const PosixDosDisk&) = delete;
    PosixDosDisk& operator=(const PosixDosDisk&) = delete;

    int OpenForReading(std::string_view name) override;
    int ReadRecord(dos::Record& record, bool& got) override;
    int OpenForWriting(std::string_view name) override;
    int WriteRecord(const dos::Record& record) override;
    int Close() override;
    bool IsOpen() const override { return fd_ >= 0 || kept_ != nullptr || output_.IsOpen(); }

    // Asked before each block of a file is read: a signal number other than 0 ends the read
    // by throwing TerminationRequested, so that a huge file cannot hold up a request to end.
    void EndOnTermination(std::function<int()> pending_signal) {
        pending_signal_ = std::move(pending_signal);
    }

    // For a writer with no step to tell apart between a file's records (the directory stage):
    // the records are held and go to the system in one write when the file is closed, and a
    // failure to write them is the close's.
    void HoldRecordsUntilClose() { hold_records_ = true; }

  private:
    int Refill();

    std::optional<WorkFolder> own_folder_;
    WorkFolder& folder_;
    std::function<int()> pending_signal_;
    int fd_ = -1;                  // the file being read
    platform::AtomicFile output_;  // the file being written, until it is closed
    bool write_failed_ = false;    // a broken new file never takes the name
    bool hold_records_ = false;
    std::string held_;     // the records of the file being written, when they are held
    std::string written_;  // and all of its bytes, when the folder keeps them
    // The file being read from the folder's kept bytes, and how far.
    const std::string* kept_ = nullptr;
    std::size_t kept_pos_ = 0;

    // Reading goes through a buffer of many records at a time.
    std::unique_ptr<std::uint8_t[]> buffer_;  // kReadBlock bytes, made at the first read
    std::size_t buffer_pos_ = 0;
    std::size_t buffer_end_ = 0;
    bool at_end_ = false;
};

}  // namespace platform
