/*
 * Copies chosen files and folders from a diskette's volume into a folder on the host. RunExtract
 * drives it in a fixed order: the volume is opened, SelectEntries picks indexes into the tree,
 * Plan gives each one a host path, InTheWay looks for conflicts, Write creates the files and
 * ReportDamage names the damaged ones. The Extraction object carries the host paths from Plan to
 * Write, so Plan must come first. Conflicts are looked for over the whole plan before the first
 * write, which is how a refusal leaves the folder untouched.
 */
#include "contents/extract_command.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <set>

#include "dos/cp437.hpp"
#include "dos/name_pattern.hpp"
#include "fat/volume_check.hpp"
#include "platform/file_tree.hpp"
#include "platform/output_file.hpp"
#include "shared/messages.hpp"
#include "shared/shown_text.hpp"

namespace tvl::contents {

namespace {

bool SameText(std::string_view a, std::string_view b) {
    return dos::FoldedName(a) == dos::FoldedName(b);
}

// Drops trailing slashes, so that SUB/ and SUB compare alike; a path of one character is left as
// it is, even when that is a slash.
std::string WithoutSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// The folder an entry is in, as the listing shows it, without its '/': "" for the root.
std::string ShownParent(const fat::VolumeTree& tree, const fat::TreeEntry& e) {
    return e.parent == fat::TreeEntry::kInRoot
               ? std::string()
               : WithoutSlash(ShownText(tree.entries[e.parent].path));
}

}  // namespace

Result<std::vector<std::size_t>> SelectEntries(const fat::VolumeTree& tree,
                                               const std::vector<std::string>& paths) {
    // Entries are marked in a vector parallel to the tree and collected at the end, so the result
    // keeps the tree's order and holds an entry once, even when several paths name it.
    const std::size_t count = tree.entries.size();
    std::vector<bool> chosen(count, paths.empty());
    for (const std::string& given : paths) {
        // An empty word (an unset variable in a script) would read as a name left blank.
        if (given.empty())
            return Failure{FailureKind::kUsage,
                           "an empty PATH names no file or folder: give each as tvl ls shows it"};
        const std::string path = WithoutSlash(given);
        const std::size_t slash = path.rfind('/');
        const std::string folder =
            slash == std::string::npos ? std::string() : path.substr(0, slash);
        const std::string last = slash == std::string::npos ? path : path.substr(slash + 1);
        const dos::NamePattern pattern(last, dos::PlainPattern::kWholeName);
        bool any = false;
        for (std::size_t i = 0; i < count; ++i) {
            const fat::TreeEntry& e = tree.entries[i];
            if (SameText(ShownParent(tree, e), folder) &&
                pattern.Matches(ShownText(e.shown_name))) {
                chosen[i] = true;
                any = true;
            }
        }
        // Tested for each path by itself: one that matches nothing fails the call even when the
        // others matched.
        if (!any)
            return Failure{FailureKind::kMissing,
                           "no file or folder " + given + " on the diskette"};
    }
    std::vector<std::size_t> selected;
    for (std::size_t i = 0; i < count; ++i) {
        // A folder's entries come after it: a chosen folder brings them along.
        const std::size_t parent = tree.entries[i].parent;
        // One pass reaches any depth, as a parent's mark is settled before its entries are met:
        // with folder 2 chosen, entry 3 inside it is marked, then entry 4 inside folder 3.
        if (parent != fat::TreeEntry::kInRoot && chosen[parent]) chosen[i] = true;
        if (chosen[i]) selected.push_back(i);
    }
    return selected;
}

std::string HostName(std::string_view name, bool& mended) {
    mended = false;
    // These names would mean the folder itself, the one above it or nothing at all, so each is
    // replaced whole; the two dots become two underscores.
    if (name.empty() || name == "." || name == "..") {
        mended = true;
        return name.empty() ? "_" : std::string(name.size(), '_');
    }
    std::string host(name);
    for (char& c : host) {
        // Where char is signed, a byte above 127 would be negative without this cast.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '/' || dos::IsControlCharacter(byte)) {
            c = '_';
            mended = true;
        }
    }
    return host;
}

namespace {

struct ExtractArguments {
    std::string source;
    std::vector<std::string> paths;
    std::string folder = ".";
};

// One entry to write, with its place under the folder.
struct Planned {
    // Index into the tree's entries.
    std::size_t entry;
    std::string host_path;  // relative to the folder, '/' between the parts
    std::string host_name;  // the last part
};

// Lowers the first letter of the system's text, as it follows a colon in the messages: "Permission
// denied" becomes "permission denied".
std::string SystemWords(int error) {
    std::string words = std::strerror(error);
    if (!words.empty())
        words[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(words[0])));
    return words;
}

