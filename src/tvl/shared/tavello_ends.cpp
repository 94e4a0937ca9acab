#include "shared/tavello_ends.hpp"

#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

#include "platform/dos_names.hpp"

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
        if (c == '\x1A') break;
        if (c != '\0') return FileState::kHolding;
    }
    return FileState::kEmpty;
}

// Every file of the folder whose name is `name` in some case.
std::vector<fs::path> AllCases(const std::string& folder, const std::string& name) {
    std::vector<fs::path> found;
    for (const std::string& entry : platform::DosNameEntries(folder, name))
        found.push_back(fs::path(folder) / entry);
    return found;
}

}  // namespace

std::string FindWorkFile(const std::string& folder, const std::string& name) {
    const std::vector<fs::path> found = AllCases(folder, name);
    return found.empty() ? std::string() : found.front().string();
}

// The work files an earlier diskette left that tavello writes: they must not be taken for
// this diskette's if tavello ends before writing its own.
Status RemoveOldLabelFiles(const std::string& folder) {
    for (const char* name : {"TEMPFILE.ZQW", "NAMEDISK.ZQW"}) {
        for (const fs::path& path : AllCases(folder, name)) {
            std::error_code error;
            fs::remove(path, error);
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
    const FileState record = StateOf(FindWorkFile(folder, "NAMEDISK.ZQW"));
    if (record == FileState::kHolding) return Done();
    if (record == FileState::kEmpty)
        return ended("tavello stopped with its fatal report as it began the label record");
    switch (StateOf(FindWorkFile(folder, "TEMPFILE.ZQW"))) {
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
    if (FindWorkFile(folder, "TEMPSTAT.ZQW").empty())
        return ended("tavello stopped with its fatal report: TEMPSTAT.ZQW is missing");
    return ended("tavello was ended with Ctrl+C at a prompt");
}

}  // namespace tvl
