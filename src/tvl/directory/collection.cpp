/*
 * Gathers diskette images from a mix of files, folders and archives into one Collection, giving
 * each image a name that fits the catalogue's name field. CollectImages expands the paths into a
 * sorted list of files and lets threads draw from it through a shared atomic index. Collect reads
 * one file into a partial Collection of its own, so the threads share no results and need no lock.
 * The parts are joined in path order, which keeps the result independent of thread timing. Files
 * and members that give no image count as skipped; paths, folder walks and archives that fail are
 * reported as problems.
 */
#include "directory/collection.hpp"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <system_error>
#include <thread>

#include "directory/image_source.hpp"
#include "dos/cp437.hpp"
#include "dos/label_record.hpp"
#include "platform/child_process.hpp"

namespace tvl {

namespace {

namespace fs = std::filesystem;

// Text of blanks alone is safe to pass: find_last_not_of gives npos, npos + 1 wraps to 0 and
// everything is erased. The min then keeps the second erase in range, since npos would lie past
// the end.
std::string Trimmed(std::string text) {
    text.erase(text.find_last_not_of(' ') + 1);
    text.erase(0, std::min(text.size(), text.find_first_not_of(' ')));
    return text;
}

// Changes a to z alone; PC characters above 127, such as accented letters, pass unchanged.
std::string Upper(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return text;
}

// The path as the catalogue writes it: relative to its folder when under it, else absolute.
std::string CatalogPath(const fs::path& file, const fs::path& folder) {
    std::error_code ec;
    const fs::path absolute = fs::absolute(file, ec).lexically_normal();
    const fs::path base = fs::absolute(folder, ec).lexically_normal();
    const fs::path relative = absolute.lexically_relative(base);
    // With the folder /cat, /cat/a/x.img gives a/x.img, while /other/x.img gives ../other/x.img
    // and so stays absolute. The empty test must come first, because an empty path has no first
    // part to look at.
    if (relative.empty() || relative.begin()->string() == "..") return absolute.string();
    return relative.string();
}

void AddImage(Collection& collection, const std::string& path, const std::string& file_name,
              const DirListing& listing) {
    CollectedImage image;
    image.path = path;
    image.name = CatalogName(listing, file_name, image.mended);
    collection.images.push_back(std::move(image));
}

// The count grows even when naming is off, so skipped can be empty while skipped_count is not.
void Skip(Collection& collection, bool naming, const std::string& path, const std::string& why) {
    ++collection.skipped_count;
    if (naming) collection.skipped.push_back({path, why});
}

void Collect(Collection& collection, const fs::path& file, const fs::path& folder, bool naming) {
    const std::string path = CatalogPath(file, folder);
    if (IsArchiveFile(file.string())) {
        bool any = false;
        const auto each = [&](const ArchiveContents& contents, const ArchiveEntry& entry) {
            // A bare archive stands for its one image and keeps its own path; otherwise the member
            // is appended, as in set.zip/DISK01.IMA.
            const std::string member_path = contents.bare ? path : path + "/" + entry.member;
            if (!entry.image) {
                Skip(collection, naming, member_path, entry.skipped);
            } else if (!entry.read) {
                Skip(collection, naming, member_path, entry.read.message());
            } else {
                any = true;
                // CatalogName takes the stem again, so games.img.gz becomes games.img here and
                // games there.
                const std::string name = contents.bare ? fs::path(file).stem().string()
                                                       : fs::path(entry.member).filename().string();
                AddImage(collection, member_path, name, *entry.read);
            }
        };
        const ArchiveContents contents = ReadArchiveContents(file.string(), {}, each);
        // An archive counts only when at least one image in it was read.
        if (any) ++collection.archives;
        // An archive's error does not undo the images already added from it.
        if (!contents.error.empty()) collection.problems.push_back(path + ": " + contents.error);
        return;
    }
    const Result<DirListing> read = ReadDiskette({file.string(), false});
    if (!read) {
        Skip(collection, naming, path, read.message());
        return;
    }
    AddImage(collection, path, file.filename().string(), *read);
}

}  // namespace

// The volume label comes first, then the boot sector's label, then the file name without its
// extension. Only the file name is put in capitals. `mended` stays empty unless the chosen name
// had to be altered.
std::string CatalogName(const DirListing& listing, const std::string& file_name,
                        std::string& mended) {
    mended.clear();
    std::string pc = Trimmed(listing.volume_label);
    if (pc.empty()) {
        const std::string boot = Trimmed(listing.boot_label);
        // NO NAME is what DOS formatting writes when no label was given, so it counts as no label.
        if (boot != "NO NAME") pc = boot;
    }
    std::string why;
    if (pc.empty()) {
        bool lacking = false;
        pc = Upper(ToPcCharacters(fs::path(file_name).stem().string(), lacking));
        if (lacking) why = "a character the PC character set lacks";
    }
    std::string name;
    for (const char c : pc) {
        const auto b = static_cast<std::uint8_t>(c);
        if (!dos::FieldTakes(b)) {
            name += '_';
            // This replaces an earlier reason about lacking characters; the width reason below is
            // added to whichever stands.
            why = "a character the name field refuses";
        } else {
            name += c;
        }
    }
    // PC text holds one byte per character, so the size is the width in characters. The cut can
    // fall just after a blank, hence the second trim.
    if (name.size() > dos::kNameWidth) {
        name.resize(dos::kNameWidth);
        name = Trimmed(name);
        why = why.empty()
                  ? "more than " + std::to_string(dos::kNameWidth) + " characters"
                  : why + ", and more than " + std::to_string(dos::kNameWidth) + " characters";
    }
    if (!why.empty())
        mended = "the name \"" + dos::Cp437TextToUtf8(pc) + "\" (" + why + ") became \"" +
                 dos::Cp437TextToUtf8(name) + "\"";
    return dos::Cp437TextToUtf8(name);
}

Collection CollectImages(const std::vector<std::string>& paths, const std::string& catalog_folder,
                         bool name_skipped) {
    Collection collection;
    std::vector<fs::path> files;
    for (const std::string& given : paths) {
        std::error_code ec;
        const fs::file_status status = fs::status(given, ec);
        // A path that cannot be looked up is reported, and the remaining paths are still taken.
        if (ec) {
            collection.problems.push_back(given + ": " + ec.message());
            continue;
        }
        // Anything given by name that is not a folder is tried as it stands; the walk below takes
        // regular files only.
        if (!fs::is_directory(status)) {
            files.emplace_back(given);
            continue;
        }
        // A symbolic link to a folder is not followed: a loop of them cannot hold the walk.
        fs::recursive_directory_iterator it(given, fs::directory_options::skip_permission_denied,
                                            ec);
        // An error ends the walk of this folder, but the files found before it stay in the list.
        for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
            std::error_code kind_error;
            if (it->is_regular_file(kind_error)) files.push_back(it->path());
        }
        if (ec) collection.problems.push_back(given + ": " + ec.message());
    }
    std::sort(files.begin(), files.end(),
              [](const fs::path& a, const fs::path& b) { return a.string() < b.string(); });
    // unique drops only neighbours, so it relies on the sort. A file both given by name and found
    // in a folder under the same spelling is read once.
    files.erase(std::unique(files.begin(), files.end()), files.end());
    // Files are read side by side, one thread per processor, and their findings joined in the
    // order of the paths: each archive costs a decompression, each container a decoding.
    std::vector<Collection> parts(files.size());
    std::atomic<std::size_t> next{0};
    const auto worker = [&] {
        // The atomic increment gives each index to one thread only, and a thread held by a slow
        // archive does not delay the others.
        for (std::size_t i = next++; i < files.size(); i = next++)
            Collect(parts[i], files[i], catalog_folder, name_skipped);
    };
    // Three files on eight processors make three jobs: two new threads and the calling one, which
    // is why the loop below starts at 1.
    const std::size_t jobs = std::min<std::size_t>(
        std::max<std::size_t>(1, files.size()),
        static_cast<std::size_t>(std::max(1, platform::AvailableProcessors())));
    std::vector<std::thread> threads;
    for (std::size_t j = 1; j < jobs; ++j) threads.emplace_back(worker);
    worker();
    // The parts may be read only after every thread has finished writing them.
    for (std::thread& t : threads) t.join();
    for (Collection& part : parts) {
        for (CollectedImage& image : part.images) collection.images.push_back(std::move(image));
        for (SkippedFile& file : part.skipped) collection.skipped.push_back(std::move(file));
        for (std::string& problem : part.problems)
            collection.problems.push_back(std::move(problem));
        collection.archives += part.archives;
        collection.skipped_count += part.skipped_count;
    }
    return collection;
}

}  // namespace tvl
