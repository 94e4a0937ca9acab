/*
 * Keeps files as pairs of name and bytes in a vector. Writes gather in a separate buffer that
 * Close adds to the list, while reads follow a pointer into the list, so the list may change only
 * when no read is open.
 */
#include "dos/held_disk.hpp"

#include <algorithm>
#include <cstring>

namespace dos {

const std::string* HeldDisk::Find(std::string_view name) const {
    const std::string upper = DosName(name);
    for (const auto& [file, bytes] : files_)
        if (file == upper) return &bytes;
    return nullptr;
}

int HeldDisk::OpenForReading(std::string_view name) {
    // Closing comes before the lookup: it may add the file just written, and growing the vector
    // would invalidate a pointer already taken.
    if (IsOpen()) Close();
    reading_ = Find(name);
    read_at_ = 0;
    return reading_ != nullptr ? 0 : dos_error::kFileNotFound;
}

int HeldDisk::ReadRecord(Record& record, bool& got) {
    record.fill(0);
    got = false;
    if (reading_ == nullptr) return dos_error::kPathError;
    // A 200-byte file gives 128 bytes, then 72 and zeros, then n = 0.
    const std::size_t n = std::min(kRecordSize, reading_->size() - read_at_);
    std::memcpy(record.data(), reading_->data() + read_at_, n);
    read_at_ += n;
    got = n > 0;
    return 0;
}

int HeldDisk::OpenForWriting(std::string_view name) {
    if (IsOpen()) Close();
    writing_name_ = DosName(name);
    std::erase_if(files_, [&](const auto& file) { return file.first == writing_name_; });
    writing_ = true;
    written_.clear();
    return 0;
}

int HeldDisk::WriteRecord(const Record& record) {
    if (!writing_) return dos_error::kPathError;
    written_.append(reinterpret_cast<const char*>(record.data()), kRecordSize);
    return 0;
}

int HeldDisk::Close() {
    if (writing_) {
        // One file is open at a time: no file is being read while the list changes.
        files_.emplace_back(std::move(writing_name_), std::move(written_));
        written_.clear();
        writing_ = false;
    }
    reading_ = nullptr;
    return 0;
}

}  // namespace dos
