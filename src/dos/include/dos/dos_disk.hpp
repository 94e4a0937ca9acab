// The DOS-style file layer: files of a folder, opened by their DOS name, read and written in
// records of 128 bytes, one file open at a time. Every operation gives 0 or the DOS error
// number of its failure; the program hands that to its error trap. The files of a real folder
// are the platform's PosixDosDisk; tests use a disk in memory.
#pragma once

#include <string>
#include <string_view>

#include "dos/dos_error.hpp"
#include "dos/record.hpp"

namespace dos {

class DosDisk {
  public:
    virtual ~DosDisk() = default;
    virtual int OpenForReading(std::string_view name) = 0;
    // The next record of the open file, completed with zero bytes; `got` is false once the
    // file has no more bytes.
    virtual int ReadRecord(Record& record, bool& got) = 0;
    // Deletes any file of that name first, so its space is free for the new one; the new
    // file appears under the name, whole, only when it is closed. After a failed write or
    // close no file of that name is left.
    virtual int OpenForWriting(std::string_view name) = 0;
    virtual int WriteRecord(const Record& record) = 0;
    virtual int Close() = 0;
    virtual bool IsOpen() const = 0;
};

// DOS names have no case: an existing file whose name matches in any case is that file; a
// created file takes the upper-case name.
std::string DosName(std::string_view name);

}  // namespace dos
