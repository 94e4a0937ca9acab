/*
 * Carries the work file operations to the disk, one file at a time. Reads go through a cursor that
 * fetches records on demand; writes go through a packer that hands on records as they fill. Each
 * failure lands in the shared trap, where a later one replaces an earlier one.
 */
#include "tavello/open_work_file.hpp"

#include <vector>

namespace tavello {

void OpenWorkFile::OpenForReading(std::string_view name, int step) {
    // A failure to close the previous file is trapped under this step, and a successful open does
    // not clear it.
    Close(step);
    if (const int error = disk_.OpenForReading(name); error != 0) {
        trap_.Trap(error, step);
        return;
    }
    data_.emplace([this](dos::Record& record, bool& got) { return disk_.ReadRecord(record, got); });
}

void OpenWorkFile::ReadTextItem(std::string& target, int step) {
    if (!data_) {
        trap_.Trap(dos::dos_error::kInputPastEnd, step);
        return;
    }
    dos::TextItem item = dos::ReadTextItem(*data_);
    if (item.error != 0) {
        trap_.Trap(item.error, step);
        return;
    }
    target = std::move(item.text);
}

void OpenWorkFile::ReadNumberItems(std::span<float* const> targets, int step) {
    if (!data_) {
        trap_.Trap(dos::dos_error::kInputPastEnd, step);
        return;
    }
    // If the third of four numbers fails, all four targets keep their old values, though the
    // cursor has already moved on.
    std::vector<float> values;
    for (std::size_t i = 0; i < targets.size(); ++i) {
        const dos::NumberItem item = dos::ReadNumberItem(*data_);
        if (item.error != 0) {
            trap_.Trap(item.error, step);
            return;
        }
        values.push_back(item.value);
    }
    for (std::size_t i = 0; i < targets.size(); ++i) *targets[i] = values[i];
}

// True also when nothing is open, so a loop that reads until the end stops after a failed open.
bool OpenWorkFile::EndOfData() { return !data_ || dos::EndOfData(*data_); }

void OpenWorkFile::OpenForWriting(std::string_view name, int step) {
    Close(step);
    if (const int error = disk_.OpenForWriting(name); error != 0) {
        trap_.Trap(error, step);
        return;
    }
    writing_ = true;
    packer_.Reset();
}

void OpenWorkFile::Write(std::string_view bytes, int step) {
    if (!writing_) {
        trap_.Trap(dos::dos_error::kPathError, step);
        return;
    }
    packer_.Add(bytes, [&](const dos::Record& record) { WriteRecord(record, step); });
}

void OpenWorkFile::WriteRecord(const dos::Record& record, int step) {
    if (const int error = disk_.WriteRecord(record); error != 0) trap_.Trap(error, step);
}

void OpenWorkFile::WritePlainLine(std::string_view text, int step) {
    Write(dos::PlainLine(text), step);
}

void OpenWorkFile::WriteLine(std::string_view line, int step) { Write(line, step); }

void OpenWorkFile::Close(int step) {
    if (writing_) {
        // Must come before the disk closes the file, because finishing can still write records.
        packer_.Finish([&](const dos::Record& record) { WriteRecord(record, step); });
        writing_ = false;
    }
    data_.reset();
    if (disk_.IsOpen()) {
        if (const int error = disk_.Close(); error != 0) trap_.Trap(error, step);
    }
}

}  // namespace tavello
