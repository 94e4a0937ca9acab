/*
 * Keeps files as byte strings in a map and serves them record by record, with one file open at a
 * time. An opening takes the bytes into `data_` or clears it; reads move `offset_` along it,
 * writes append to it, and Close puts written bytes into the map. Check stands in front of each
 * operation that gets as far as the disk: it logs and counts the call and may answer with a
 * scripted fault. Names go through dos::DosName first, so spellings that it makes equal are one
 * file.
 */
#include "support/memory_disk.hpp"

#include <algorithm>
#include <cstring>

#include "platform/posix_dos_disk.hpp"

namespace tavello::testing {

namespace {
const char* OpName(MemoryDisk::Op op) {
    switch (op) {
        case MemoryDisk::Op::kOpenRead: return "open-read";
        case MemoryDisk::Op::kReadRecord: return "read";
        case MemoryDisk::Op::kOpenWrite: return "open-write";
        case MemoryDisk::Op::kWriteRecord: return "write";
        case MemoryDisk::Op::kClose: return "close";
    }
    return "?";
}

platform::FileOp FileOpOf(MemoryDisk::Op op) {
    switch (op) {
        case MemoryDisk::Op::kOpenRead: return platform::FileOp::kOpenRead;
        case MemoryDisk::Op::kReadRecord: return platform::FileOp::kRead;
        case MemoryDisk::Op::kOpenWrite: return platform::FileOp::kCreate;
        case MemoryDisk::Op::kWriteRecord: return platform::FileOp::kWrite;
        case MemoryDisk::Op::kClose: return platform::FileOp::kClose;
    }
    return platform::FileOp::kRead;
}
}  // namespace

std::string MemoryDisk::Get(const std::string& name) const {
    auto it = files_.find(dos::DosName(name));
    return it == files_.end() ? std::string() : it->second;
}

// Counts run per operation and file, across openings: a fault on kReadRecord with nth = 3 hits the
// third record read from that file since the disk was made. The call is logged before the faults
// are searched, so failed ones show in the log too. The first matching fault in the order of
// adding wins.
int MemoryDisk::Check(Op op, const std::string& name) {
    log_.push_back(std::string(OpName(op)) + " " + name);
    const int count = ++counts_[{static_cast<int>(op), name}];
    for (const Fault& fault : faults_) {
        if (fault.op == op && fault.name == name && (fault.nth == 0 || fault.nth == count)) {
            return fault.os_error != 0 ? platform::DosErrorFromErrno(fault.os_error, FileOpOf(op))
                                       : fault.error;
        }
    }
    return 0;
}

int MemoryDisk::OpenForReading(std::string_view name) {
    // The implied Close is logged and can store a file that was being written; its error is
    // dropped.
    if (open_) Close();
    const std::string upper = dos::DosName(name);
    if (int error = Check(Op::kOpenRead, upper)) return error;
    if (folders_.count(upper)) return dos::dos_error::kPathError;
    auto it = files_.find(upper);
    if (it == files_.end()) return dos::dos_error::kFileNotFound;
    open_ = true;
    writing_ = false;
    name_ = upper;
    // A copy, so a Put or Remove during the reading does not change what is read.
    data_ = it->second;
    offset_ = 0;
    return 0;
}

int MemoryDisk::ReadRecord(dos::Record& record, bool& got) {
    // Zeroed first, so a short last piece is followed by zero bytes. With 128-byte records, a
    // 130-byte file gives 128 bytes, then 2 bytes and 126 zeros, then `got` false with error 0,
    // which is the end of the file.
    record.fill(0);
    got = false;
    if (!open_ || writing_) return dos::dos_error::kPathError;
    if (int error = Check(Op::kReadRecord, name_)) return error;
    const std::size_t n =
        std::min(dos::kRecordSize, data_.size() - std::min(offset_, data_.size()));
    std::memcpy(record.data(), data_.data() + offset_, n);
    offset_ += n;
    got = n > 0;
    return 0;
}

int MemoryDisk::OpenForWriting(std::string_view name) {
    if (open_) Close();
    const std::string upper = dos::DosName(name);
    if (int error = Check(Op::kOpenWrite, upper)) {
        // A disk that refuses the opening keeps the old file; one that fails to create the
        // new file has deleted the old one first.
        if (error != dos::dos_error::kWriteProtected && error != dos::dos_error::kNotReady &&
            error != dos::dos_error::kPathError)
            files_.erase(upper);
        return error;
    }
    if (folders_.count(upper)) return dos::dos_error::kPathError;
    // Has to come before the erase below, since a refused opening keeps the old file.
    if (read_only_.count(upper) && files_.count(upper)) return dos::dos_error::kWriteProtected;
    // The old file is deleted first; the new one has the name only once it is closed whole.
    files_.erase(upper);
    open_ = true;
    writing_ = true;
    write_failed_ = false;
    name_ = upper;
    data_.clear();
    return 0;
}

int MemoryDisk::WriteRecord(const dos::Record& record) {
    if (!open_ || !writing_) return dos::dos_error::kPathError;
    if (int error = Check(Op::kWriteRecord, name_)) {
        // The file stays open after a failed write. The flag makes Close drop everything written,
        // even if later writes and the close itself succeed.
        write_failed_ = true;
        return error;
    }
    data_.append(reinterpret_cast<const char*>(record.data()), dos::kRecordSize);
    return 0;
}

int MemoryDisk::Close() {
    if (!open_) return 0;
    // Cleared before the fault check, so a failing close still leaves the disk ready for the next
    // opening.
    open_ = false;
    const int error = Check(Op::kClose, name_);
    if (writing_ && error == 0 && !write_failed_) files_[name_] = data_;
    writing_ = false;
    return error;
}

}  // namespace tavello::testing