// Holds references to the arguments and the contents, so both must outlive it.
class Extraction {
  public:
    Extraction(const ExtractArguments& args, const VolumeContents& contents)
        : args_(args), contents_(contents), tree_(contents.tree) {}

    void Complain(const std::string& text) const {
        WriteMessage("tvl extract", args_.source + ": " + text);
    }

    // Where each selected entry and the folders above it go; a name mended is said.
    std::vector<Planned> Plan(const std::vector<std::size_t>& selected) {
        host_paths_.assign(tree_.entries.size(), std::string());
        std::vector<bool> planned(tree_.entries.size(), false);
        std::vector<Planned> plan;
        for (const std::size_t i : selected) {
            // The folders above a chosen entry are made too, though not chosen themselves.
            std::vector<std::size_t> chain;
            // Stops at the first ancestor already planned, since whatever lies above that one was
            // planned with it. With A/B/C.TXT chosen alone the chain is C.TXT, B, A, and reversing
            // it puts each folder ahead of its contents.
            for (std::size_t at = i; at != fat::TreeEntry::kInRoot && !planned[at];
                 at = tree_.entries[at].parent)
                chain.push_back(at);
            // Outermost first.
            std::reverse(chain.begin(), chain.end());
            for (const std::size_t at : chain) {
                const fat::TreeEntry& e = tree_.entries[at];
                bool mended = false;
                const std::string name = HostName(e.shown_name, mended);
                // The parent's host path is already set here, because the chain runs outermost
                // first; a mended folder name is thereby carried into the paths below it.
                host_paths_[at] =
                    (e.parent == fat::TreeEntry::kInRoot ? std::string()
                                                         : host_paths_[e.parent] + "/") +
                    name;
                if (mended)
                    Complain(e.path + " is written as " + host_paths_[at] + (e.folder ? "/" : "") +
                             ", its name not being one a Unix file may have");
                planned[at] = true;
                plan.push_back({at, host_paths_[at], name});
            }
        }
        return plan;
    }

    // Why nothing may be written: a file already there, a link or a file where a folder goes,
    // two entries written as one name.
    std::optional<std::string> InTheWay(const std::vector<Planned>& plan) const {
        // Keyed by host path, to catch entries that HostName makes alike: the names A/B and A_B in
        // one folder both become A_B. A folder already on the host is no conflict, but a second
        // entry with the same host path is refused, even when both are folders.
        std::map<std::string, std::size_t> taken;
        std::vector<std::string> existing;
        for (const Planned& p : plan) {
            const fat::TreeEntry& e = tree_.entries[p.entry];
            const auto [at, fresh] = taken.emplace(p.host_path, p.entry);
            if (!fresh)
                return tree_.entries[at->second].path + " and " + e.path +
                       " would both be written as " + p.host_path + "; nothing was written";
            const platform::PathKind kind = platform::LookAt(args_.folder + "/" + p.host_path);
            if (e.folder) {
                if (kind == platform::PathKind::kLink)
                    return args_.folder + "/" + p.host_path +
                           " is a symbolic link where the folder " + e.path +
                           " goes; nothing was written";
                if (kind != platform::PathKind::kNothing && kind != platform::PathKind::kFolder)
                    return args_.folder + "/" + p.host_path + " is a file where the folder " +
                           e.path + " goes; nothing was written";
            } else if (kind != platform::PathKind::kNothing) {
                // Existing files are collected rather than refused at once, so that the message
                // can count them: with three, it names the first and speaks of 2 other files.
                existing.push_back(args_.folder + "/" + p.host_path);
            }
        }
        if (existing.empty()) return std::nullopt;
        std::string text = existing[0] + " exists";
        if (existing.size() > 1)
            text += ", as " + std::string(existing.size() == 2 ? "does " : "do ") +
                    Counted(existing.size() - 1, "other file") + " to be written";
        return text + "; nothing was written (tvl extract replaces no file)";
    }

