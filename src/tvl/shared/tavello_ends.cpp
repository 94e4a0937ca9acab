#include "shared/tavello_ends.hpp"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>
#include <system_error>
#include <vector>

#include "dos/record.hpp"
#include "dos/work_files.hpp"

namespace tvl {

namespace {

namespace fs = std::filesystem;

// Whether the file holds anything before its end-of-file byte other than zero filler.
enum class FileState { kAbsent, kEmpty, kHolding };

// The bytes up to the end-of-file byte: zero filler alone, or more.
template <class Bytes>
FileState StateOfBytes(Bytes begin, Bytes end) {
    for (; begin != end; ++begin) {
        const char c = *begin;
        if (c == static_cast<char>(dos::kEndOfFileByte)) break;
        if (c != '\0') return FileState::kHolding;
    }
    return FileState::kEmpty;
}

FileState StateOf(const std::string& path) {
    if (path.empty()) return FileState::kAbsent;
    std::ifstream in(path, std::ios::binary);
    if (!in) return FileState::kAbsent;
    return StateOfBytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

FileState StateOf(const std::string* bytes) {
    if (bytes == nullptr) return FileState::kAbsent;
    return StateOfBytes(bytes->begin(), bytes->end());
}

// How tavello's run ended, from the states of the files it left.
Status EndFromFiles(FileState record, FileState names, bool stats_there) {
    const auto ended = [](std::string reason) {
        return Failure{FailureKind::kTavello, std::move(reason)};
    };
    if (record == FileState::kHolding) return Done();
    if (record == FileState::kEmpty)
        return ended("tavello stopped with its fatal report as it began the label record");
    switch (names) {
        case FileState::kAbsent:
            return ended(
                "tavello ended before it sorted the names (its precondition screen or its "
                "fatal report)");
        case FileState::kEmpty:
            return ended("tavello stopped with its fatal report while reading the names");
        case FileState::kHolding: break;
    }
    // Past the sorted names only a missing TEMPSTAT.ZQW stops tavello before the record;
    // otherwise the run was broken off at one of the fit rule's prompts.
    if (!stats_there)
        return ended("tavello stopped with its fatal report: TEMPSTAT.ZQW is missing");
    return ended("tavello was ended with Ctrl+C at a prompt");
}

// The path of the folder's work file `name` in whatever case it is spelt; "" when none.
std::string Found(platform::WorkFolder& folder, std::string_view name) {
    const std::vector<platform::DosEntry> found = folder.Find(name);
    return found.empty() ? std::string() : (fs::path(folder.path()) / found.front().name).string();
}

}  // namespace

std::string FindWorkFile(const std::string& folder, const std::string& name) {
    platform::WorkFolder work(folder);
    return Found(work, name);
}

Status RemoveOldLabelFiles(const std::string& folder) {
    platform::WorkFolder work(folder);
    return RemoveOldLabelFiles(work);
}

// The work files an earlier diskette left that tavello writes: they must not be taken for
// this diskette's if tavello ends before writing its own.
Status RemoveOldLabelFiles(platform::WorkFolder& folder) {
    for (const std::string_view name : {dos::kSortedNamesFile, dos::kLabelRecordFile}) {
        for (const platform::DosEntry& entry : folder.Find(name)) {
            const fs::path path = fs::path(folder.path()) / entry.name;
            std::error_code error;
            if (entry.folder) {
                fs::remove(path, error);  // an empty one; a folder holding files is refused
            } else if (const int failed = folder.Remove(entry.name); failed != 0) {
                error = std::error_code(failed, std::generic_category());
            }
            if (error)
                return Failure{FailureKind::kCannotWrite,
                               "cannot remove " + path.string() + ": " + error.message()};
        }
    }
    return Done();
}

Status LabelRecordLeft(const std::string& folder) {
    platform::WorkFolder work(folder);
    return EndFromFiles(StateOf(Found(work, dos::kLabelRecordFile)),
                        StateOf(Found(work, dos::kSortedNamesFile)),
                        !Found(work, dos::kDiskStatsFile).empty());
}

Status LabelRecordLeft(const dos::HeldDisk& disk) {
    return EndFromFiles(StateOf(disk.Find(dos::kLabelRecordFile)),
                        StateOf(disk.Find(dos::kSortedNamesFile)),
                        disk.Find(dos::kDiskStatsFile) != nullptr);
}

}  // namespace tvl
