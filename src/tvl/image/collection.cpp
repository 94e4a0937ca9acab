/*
 * Gathers diskette images from files, folders, archives and named archive members into one
 * Collection, giving them the paths and names a catalogue uses. CollectImages lists and sorts the
 * files, marks those that are one file under two paths, and has a pool read each into a Collection
 * of its own; the parts are then joined in path order, and a path listed already is refused.
 * Members named through their archive are read last, against the same list of paths. What leaves
 * the result short goes to problems; what was passed over goes to the skipped list and its count.
 */
#include "image/collection.hpp"

#include <algorithm>
#include <filesystem>
#include <map>
#include <system_error>
#include <unordered_map>
#include <utility>

#include "dos/cp437.hpp"
#include "dos/label_record.hpp"
#include "fat/volume_check.hpp"
#include "image/image_source.hpp"
#include "platform/child_process.hpp"
#include "shared/ordered_work.hpp"

namespace tvl::image {

namespace {

namespace fs = std::filesystem;

// Drops blanks at both ends, and no other white space. Text of blanks alone comes out empty:
// find_last_not_of gives npos, which plus one is 0, so everything is erased, and the min then
// keeps the second erase within the empty text.
std::string Trimmed(std::string text) {
    text.erase(text.find_last_not_of(' ') + 1);
    text.erase(0, std::min(text.size(), text.find_first_not_of(' ')));
    return text;
}

// Only ASCII letters change, so the bytes of a longer UTF-8 character are never altered: "café"
// becomes "CAFé".
std::string Upper(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return text;
}

void AddImage(Collection& collection, const std::string& path, const std::string& file_name,
              const DirListing& listing, const platform::FileIdentity& file,
              const CollectOptions& collect) {
    // An image the catalogue cannot name would be refused by the batch, or read back as
    // another path: it is left out, and said.
    if (const std::string problem = CatalogPathProblem(path);
        !problem.empty() && !collect.any_path) {
        collection.problems.push_back(path + ": a diskette image left out of the catalogue: " +
                                      problem + "; rename it to catalogue it");
        return;
    }
    CollectedImage image;
    image.path = path;
    // CatalogName also fills image.mended, which stays empty when the name was taken unchanged.
    image.name = CatalogName(listing, file_name, image.mended);
    image.file = file;
    // Damage can be counted only when the listing carries the whole image. Without it, or when the
    // check itself fails, damage keeps its initial value, so that value alone does not prove a
    // check was made.
    if (listing.whole) {
        const Result<fat::DisketteCheck> checked =
            fat::CheckDiskette(*listing.whole->image, listing.whole->marks);
        if (checked) image.damage = checked->findings.size();
    }
    if (collect.checksums) image.listing = listing;
    collection.images.push_back(std::move(image));
}

// The count rises whether or not names are kept, so skipped_count may be larger than the skipped
// list.
void Skip(Collection& collection, bool naming, const std::string& path, const std::string& why) {
    ++collection.skipped_count;
    if (naming) collection.skipped.push_back({path, why});
}

// A file that cannot be read leaves the collection short; one that is no image is skipped.
void AddUnread(Collection& collection, bool naming, const std::string& path,
               const Failure& failure) {
    if (failure.kind == FailureKind::kUnreadable) {
        collection.problems.push_back(path + ": " + failure.message);
    } else {
        Skip(collection, naming, path, failure.message);
    }
}

// Reads one file into the given collection. An archive may add many images, one for each image
// member that was read; another file adds one at most.
void Collect(Collection& collection, const fs::path& file, const fs::path& folder,
             const CollectOptions& collect, const platform::FileIdentity& identity) {
    const bool naming = collect.name_skipped;
    const std::string path = CatalogPath(file.string(), folder.string());
    // A check needs every sector of the image at hand.
    DirOptions options;
    options.source = file.string();
    options.whole = collect.check;
    options.any_diskette = collect.any_diskette;
    options.checksums = collect.checksums;
    options.digests = collect.digests;
    if (IsArchiveFile(file.string())) {
        bool any = false;
        const auto each = [&](const ArchiveContents& contents, const ArchiveEntry& entry) {
            // A member's path goes on from its archive's: old.zip with the member A/GAMES.IMG
            // gives old.zip/A/GAMES.IMG. A bare compressed file keeps its own path, as it has no
            // member name worth adding.
            const std::string member_path = contents.bare ? path : path + "/" + entry.member;
            if (!entry.image) {
                Skip(collection, naming, member_path, entry.skipped);
            } else if (!entry.read) {
                // A member that fails to read is skipped, whatever the kind of failure; only an
                // error of the archive as a whole becomes a problem, below.
                Skip(collection, naming, member_path, entry.read.message());
            } else {
                any = true;
                // For a bare file only the compression's ending is taken off here: golf.img.gz
                // gives golf.img, and CatalogName later drops .img if it has to fall back on the
                // file name.
                const std::string name = contents.bare ? fs::path(file).stem().string()
                                                       : fs::path(entry.member).filename().string();
                // The identity is left empty, since a member is not a file of its own on the disk.
                AddImage(collection, member_path, name, *entry.read, {}, collect);
            }
        };
        const ArchiveContents contents = ReadArchiveContents(file.string(), options, each);
        // An archive counts once, and only if an image in it was read; it still counts if AddImage
        // then left that image out for its path.
        if (any) ++collection.archives;
        // Images handed over before the error are kept, and the error is told beside them.
        if (!contents.error.empty()) collection.problems.push_back(path + ": " + contents.error);
        return;
    }
    const Result<DirListing> read = ReadImageFile(file.string(), options);
    if (!read) {
        AddUnread(collection, naming, path, read.failure());
        return;
    }
    AddImage(collection, path, file.filename().string(), *read, identity, collect);
}

// Every regular file under `folder`, links to files among them; a link to a folder is not
// followed, so that a loop of them cannot hold the walk. A folder that cannot be read is said,
// and the walk goes on beside it.
void Walk(const fs::path& folder, std::vector<fs::path>& files,
          std::vector<std::string>& problems) {
    // Folders wait on a list of their own instead of in recursive calls, so a deep tree does not
    // use up the call stack. The order they are met in does not matter, as CollectImages sorts the
    // files.
    std::vector<fs::path> folders{folder};
    while (!folders.empty()) {
        const fs::path current = std::move(folders.back());
        folders.pop_back();
        std::error_code ec;
        fs::directory_iterator it(current, ec);
        // A folder that cannot be opened never enters the loop, and a failed step ends it; both
        // leave ec set for the message below. Files found before the failure are kept.
        for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
            // Kept apart from ec so that an entry that cannot be examined is passed over without
            // ending the folder's listing.
            std::error_code kind_error;
            // Links must be asked about first: is_directory follows them, and a link to a folder
            // would otherwise be walked.
            if (it->is_symlink(kind_error)) {
                if (it->is_regular_file(kind_error)) files.push_back(it->path());
            } else if (it->is_directory(kind_error)) {
                folders.push_back(it->path());
            } else if (it->is_regular_file(kind_error)) {
                files.push_back(it->path());
            }
        }
        if (ec)
            problems.push_back(current.string() + ": the folder cannot be read: " + ec.message());
    }
}

// Which file each of `files` (sorted) is. A later path of a file met already is marked `same`
// and skipped into `parts`, naming the first.
std::vector<platform::FileIdentity> IdentifyFiles(const std::vector<fs::path>& files, bool naming,
                                                  std::vector<bool>& same,
                                                  std::vector<Collection>& parts) {
    std::vector<platform::FileIdentity> identities(files.size());
    same.assign(files.size(), false);
    std::map<std::pair<unsigned long long, unsigned long long>, std::size_t> first;
    for (std::size_t i = 0; i < files.size(); ++i) {
        identities[i] = platform::IdentifyFile(files[i].string());
        const platform::FileIdentity& file = identities[i];
        // A file that cannot be identified is never marked as a repeat; it goes on to be read, and
        // the reading tells what is wrong.
        if (!file.exists) continue;
        // Device and inode together tell a file apart, so hard links and symbolic links to one
        // file are caught. If a.img and b.img are one file, a.img comes first in the sorted list
        // and b.img is the one marked.
        const auto [at, inserted] = first.emplace(std::pair(file.device, file.inode), i);
        if (inserted) continue;
        same[i] = true;
        // Named as the walk met them: a folder given twice gives one catalogue path twice.
        Skip(parts[i], naming, files[i].string(), "the same file as " + files[at->second].string());
    }
    return identities;
}

}  // namespace

