/*
 * Searches diskettes for entries whose name matches a pattern, and prints the matches or gathers
 * them for a JSON list. RunFind makes one Search and passes it with each source to LookIn, which
 * picks a reader; the readers turn what they open into diskette entries and hand those to
 * Search::Look. Two troubles travel apart: a reader returns false when its source was not read
 * whole, while a failed write is remembered in the Search, where the loops look before going on.
 */
#include "find/find_command.hpp"

#include <filesystem>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>

#include "batch/catalog.hpp"
#include "batch/collection_rows.hpp"
#include "batch/index_rows.hpp"
#include "directory/dir_stage.hpp"
#include "dos/name_pattern.hpp"
#include "image/collection.hpp"
#include "index/page.hpp"
#include "index/report_reader.hpp"
#include "platform/read_file.hpp"
#include "shared/messages.hpp"

namespace tvl::find {

namespace {

namespace fs = std::filesystem;

void Complain(const std::string& text) { WriteMessage("tvl find", text); }

// Looks at one diskette's entries, by the name shown and by the DOS name.
class Search {
  public:
    Search(const std::string& pattern, bool json)
        : pattern_(pattern, dos::PlainPattern::kAnyPart), json_(json) {}

    // A match is counted before it is written, so found() may include a line that never got out;
    // RunFind therefore asks failed_output() before it trusts the count.
    void Look(const std::string& image, const std::vector<index::TreeEntry>& entries) {
        // Once a line could not be written, the search is over: its reader has gone.
        if (failed_output_) return;
        for (const index::TreeEntry& entry : entries) {
            // One entry gives one match even when both names fit. An entry with an empty DOS name
            // is judged by its shown name alone.
            if (!pattern_.Matches(index::ShownName(entry)) &&
                (entry.name.empty() || !pattern_.Matches(entry.name)))
                continue;
            // The match holds copies, because in JSON mode it outlives the entries passed in.
            Match match{image, entry};
            ++found_;
            // Lines go out as they are found; the JSON list is written whole at the end.
            if (json_)
                matches_.push_back(std::move(match));
            else if (!WriteResult("tvl find", MatchLine(match))) {
                failed_output_ = true;
                return;
            }
        }
    }

    std::size_t found() const { return found_; }
    bool failed_output() const { return failed_output_; }
    const std::vector<Match>& matches() const { return matches_; }

