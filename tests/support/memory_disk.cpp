#include "support/memory_disk.hpp"

#include <algorithm>
#include <cstring>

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
}  // namespace

std::string MemoryDisk::Get(const std::string& name) const {
    auto it = files_.find(DosName(name));
    return it == files_.end() ? std::string() : it->second;
}

int MemoryDisk::Check(Op op, const std::string& name) {
    log_.push_back(std::string(OpName(op)) + " " + name);
    const int count = ++counts_[{static_cast<int>(op), name}];
    for (const Fault& fault : faults_) {
        if (fault.op == op && fault.name == name && (fault.nth == 0 || fault.nth == count))
            return fault.error;
    }
    return 0;
}

int MemoryDisk::OpenForReading(std::string_view name) {
    if (open_) Close();
    const std::string upper = DosName(name);
    if (int error = Check(Op::kOpenRead, upper)) return error;
    if (folders_.count(upper)) return dos_error::kPathError;
    auto it = files_.find(upper);
    if (it == files_.end()) return dos_error::kFileNotFound;
    open_ = true;
    writing_ = false;
    name_ = upper;
    data_ = it->second;
    offset_ = 0;
    return 0;
}

int MemoryDisk::ReadRecord(Record& record, bool& got) {
    record.fill(0);
    got = false;
    if (!open_ || writing_) return dos_error::kPathError;
    if (int error = Check(Op::kReadRecord, name_)) return error;
    const std::size_t n = std::min(kRecordSize, data_.size() - std::min(offset_, data_.size()));
    std::memcpy(record.data(), data_.data() + offset_, n);
    offset_ += n;
    got = n > 0;
    return 0;
}

int MemoryDisk::OpenForWriting(std::string_view name) {
    if (open_) Close();
    const std::string upper = DosName(name);
    if (int error = Check(Op::kOpenWrite, upper)) return error;
    if (folders_.count(upper)) return dos_error::kPathError;
    open_ = true;
    writing_ = true;
    name_ = upper;
    data_.clear();
    // DOS deletes the old file before it creates the new one; what was written so far is
    // what the file holds if the run ends without a close.
    files_[name_] = data_;
    return 0;
}

int MemoryDisk::WriteRecord(const Record& record) {
    if (!open_ || !writing_) return dos_error::kPathError;
    if (int error = Check(Op::kWriteRecord, name_)) return error;
    data_.append(reinterpret_cast<const char*>(record.data()), kRecordSize);
    files_[name_] = data_;
    return 0;
}

int MemoryDisk::Close() {
    if (!open_) return 0;
    open_ = false;
    const int error = Check(Op::kClose, name_);
    if (writing_) files_[name_] = data_;
    writing_ = false;
    return error;
}

}  // namespace tavello::testing