// The name comes from the volume label, else the boot sector's label, else the file name without
// its ending, in capitals: golf.img with two blank labels gives GOLF. The text mended is cleared
// first, so that it is empty unless the name had to be changed.
std::string CatalogName(const DirListing& listing, const std::string& file_name,
                        std::string& mended) {
    mended.clear();
    std::string pc = Trimmed(listing.volume_label);
    if (pc.empty()) {
        const std::string boot = Trimmed(listing.boot_label);
        // NO NAME is what DOS writes in the boot sector of a diskette without a label, so it
        // counts as none.
        if (boot != "NO NAME") pc = boot;
    }
    std::string why;
    // The name as the user knows it, for the message that says how it was mended.
    std::string before;
    if (pc.empty()) {
        bool lacking = false;
        before = Upper(fs::path(file_name).stem().string());
        // Labels are already in the PC character set; only a file name has to be converted from
        // UTF-8.
        pc = dos::Utf8ToCp437(before, lacking);
        if (lacking) why = "a character the PC character set lacks";
    } else {
        before = dos::Cp437GlyphsToUtf8(pc);
    }
    return MendedPcName(pc, why, before, mended);
}

// Mends a name given in UTF-8 by the same rules, but without trimming it or changing its case
// first.
std::string MendedName(const std::string& name, std::string& mended) {
    mended.clear();
    bool lacking = false;
    const std::string pc = dos::Utf8ToCp437(name, lacking);
    return MendedPcName(pc, lacking ? "a character the PC character set lacks" : "", name, mended);
}

