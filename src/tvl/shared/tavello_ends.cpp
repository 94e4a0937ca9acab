#include "shared/tavello_ends.hpp"

#include <filesystem>
#include <fstream>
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

FileState StateOf(const std::string& path) {
    if (path.empty()) return FileState::kAbsent;
    std::ifstream in(path, std::ios::binary);
    if (!in) return FileState::kAbsent;
    char c = 0;
    while (in.get(c)) {
        if (c == static_cast<char>(dos::kEndOfFileByte)) break;
        if (c != '\0') return FileState::kHolding;
    }
    return FileState::kEmpty;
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
    const auto ended = [](std::string reason) {
        return Failure{FailureKind::kTavello, std::move(reason)};
    };
    platform::WorkFolder work(folder);
    const FileState record = StateOf(Found(work, dos::kLabelRecordFile));
    if (record == FileState::kHolding) return Done();
    if (record == FileState::kEmpty)
        return ended("tavello stopped with its fatal report as it began the label record");
    switch (StateOf(Found(work, dos::kSortedNamesFile))) {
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
    if (Found(work, dos::kDiskStatsFile).empty())
        return ended("tavello stopped with its fatal report: TEMPSTAT.ZQW is missing");
    return ended("tavello was ended with Ctrl+C at a prompt");
}

}  // namespace tvl