    // The file's bytes as its chain holds them, at most its size; `whole` false when the chain
    // or the image ends before the size.
    std::string FileBytes(const fat::TreeEntry& e) const {
        std::string bytes;
        if (e.size == 0 || e.first_cluster == 0) return bytes;
        const fat::FatLayout& l = contents_.volume.layout;
        const fat::Chain chain = fat::FollowChain(contents_.fat, e.first_cluster);
        fat::ImageReader& image = *contents_.listing.whole->image;
        const std::uint64_t wanted = e.size;
        // Reserves no more than the chain can supply, so an entry whose size goes far beyond its
        // chain does not claim that much memory.
        bytes.reserve(static_cast<std::size_t>(
            std::min<std::uint64_t>(wanted, chain.clusters.size() * l.unit_bytes)));
        // Units that follow each other on the volume are read in one go.
        for (std::size_t run = 0; run < chain.clusters.size() && bytes.size() < wanted;) {
            // Finds the end of a run of neighbouring clusters. With 1024-byte units, a size of
            // 3500 and the chain 5, 6, 7, 12, the first run reads 3072 bytes from cluster 5 and
            // the second the remaining 428 from cluster 12.
            std::size_t end = run + 1;
            while (end < chain.clusters.size() &&
                   chain.clusters[end] == chain.clusters[end - 1] + 1)
                ++end;
            const std::uint64_t run_bytes =
                std::min<std::uint64_t>((end - run) * l.unit_bytes, wanted - bytes.size());
            const std::size_t at = bytes.size();
            bytes.resize(at + static_cast<std::size_t>(run_bytes));
            const Result<std::size_t> got =
                image.ReadAt(fat::UnitOffset(l, chain.clusters[run]),
                             {reinterpret_cast<std::uint8_t*>(bytes.data()) + at,
                              static_cast<std::size_t>(run_bytes)});
            // A failed read counts as no bytes and a short one keeps what it got. Either ends the
            // loop, so the result is the part before the gap and later clusters do not slide
            // forward into it.
            const std::size_t n = got ? *got : 0;
            bytes.resize(at + n);
            if (n != run_bytes) break;
            run = end;
        }
        return bytes;
    }

    // Writes the plan, folders made as they come; false, said, at the first failure.
    bool Write(const std::vector<Planned>& plan, std::size_t& files, std::size_t& folders) {
        platform::FolderHandle root;
        if (const int error = root.Open(args_.folder); error != 0) {
            Complain("cannot open the folder " + args_.folder + ": " + SystemWords(error));
            return false;
        }
        // The folders open above the entry being written, outermost first.
        struct OpenFolder {
            std::size_t entry;
            platform::FolderHandle handle;
            bool made;
        };
        // Used as a stack that mirrors the path to the current entry. It relies on the plan's
        // depth-first order: a folder is popped once an entry outside it comes up, and an entry in
        // the root pops them all.
        std::vector<OpenFolder> open;
        // A folder made takes its DOS time once its entries are written, as they change it;
        // one that was there keeps its own.
        const auto close_folder = [&] {
            if (const auto when = ModificationTime(tree_.entries[open.back().entry]);
                when && open.back().made)
                open.back().handle.SetModified(*when);
            open.pop_back();
        };
        for (const Planned& p : plan) {
            const fat::TreeEntry& e = tree_.entries[p.entry];
            while (!open.empty() && open.back().entry != e.parent) close_folder();
            // May refer into `open`, so it must not be used after the push_back below, which can
            // move the vector's elements.
            const platform::FolderHandle& parent = open.empty() ? root : open.back().handle;
            const std::string parent_path =
                args_.folder + (open.empty() ? "" : "/" + host_paths_[open.back().entry]);
            if (e.folder) {
                platform::FolderHandle folder;
                bool made = false;
                if (const int error = folder.MakeIn(parent, p.host_name, made); error != 0) {
                    Complain("cannot make the folder " + args_.folder + "/" + p.host_path + ": " +
                             SystemWords(error));
                    return false;
                }
                open.push_back({p.entry, std::move(folder), made});
                ++folders;
                continue;
            }
            platform::AtomicFile file;
            int error = file.OpenIn(parent.fd(), parent_path, p.host_name);
            // From here each step runs if those before it succeeded, and `error` keeps the first
            // failure. The time is set after the bytes, as writing would change it, and the commit
            // comes last, when the file is complete.
            if (error == 0) error = file.Write(FileBytes(e));
            if (const std::optional<std::int64_t> when = ModificationTime(e); error == 0 && when)
                error = file.SetModified(*when);
            if (error == 0) error = file.CommitNew();
            if (error != 0) {
                file.Abandon();
                Complain("cannot write " + args_.folder + "/" + p.host_path + ": " +
                         SystemWords(error));
                return false;
            }
            ++files;
        }
        while (!open.empty()) close_folder();
        return true;
    }

    // The DOS date and time in local time, as DOS took them; none for a date no calendar has.
    static std::optional<std::int64_t> ModificationTime(const fat::TreeEntry& e) {
        // A DOS date packs the years since 1980, the month and the day in 7, 4 and 5 bits; a time
        // packs the hour, the minute and half the seconds in 5, 6 and 5. So 0x16B1 is 17 May 1991
        // and 0x6DAF is 13:45:30.
        const int month = (e.date >> 5) & 15;
        const int day = e.date & 31;
        const int hour = e.time >> 11;
        const int minute = (e.time >> 5) & 63;
        const int second = (e.time & 31) * 2;
        // A date of 0 has month 0 and ends here, and a seconds field of 30 or 31 is refused
        // because it would give 60 or 62.
        if (month < 1 || month > 12 || day < 1 || hour > 23 || minute > 59 || second > 59)
            return std::nullopt;
        return platform::LocalSeconds(1980 + (e.date >> 9), month, day, hour, minute, second);
    }