  private:
    dos::NamePattern pattern_;
    bool json_;
    std::size_t found_ = 0;
    bool failed_output_ = false;
    std::vector<Match> matches_;
};

// One image read directly; `image` is how the matches name it.
bool LookInImage(const std::string& path, const std::string& image, Search& search) {
    Result<image::DirListing> read = directory::ReadDiskette({path, true, false, true});
    if (!read) {
        Complain(path + ": " + read.message());
        return false;
    }
    search.Look(image, batch::DisketteTree(*read, batch::WholeContents(*read)));
    return true;
}

// False when the catalogue itself or an image it names could not be read. A catalogue with an
// error is not searched at all, while a failing image leaves the rows after it to be searched.
bool LookInCatalogue(const std::string& path, Search& search) {
    const platform::FileRead file = platform::ReadRegularFile(path);
    if (file.kind != platform::ReadKind::kRead) {
        Complain(batch::CatalogFileFailure(path, file).message);
        return false;
    }
    const batch::Catalog catalog = batch::ReadCatalog(file.bytes);
    if (!catalog.error.empty()) {
        Complain(path + ": " + catalog.error);
        return false;
    }
    // A row's relative path counts from the catalogue's folder, not from the current one: the row
    // a.img in disks/list.csv opens disks/a.img, yet its matches are still named a.img as in the
    // catalogue.
    const fs::path base = fs::path(path).parent_path();
    bool whole = true;
    for (const batch::CatalogRow& row : catalog.rows) {
        if (search.failed_output()) break;
        // A row that names no image is passed over without counting as a failure.
        if (row.image.empty()) continue;
        const std::string image =
            base.empty() || row.image.starts_with('/') ? row.image : (base / row.image).string();
        // LookInImage has to stand left of &&: the other way round, the first failure would
        // short-circuit and leave the later images unsearched.
        whole = LookInImage(image, row.image, search) && whole;
    }
    return whole;
}

bool LookInCollection(const std::string& path, Search& search) {
    // A search writes no catalogue: every image is searched, whatever its path.
    const image::Collection collection = image::CollectImages({path}, ".", {.any_path = true});
    // Problems met while collecting make the result false, but the images that were collected are
    // still searched.
    bool whole = collection.problems.empty();
    for (const std::string& problem : collection.problems) Complain(problem);
    for (const image::CollectedImage& image : collection.images) {
        if (search.failed_output()) break;
        whole = LookInImage(image.path, image.path, search) && whole;
    }
    return whole;
}

bool LookInReport(const std::string& path, Search& search) {
    // Each diskette is searched as the reader hands it over, so matches found before a failure are
    // already out or stored. After a failed write, Look returns at once for the diskettes that
    // follow.
    const Status read = index::ReadReport(path, [&](const index::Diskette& diskette) {
        search.Look(diskette.image, diskette.entries);
    });
    if (!read) Complain(path + ": " + read.message());
    return static_cast<bool>(read);
}

bool LookIn(const std::string& source, Search& search) {
    if (source.ends_with(".json")) return LookInReport(source, search);
    if (source.ends_with(".csv")) return LookInCatalogue(source, search);
    if (batch::IsCollection(source)) return LookInCollection(source, search);
    return LookInImage(source, source, search);
}

}  // namespace

std::string MatchLine(const Match& match) {
    const index::TreeEntry& entry = match.entry;
    std::string line = ShownText(match.image) + ": " + ShownText(entry.path);
    // An empty date marks an entry known by name alone, so its size is left out too. A file of
    // 1024 bytes gives "a.img: GOLF.BAS 1024 1987-03-01".
    if (!entry.date.empty()) {
        line += entry.folder ? std::string(" <DIR>") : " " + std::to_string(entry.size);
        line += " " + ShownText(entry.date);
    }
    return line + "\n";
}

std::string MatchesJson(const std::vector<Match>& matches) {
    // Started as an array so that a search without matches gives [] and not null; the ordered type
    // keeps the keys as written here.
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const Match& match : matches) {
        const index::TreeEntry& entry = match.entry;
        list.push_back(
            {{"image", match.image},
             {"path", entry.path},
             {"name", entry.name},
             {"long_name", entry.long_name.empty() ? nlohmann::ordered_json(nullptr)
                                                   : nlohmann::ordered_json(entry.long_name)},
             {"folder", entry.folder},
             {"size", entry.size},
             {"date", entry.date},
             {"time", entry.time}});
    }
    // With the replace handler, bytes that are not UTF-8 become the replacement character; the
    // default handler would throw on them. Other characters beyond ASCII are written as they are.
    return list.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

int RunFind(const FindOptions& options) {
    Search search(options.pattern, options.json);
    bool whole = true;
    for (const std::string& source : options.sources) {
        if (search.failed_output()) break;
        whole = LookIn(source, search) && whole;
    }
    // The list is written even when a source failed or nothing matched, so the reader of the
    // output still gets whole JSON.
    if (options.json && !WriteResult("tvl find", MatchesJson(search.matches()))) return 2;
    if (search.failed_output()) return 2;
    // An unread source outranks matches found elsewhere: the status is 2 even when found() is
    // above zero.
    if (!whole) return 2;
    return search.found() > 0 ? 0 : 1;
}

void AddFindCommand(CLI::App& app, int& status) {
    // The options are shared with the callback because parsing fills them, and the callback reads
    // them, after this function has returned. The caller's status is held by reference and must
    // live as long.
    auto options = std::make_shared<FindOptions>();
    CLI::App* find = app.add_subcommand("find", "Find which diskette holds a file");
    find->footer(
        "PATTERN is a file or folder name with the DOS wildcards * and ? (GOLF.*, *.BAS), or any "
        "part of a name (golf), in any case. SOURCE is the JSON report of tvl batch (FILE.json), "
        "a catalogue (FILE.csv), a folder or an archive of images, or an image. One line a match: "
        "IMAGE: PATH SIZE DATE. The status is 0 when something matched, 1 when nothing did, 2 "
        "when a source could not be read.");
    find->add_option("PATTERN", options->pattern, "The name to look for")->required();
    find->add_option("SOURCE", options->sources, "Where to look")->required();
    find->add_flag("--json", options->json, "Give the matches as a JSON list");
    find->callback([options, &status] { status = RunFind(*options); });
}

}  // namespace tvl::find
