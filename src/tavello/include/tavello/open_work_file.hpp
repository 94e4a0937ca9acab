// The operations on the one open work file. None reports failure by a result: a failing
// operation is caught by the error trap with the step number it was given, and what it would
// have produced is missing (a failed read leaves its target as it was).
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "dos/dos_disk.hpp"
#include "dos/items.hpp"
#include "dos/record.hpp"
#include "tavello/error_trap.hpp"

namespace tavello {

class OpenWorkFile {
  public:
    OpenWorkFile(dos::DosDisk& disk, ErrorTrap& trap) : disk_(disk), trap_(trap) {}

    void OpenForReading(std::string_view name, int step);
    void ReadTextItem(std::string& target, int step);
    // All the values are read before any is delivered: on a failure none is.
    void ReadNumberItems(std::span<float* const> targets, int step);
    bool EndOfData();

    void OpenForWriting(std::string_view name, int step);
    void WritePlainLine(std::string_view text, int step);
    // A line whose bytes, line end included, are given whole.
    void WriteLine(std::string_view line, int step);

    // A written file gets its end-of-file byte and zero filler; closing when nothing is open
    // does nothing.
    void Close(int step);

  private:
    void Write(std::string_view bytes, int step);
    void WriteRecord(const dos::Record& record, int step);

    dos::DosDisk& disk_;
    ErrorTrap& trap_;
    std::optional<dos::DataCursor> data_;  // while a file is open for reading
    bool writing_ = false;
    dos::RecordPacker packer_;
};

}  // namespace tavello