// Takes the name in the PC character set, one byte a character, so that the width is counted in
// characters and not in UTF-8 bytes. It writes to mended only when there is a reason to tell, so
// the caller must have cleared it.
std::string MendedPcName(const std::string& pc, std::string why, const std::string& before,
                         std::string& mended) {
    std::string name;
    for (const char c : pc) {
        const auto b = static_cast<std::uint8_t>(c);
        if (!dos::FieldTakes(b)) {
            name += '_';
            // A refused character replaces the reason passed in, while the width below is added to
            // whatever reason stands.
            why = "a character the name field refuses";
        } else {
            name += c;
        }
    }
    if (name.size() > dos::kNameWidth) {
        name.resize(dos::kNameWidth);
        // The cut may fall just after a blank between two words, which would leave the name ending
        // in one.
        name = Trimmed(name);
        why = why.empty()
                  ? "more than " + std::to_string(dos::kNameWidth) + " characters"
                  : why + ", and more than " + std::to_string(dos::kNameWidth) + " characters";
    }
    std::string after = dos::Cp437TextToUtf8(name);
    if (!why.empty()) mended = "the name \"" + before + "\" (" + why + ") became \"" + after + "\"";
    return after;
}

// Works on the text of the paths alone: links are not resolved and the file need not exist. With
// /work as the current folder and "." as the catalogue's, disks/a.img stays disks/a.img, while
// ../b.img lies outside and becomes /b.img.
std::string CatalogPath(const std::string& file, const std::string& catalog_folder) {
    std::error_code ec;
    const fs::path absolute = fs::absolute(file, ec).lexically_normal();
    const fs::path base = fs::absolute(catalog_folder, ec).lexically_normal();
    const fs::path relative = absolute.lexically_relative(base);
    if (relative.empty() || relative.begin()->string() == "..") return absolute.string();
    return relative.string();
}

// Gives the first reason a catalogue could not hold this path, or empty text when it can. The
// empty path has to be ruled out first, because front() and back() below need a character.
std::string CatalogPathProblem(std::string_view path) {
    if (path.empty()) return "the image path is empty";
    for (const char c : path) {
        const auto code = static_cast<unsigned char>(c);
        if (dos::IsControlCharacter(code))
            return "the image path holds " + dos::ControlCharacterName(code);
    }
    if (!dos::IsUtf8(path)) return "the image path is not UTF-8, which a catalogue is written in";
    if (path.front() == ' ' || path.back() == ' ')
        return "the image path begins or ends with a blank, which a catalogue's cell drops";
    return {};
}

