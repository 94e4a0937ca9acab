// Work files held in memory and nowhere else: a batch's row runs its stages on them, one
// after the other, and keeps only what it reads back (the label record and the sorted names).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dos/dos_disk.hpp"

namespace dos {

// A disk of a few files in memory that behaves as a folder does for the stages: opening a file
// for writing deletes the old one, and the new one appears, whole, when it is closed. Nothing
// fails but the opening of a file that is not there.
class HeldDisk : public DosDisk {
  public:
    int OpenForReading(std::string_view name) override;
    int ReadRecord(Record& record, bool& got) override;
    int OpenForWriting(std::string_view name) override;
    int WriteRecord(const Record& record) override;
    int Close() override;
    bool IsOpen() const override { return reading_ != nullptr || writing_; }

    // The bytes of the file `name` (in any case), or null when there is none.
    const std::string* Find(std::string_view name) const;

  private:
    std::vector<std::pair<std::string, std::string>> files_;  // upper-case name, bytes
    const std::string* reading_ = nullptr;
    std::size_t read_at_ = 0;
    bool writing_ = false;
    std::string writing_name_;
    std::string written_;
};

}  // namespace dos
