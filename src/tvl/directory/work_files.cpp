/*
 * Builds the text of three work files and writes them to a DOS disk in a fixed order.
 * WriteWorkFiles prepares all three texts before it opens the first file, then hands each to
 * WriteFile, which packs it into records and gives back a DOS error number, 0 when all went well.
 * The first failure ends the set and is returned with the name of its file.
 */
#include "directory/work_files.hpp"

#include "dos/dos_error.hpp"
#include "dos/items.hpp"
#include "dos/record.hpp"
#include "dos/work_files.hpp"

namespace tvl::directory {

namespace {

bool Unholdable(char c) {
    return c == '\r' || c == '\n' || c == '\0' || c == static_cast<char>(dos::kEndOfFileByte);
}

// Keeps the first error: if the third of five records fails, the last two are skipped, yet the
// file is still closed. The error from closing counts only when no write failed.
int WriteFile(dos::DosDisk& disk, std::string_view name, std::string_view text) {
    if (int error = disk.OpenForWriting(name)) return error;
    int error = 0;
    dos::RecordPacker packer;
    const auto write = [&](const dos::Record& record) {
        if (error == 0) error = disk.WriteRecord(record);
    };
    packer.Add(text, write);
    // Finish may still hand over a record, so it has to run after the last Add and before Close.
    packer.Finish(write);
    const int close_error = disk.Close();
    return error != 0 ? error : close_error;
}

}  // namespace

// `changed` tells whether a character was replaced, not whether quotes were added. The name a"b,c
// needs quotes for its comma, so it becomes a_b,c inside them and counts as changed; a"b has no
// such need and stays as it is.
std::string NameLine(std::string_view name, bool& changed) {
    std::string text(name);
    changed = false;
    for (char& c : text) {
        if (Unholdable(c)) {
            c = '_';
            changed = true;
        }
    }
    // The empty test must stand before front() and back(), which are undefined on an empty string.
    const bool needs_quotes = text.find(',') != std::string::npos || text.empty() ||
                              text.front() == ' ' || text.front() == '\t' || text.front() == '"' ||
                              text.back() == ' ';
    if (!needs_quotes) return dos::PlainLine(text);
    // Inside quotes only a double quote ends the item early.
    for (char& c : text) {
        if (c == '"') {
            c = '_';
            changed = true;
        }
    }
    const dos::LineField field = text;
    return dos::FieldLine(std::span(&field, 1));
}

std::string DriveText(std::string_view drive) { return dos::PlainLine(drive); }

// Names keep their given order and the closing item comes last, so an empty list still gives that
// one line.
std::string NameListText(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) {
        bool changed = false;
        text += NameLine(name, changed);
    }
    text += dos::PlainLine(kClosingItem);
    return text;
}

std::string StatsText(const image::DiskStats& stats) {
    // A float holds every whole number up to 16,777,216 exactly; larger counts may be rounded.
    const auto number = [](std::uint64_t v) { return dos::NumberText(static_cast<float>(v)); };
    return dos::PlainLine(number(stats.sectors_per_unit) + "," + number(stats.bytes_per_sector) +
                          "," + number(stats.free_units) + "," + number(stats.total_units));
}

WriteOutcome WriteWorkFiles(dos::DosDisk& disk, std::string_view drive,
                            const std::vector<std::string>& names, const image::DiskStats& stats) {
    // TEMPLIB.ZQW last: it is the file tavello looks for first, so a set cut short by a
    // failure is never taken for a whole one (the caller removes the old TEMPLIB.ZQW).
    const struct {
        std::string_view name;
        std::string text;
    } files[] = {
        {dos::kDriveFile, DriveText(drive)},
        {dos::kDiskStatsFile, StatsText(stats)},
        {dos::kNameListFile, NameListText(names)},
    };
    for (const auto& file : files) {
        if (int error = WriteFile(disk, file.name, file.text))
            return {error, std::string(file.name)};
    }
    return {};
}

std::string DosErrorWords(int dos_error) {
    namespace e = dos::dos_error;
    switch (dos_error) {
        case e::kDiskFull: return "the disk is full";
        case e::kCannotCreate: return "the file cannot be created";
        case e::kWriteProtected: return "write-protected or not permitted";
        case e::kNotReady: return "the drive is not ready";
        case e::kDiskFault: return "disk fault";
        case e::kPathError: return "the folder is missing or something else stands in the way";
        default: return "error " + std::to_string(dos_error);
    }
}

}  // namespace tvl::directory