    // Each written file that the volume's check finds damaged, said; the count of them.
    std::size_t ReportDamage(const std::vector<Planned>& plan) const {
        // The whole tree goes to the check, not the plan alone, as a finding may name several
        // paths; the filter below then keeps the findings that touch a written file.
        std::vector<fat::CheckedEntry> entries;
        entries.reserve(tree_.entries.size());
        for (const fat::TreeEntry& e : tree_.entries)
            entries.push_back({e.path, e.first_cluster, e.size, e.folder});
        const Result<std::vector<fat::Finding>> findings =
            fat::CheckVolume(*contents_.listing.whole->image, contents_.volume, contents_.fat,
                             entries, contents_.listing.whole->marks);
        if (!findings) return 0;
        std::set<std::string> written;
        for (const Planned& p : plan)
            if (!tree_.entries[p.entry].folder) written.insert(tree_.entries[p.entry].path);
        // A set, so that a file named by several findings counts once. For a finding on A.TXT and
        // B.TXT with A.TXT alone written, the message is printed and the count rises by one.
        std::set<std::string> damaged;
        for (const fat::Finding& f : *findings) {
            const bool ours =
                std::any_of(f.paths.begin(), f.paths.end(),
                            [&](const std::string& path) { return written.count(path) != 0; });
            if (!ours) continue;
            Complain(f.message + "; written as the image holds it");
            for (const std::string& path : f.paths)
                if (written.count(path) != 0) damaged.insert(path);
        }
        return damaged.size();
    }

  private:
    const ExtractArguments& args_;
    const VolumeContents& contents_;
    const fat::VolumeTree& tree_;
    std::vector<std::string> host_paths_;  // by entry: where it goes under the folder
};

int RunExtract(const ExtractArguments& args) {
    const auto complain = [&](const std::string& text) {
        WriteMessage("tvl extract", args.source + ": " + text);
    };
    if (platform::LookAt(args.folder) == platform::PathKind::kNothing) {
        WriteMessage("tvl extract", args.folder + ": no such folder");
        return 1;
    }
    const Result<VolumeContents> contents = OpenVolume(args.source);
    if (!contents) {
        complain(contents.message());
        return 1;
    }
    const Result<std::vector<std::size_t>> selected = SelectEntries(contents->tree, args.paths);
    if (!selected) {
        complain(selected.message());
        return 1;
    }
    Extraction extraction(args, *contents);
    const std::vector<Planned> plan = extraction.Plan(*selected);
    if (const std::optional<std::string> refused = extraction.InTheWay(plan)) {
        complain(*refused);
        return 1;
    }
    std::size_t files = 0;
    std::size_t folders = 0;
    const bool written = extraction.Write(plan, files, folders);
    // Cuts are told even when writing failed, as they concern the source; the damage check is made
    // after a complete copy alone.
    for (const fat::TreeCut& cut : contents->tree.cuts) complain(fat::DescribeCut(cut));
    const std::size_t damaged = written ? extraction.ReportDamage(plan) : 0;
    if (!written) return 1;
    std::string summary = ShownText(args.source) + ": " + Counted(files, "file") + " and " +
                          Counted(folders, "folder") + " written into " + ShownText(args.folder);
    if (damaged > 0) summary += ", " + std::to_string(damaged) + " of them damaged";
    if (!WriteResult("tvl extract", summary + "\n")) return 1;
    // The files are in place by now, but damage or a cut tree still gives 1, for a script to
    // notice.
    return damaged == 0 && contents->tree.cuts.empty() ? 0 : 1;
}

}  // namespace

void AddExtractCommand(CLI::App& app, int& status) {
    auto args = std::make_shared<ExtractArguments>();
    CLI::App* extract = app.add_subcommand(
        "extract",
        "Copy a diskette's files into a folder, keeping the tree and the files' DOS times");
    extract->footer(
        "SOURCE is what tvl ls reads. PATH names a file or folder as tvl ls shows it, in any case; "
        "its last part may hold the DOS wildcards * and ?. Without PATH every file is copied. "
        "Nothing in FOLDER is replaced: when any file to be written is there, nothing is written. "
        "A damaged file is written as the image holds it, named, and the status is then 1.");
    extract->add_option("SOURCE", args->source, "Diskette image or block device")->required();
    extract->add_option("PATH", args->paths, "Files and folders to copy (all when none)");
    extract->add_option("-C", args->folder, "Write into FOLDER, not the current one")
        ->type_name("FOLDER");
    // The copied pointer keeps the arguments alive until parsing runs this, after the function has
    // returned; `status` is a reference and must live that long too.
    extract->callback([args, &status] { status = RunExtract(*args); });
}

}  // namespace tvl::contents
