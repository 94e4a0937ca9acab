// Files of a folder of this machine as a DosDisk.
#pragma once

#include <string>
#include <string_view>

#include "dos/dos_disk.hpp"

namespace tavello {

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
