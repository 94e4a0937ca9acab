/*
 * Removes the numbered sheets that a longer earlier run left beside the present output. Candidates
 * are first picked by name, file type and leading bytes, then checked against the files the
 * current run uses, and only then deleted.
 */
#include "label/old_sheets.hpp"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>

#include "label/sheet_mark.hpp"

namespace tvl::label {

namespace {

namespace fs = std::filesystem;

std::string ReadHead(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::string head(kSheetHeadBytes, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    // Cut to what was really read: a short file gives fewer bytes, and one that cannot be opened
    // gives an empty string.
    head.resize(in.gcount() > 0 ? static_cast<std::size_t>(in.gcount()) : 0);
    return head;
}

// N of "stem-N.ext", a number without leading zeros; 0 for any other name.
std::size_t SheetNumber(const std::string& name, const std::string& stem,
                        const std::string& extension) {
    // The stem arrives with its hyphen. The length test leaves at least one character for the
    // number, so front() below is valid, and it stops stem and extension from overlapping.
    if (!name.starts_with(stem) || !name.ends_with(extension) ||
        name.size() <= stem.size() + extension.size())
        return 0;
    const std::string_view number =
        std::string_view(name).substr(stem.size(), name.size() - stem.size() - extension.size());
    std::size_t sheet = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), sheet);
    // For the stem "label-" and ".pdf", "label-12.pdf" gives 12, while "label-012.pdf",
    // "label-2a.pdf" and a number too large for size_t give 0.
    if (error != std::errc() || end != number.data() + number.size() || number.front() == '0')
        return 0;
    return sheet;
}

}  // namespace

Status RemoveOldSheets(const std::string& path, std::size_t sheets, const RunFiles& run_files) {
    const fs::path base(path);
    const std::string stem = base.stem().string() + "-";
    const std::string extension = base.extension().string();
    const fs::path folder = base.has_parent_path() ? base.parent_path() : fs::path(".");
    std::error_code ec;
    std::vector<fs::path> drawn;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        // With 3 sheets now written, sheet 4 and later go on to the next tests. Names that are no
        // sheet count as 0 and so are always passed over.
        if (SheetNumber(it->path().filename().string(), stem, extension) <= sheets) continue;
        // tvl writes a sheet as a file of its own: a link, a device or a folder is none.
        std::error_code kind;
        if (!fs::is_regular_file(it->symlink_status(kind))) continue;
        if (DrawnByTvl(ReadHead(it->path()))) drawn.push_back(it->path());
    }
    if (drawn.empty()) return Done();
    // Asked for only when there is something to remove; without a callback no file is held back.
    const std::vector<platform::FileIdentity> kept =
        run_files ? run_files() : std::vector<platform::FileIdentity>{};
    for (const fs::path& sheet : drawn) {
        // Compared by identity rather than by path, so a file of this run is kept under whatever
        // name it is found.
        const platform::FileIdentity file = platform::IdentifyFile(sheet.string());
        if (std::ranges::any_of(kept, [&](const platform::FileIdentity& run_file) {
                return platform::SameFile(file, run_file);
            }))
            continue;
        // A sheet that has already gone is no failure: remove then returns false and leaves ec
        // clear.
        if (!fs::remove(sheet, ec) && ec)
            return Failure{
                FailureKind::kCannotWrite,
                "cannot remove " + sheet.string() + ", a sheet of an earlier run: " + ec.message()};
    }
    return Done();
}

}  // namespace tvl::label