Collection CollectImages(const std::vector<std::string>& paths, const std::string& catalog_folder,
                         const CollectOptions& options) {
    const bool name_skipped = options.name_skipped;
    Collection collection;
    std::vector<fs::path> files;
    std::vector<std::string> members;  // given as a member named through its archive
    for (const std::string& given : paths) {
        std::error_code ec;
        const fs::file_status status = fs::status(given, ec);
        // Asked only when the path cannot be found on the disk, so a real file or folder wins over
        // a member of the same spelling.
        if (ec && IdentifySource(given).member) {
            members.push_back(given);
            continue;
        }
        if (ec) {
            collection.problems.push_back(given + ": " +
                                          (ec == std::errc::no_such_file_or_directory
                                               ? std::string("no such file or folder")
                                               : LowerFirst(ec.message())));
            continue;
        }
        if (fs::is_directory(status)) {
            Walk(given, files, collection.problems);
        } else {
            files.emplace_back(given);
        }
    }
    // The sort sets the order of the result, whatever order the folders gave, and brings equal
    // paths together, which unique needs. A file given both by itself and through its folder is
    // dropped here if spelled alike; ./a.img beside a.img is left for IdentifyFiles.
    std::sort(files.begin(), files.end(),
              [](const fs::path& a, const fs::path& b) { return a.string() < b.string(); });
    files.erase(std::unique(files.begin(), files.end()), files.end());
    std::vector<Collection> parts(files.size());
    std::vector<bool> same;
    const std::vector<platform::FileIdentity> identities =
        IdentifyFiles(files, name_skipped, same, parts);
    // Files are read side by side, one thread per processor, and their findings joined in the
    // order of the paths: each archive costs a decompression, each container a decoding.
    const auto collect = [&](std::size_t i) {
        // Each call takes only the part of its own index, so the threads share no collection. For
        // a repeated file the part already holds its skip note, and the file is not read again.
        Collection part = std::move(parts[i]);
        if (!same[i]) Collect(part, files[i], catalog_folder, options, identities[i]);
        return part;
    };
    // Two members of one archive under one name, or under names that come to one path, would
    // be one row twice: the first is listed.
    std::unordered_map<std::string, std::string> listed;
    const auto join = [&](std::size_t, Collection&& part) {
        for (CollectedImage& image : part.images) {
            // Paths are compared in normal form: old.zip/./A.IMG and old.zip/A.IMG count as one.
            // The spelling met first is kept for the message.
            const auto [first, inserted] =
                listed.emplace(fs::path(image.path).lexically_normal().string(), image.path);
            if (!inserted) {
                Skip(collection, name_skipped, image.path, "listed already as " + first->second);
                continue;
            }
            collection.images.push_back(std::move(image));
        }
        for (SkippedFile& file : part.skipped) collection.skipped.push_back(std::move(file));
        for (std::string& problem : part.problems)
            collection.problems.push_back(std::move(problem));
        collection.archives += part.archives;
        collection.skipped_count += part.skipped_count;
    };
    // A positive jobs wins, else the processors at hand, and never fewer than one. With jobs at 0
    // and four processors the pool is given 4 and 32.
    const auto processors = static_cast<std::size_t>(
        options.jobs > 0 ? options.jobs : std::max(1, platform::AvailableProcessors()));
    OrderedWork<Collection> pool(processors, 8 * processors);
    // This comes before the members because the loop below writes to the same collection and the
    // same list of paths without a lock.
    pool.Run(files.size(), collect, join);
    // A member named is the one image tvl dir reads there, after those of the files.
    for (const std::string& given : members) {
        std::string archive, member;
        SplitMemberPath(given, archive, member);
        DirOptions read;
        read.source = given;
        read.whole = options.check;
        read.any_diskette = options.any_diskette;
        const std::string path = CatalogPath(given, catalog_folder);
        const Result<DirListing> listing = ReadArchiveSource(archive, member, read);
        if (!listing) {
            // A member the archive does not hold leaves the collection short, as a missing
            // file does.
            if (listing.kind() == FailureKind::kMissing)
                collection.problems.push_back(path + ": " + listing.message());
            else
                AddUnread(collection, name_skipped, path, listing.failure());
            continue;
        }
        // The list already holds the paths joined above, so giving both old.zip and old.zip/A.IMG
        // lists that image once and skips the member named.
        if (const auto [first, inserted] =
                listed.emplace(fs::path(path).lexically_normal().string(), path);
            !inserted) {
            Skip(collection, name_skipped, path, "listed already as " + first->second);
            continue;
        }
        AddImage(collection, path, fs::path(member).filename().string(), *listing, {}, options);
    }
    return collection;
}

}  // namespace tvl::image
