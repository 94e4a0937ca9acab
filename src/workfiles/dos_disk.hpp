// The DOS-style file layer: files of the current folder, opened by their DOS name, read and
// written in records of 128 bytes, one file open at a time. Every operation gives 0 or the
// DOS error number of its failure; the work-file layer hands that to the error trap.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tavello {

inline constexpr std::size_t kRecordSize = 128;
using Record = std::array<std::uint8_t, kRecordSize>;

namespace dos_error {
inline constexpr int kFileNotFound = 53;
inline constexpr int kDiskFull = 61;
inline constexpr int kInputPastEnd = 62;
inline constexpr int kCannotCreate = 67;
inline constexpr int kWriteProtected = 70;
inline constexpr int kNotReady = 71;
inline constexpr int kDiskFault = 72;
inline constexpr int kPathError = 75;  // any other refusal: a folder in the way, a bad name
}  // namespace dos_error

class DosDisk {
  public:
    virtual ~DosDisk() = default;
    virtual int OpenForReading(std::string_view name) = 0;
    // The next record of the open file, completed with zero bytes; `got` is false once the
    // file has no more bytes.
    virtual int ReadRecord(Record& record, bool& got) = 0;
    // The new file replaces any file of that name when it is closed.
    virtual int OpenForWriting(std::string_view name) = 0;
    virtual int WriteRecord(const Record& record) = 0;
    virtual int Close() = 0;
    virtual bool IsOpen() const = 0;
};

// DOS names have no case: an existing file whose name matches in any case is that file; a
// created file takes the upper-case name.
std::string DosName(std::string_view name);

// The DOS error number for an operating-system error of a file operation.
int DosErrorFromErrno(int err, bool reading);

// Files of a folder of this machine. A written file goes to a temporary file beside it that
// is renamed over the old one when it is closed, so a run that is killed midway leaves the old
// file or the new one whole; a new file whose writing failed is dropped and the old one kept.
class PosixDosDisk : public DosDisk {
  public:
    explicit PosixDosDisk(std::string folder);
    ~PosixDosDisk() override;
    PosixDosDisk(const PosixDosDisk&) = delete;
    PosixDosDisk& operator=(const PosixDosDisk&) = delete;

    int OpenForReading(std::string_view name) override;
    int ReadRecord(Record& record, bool& got) override;
    int OpenForWriting(std::string_view name) override;
    int WriteRecord(const Record& record) override;
    int Close() override;
    bool IsOpen() const override { return fd_ >= 0; }

  private:
    // The folder entry that is this DOS name, in whatever case it was written; empty if none.
    std::string FindEntry(std::string_view dos_name) const;
    std::string Path(const std::string& entry) const;

    std::string folder_;
    int fd_ = -1;
    bool writing_ = false;
    bool write_failed_ = false;  // a broken new file never replaces the old one
    std::string target_;         // upper-case name of the file being written
    std::string temp_path_;      // where its bytes go until it is closed
};

}  // namespace tavello
