// A disk in memory for tests, on which any operation can be made to fail with any error. It
// writes as the real folder does: opening for writing deletes the old file, the new one
// appears whole when it is closed, and after a failed write or close there is none.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "dos/dos_disk.hpp"

namespace tavello::testing {

class MemoryDisk : public dos::DosDisk {
  public:
    enum class Op { kOpenRead, kReadRecord, kOpenWrite, kWriteRecord, kClose };
    struct Fault {
        Op op;
        std::string name;  // DOS name of the file, upper case
        int nth = 1;       // the nth such operation on that file fails; 0: every one
        int error = 0;
        // Instead of `error`: the operating system's error, made a DOS number as the real
        // folder makes it for that operation.
        int os_error = 0;
    };

    void Put(const std::string& name, std::string bytes) {
        files_[dos::DosName(name)] = std::move(bytes);
    }
    void PutFolder(const std::string& name) { folders_.insert(dos::DosName(name)); }
    void Remove(const std::string& name) { files_.erase(dos::DosName(name)); }
    // A file that may not be written: opening it for writing is refused (70) and keeps it.
    void SetReadOnly(const std::string& name) { read_only_.insert(dos::DosName(name)); }
    void AddFault(Fault fault) { faults_.push_back(std::move(fault)); }

    bool Has(const std::string& name) const { return files_.count(dos::DosName(name)) != 0; }
    // The bytes of a file; empty when it does not exist.
    std::string Get(const std::string& name) const;
    const std::map<std::string, std::string>& files() const { return files_; }
    // Every operation, in order, as "open-read TEMPLIB.ZQW" and so on.
    const std::vector<std::string>& log() const { return log_; }

    int OpenForReading(std::string_view name) override;
    int ReadRecord(dos::Record& record, bool& got) override;
    int OpenForWriting(std::string_view name) override;
    int WriteRecord(const dos::Record& record) override;
    int Close() override;
    bool IsOpen() const override { return open_; }

  private:
    int Check(Op op, const std::string& name);

    std::map<std::string, std::string> files_;
    std::set<std::string> folders_;
    std::set<std::string> read_only_;
    std::vector<Fault> faults_;
    std::map<std::pair<int, std::string>, int> counts_;
    std::vector<std::string> log_;
    bool open_ = false;
    bool writing_ = false;
    bool write_failed_ = false;
    std::string name_;
    std::string data_;
    std::size_t offset_ = 0;
};

}  // namespace tavello::testing
