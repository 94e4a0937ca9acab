/*
 * Reads the two work files behind a label, the disk's record and the list of names, and checks
 * that they agree. ReadLabelFiles has one file open at a time: it parses the record first, then
 * uses its file count as the limit for the names. ParseNameDisk and ParseNameList run the same
 * parsing over bytes in memory.
 */
#include "label/label_files.hpp"

#include <charconv>
#include <cmath>

#include "dos/cp437.hpp"
#include "dos/dos_error.hpp"
#include "dos/items.hpp"
#include "dos/work_files.hpp"
#include "platform/posix_dos_disk.hpp"

namespace tvl::label {

namespace {

// The source refers to the disk and reads whichever file is open at the time, so a cursor must be
// done before Close.
dos::DataCursor::RecordSource DiskSource(dos::DosDisk& disk) {
    return [&disk](dos::Record& record, bool& got) { return disk.ReadRecord(record, got); };
}

std::string ReadFailure(std::string_view file, int error) {
    if (error == dos::dos_error::kInputPastEnd) return std::string(file) + " ends early";
    return std::string(file) + " cannot be read (DOS error " + std::to_string(error) + ")";
}

Result<LabelRecord> ParseRecord(dos::DataCursor& data) {
    dos::LabelRecordParse read = dos::ReadLabelRecord(data);
    if (!read.record) {
        // A record cut short is most often no record at all: tavello did not get that far.
        return Failure{read.ends_early ? FailureKind::kTavello : FailureKind::kBadContent,
                       "NAMEDISK.ZQW: " + read.problem};
    }
    return std::move(*read.record);
}

// CR, LF and CR LF each end one line, so "A\r\nB" gives A and B, the last one through in_line.
// Empty lines count as names, and zero bytes are dropped.
NamesParse ParseNames(dos::DataCursor& data, std::size_t limit) {
    NamesParse parse;
    std::string line;
    bool in_line = false;   // a line has begun that no line end has closed
    std::size_t zeros = 0;  // zero bytes since the last other byte
    const auto end_line = [&] {
        // Tested only when a further line ends: with a limit of 2, two names leave `more` false,
        // and a third sets it and is not stored.
        if (parse.names.size() == limit) {
            parse.more = true;
            return false;
        }
        parse.names.push_back(std::move(line));
        // A moved-from string has no specified content, so it is cleared before reuse.
        line.clear();
        in_line = false;
        return true;
    };
    for (int c; (c = data.Peek()) >= 0;) {
        data.Skip();
        // Any other byte, line ends included, starts the count again, so scattered zeros do not
        // add up.
        zeros = c == 0 ? zeros + 1 : 0;
        if (zeros > kMaxNameFiller) {
            parse.filler = true;
            return parse;
        }
        if (c == '\r') {
            if (data.Peek() == '\n') data.Skip();
            if (!end_line()) return parse;
        } else if (c == '\n') {
            if (!end_line()) return parse;
        } else if (c != 0) {
            // Zero bytes do not come here, so zeros after the last line end add no empty name.
            in_line = true;
            // No name is longer than an item; the rest of a hostile line is dropped.
            if (line.size() < dos::kMaxItemLength) line += static_cast<char>(c);
        }
    }
    if (in_line) end_line();
    return parse;
}

}  // namespace

Result<LabelRecord> ParseNameDisk(const std::string& bytes) {
    dos::DataCursor data = dos::DataCursor::FromBytes(bytes);
    return ParseRecord(data);
}

NamesParse ParseNameList(const std::string& bytes, std::size_t limit) {
    dos::DataCursor data = dos::DataCursor::FromBytes(bytes);
    return ParseNames(data, limit);
}

Result<LabelInput> ReadLabelFiles(dos::DosDisk& disk, const std::string& folder_for_messages) {
    const std::string where = folder_for_messages.empty() ? "" : " in " + folder_for_messages;
    const auto open_failure = [&](std::string_view file, int error) {
        if (error == dos::dos_error::kFileNotFound)
            return Failure{FailureKind::kMissing,
                           std::string(file) + " not found" + where + ": run tavello first"};
        return Failure{FailureKind::kUnreadable, ReadFailure(file, error) + where};
    };

    if (const int error = disk.OpenForReading(dos::kLabelRecordFile); error != 0)
        return open_failure(dos::kLabelRecordFile, error);
    dos::DataCursor record_data(DiskSource(disk));
    Result<LabelRecord> record = ParseRecord(record_data);
    // Closed before the result is looked at, so a bad record does not leave the file open.
    disk.Close();
    if (!record) return record.failure();

    if (const int error = disk.OpenForReading(dos::kSortedNamesFile); error != 0)
        return open_failure(dos::kSortedNamesFile, error);
    dos::DataCursor names_data(DiskSource(disk));
    const std::size_t count = static_cast<std::size_t>(record->file_count);
    NamesParse names = ParseNames(names_data, count);
    disk.Close();
    // Told before the counts are compared, because a read cut off by an error would otherwise look
    // like files from different runs.
    if (names_data.error() != 0)
        return Failure{FailureKind::kUnreadable,
                       ReadFailure(dos::kSortedNamesFile, names_data.error()) + where};
    if (names.filler) {
        return Failure{FailureKind::kBadContent,
                       "TEMPFILE.ZQW holds more than " + std::to_string(kMaxNameFiller / 1024) +
                           " KiB of zero bytes after " + std::to_string(names.names.size()) +
                           (names.names.size() == 1 ? " name" : " names") +
                           ", which tavello never writes: it was not made by tavello"};
    }
    if (names.more || names.names.size() != count) {
        return Failure{FailureKind::kBadContent,
                       "TEMPFILE.ZQW holds " +
                           (names.more ? "more than " + std::to_string(count)
                                       : std::to_string(names.names.size())) +
                           " names but NAMEDISK.ZQW counts " + std::to_string(count) +
                           ": the two files are not from the same run of tavello"};
    }
    return LabelInput{std::move(*record), std::move(names.names)};
}

Result<LabelInput> ReadLabelFolder(const std::string& folder) {
    platform::PosixDosDisk disk(folder.empty() ? std::string(".") : folder);
    return ReadLabelFiles(disk, folder.empty() ? std::string(".") : folder);
}

}  // namespace tvl::label
