/*
 * Turns the paths a user names into a list of Dat values. ReadDatFiles walks a folder or takes a
 * single file, ReadFile sends archives to ReadArchive, and both wrap the bytes in a DatStream that
 * the DAT readers pull from. One malformed DAT or unreadable file fails the whole call; a plain
 * file that does not look like a DAT fails only when it was named itself. CheckDatOutput looks at
 * a path about to be written, while DigestsNeeded and SumsToMatch prepare images for the matcher.
 */
#include "dat/dat_files.hpp"

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <memory>
#include <optional>

#include "dat/dat_reader.hpp"
#include "image/archive_loader.hpp"
#include "image/image_source.hpp"
#include "platform/image_file.hpp"

namespace tvl::dat {

namespace {

namespace fs = std::filesystem;

// What an archive of DATs may decompress to pass over members: far past any set of DATs.
constexpr std::uint64_t kPassOverBudget = std::uint64_t{1} << 30;

class FileStream : public DatStream {
  public:
    explicit FileStream(platform::ImageFile& file) : file_(file) {}
    Result<std::size_t> Read(std::span<char> out) override {
        std::string error;
        // ReadAt is given the offset each time, so the position is kept here and moves by the
        // bytes really got; after a short read the next one goes on from there.
        const long long got =
            file_.ReadAt(offset_, {reinterpret_cast<std::uint8_t*>(out.data()), out.size()}, error);
        if (got < 0) return Failure{FailureKind::kUnreadable, "cannot be read: " + error};
        offset_ += static_cast<std::uint64_t>(got);
        return static_cast<std::size_t>(got);
    }

  private:
    platform::ImageFile& file_;
    std::uint64_t offset_ = 0;
};

// Reads the member that the archive reader's last Next() reached, so it is of use only until
// Next() is called again.
class MemberStream : public DatStream {
  public:
    explicit MemberStream(image::ArchiveReader& reader) : reader_(reader) {}
    Result<std::size_t> Read(std::span<char> out) override {
        return reader_.Read({reinterpret_cast<std::uint8_t*>(out.data()), out.size()});
    }

  private:
    image::ArchiveReader& reader_;
};

// The DATs among an archive's members.
Status ReadArchive(const std::string& path, std::vector<Dat>& dats) {
    const Result<const image::ArchiveModuleEntry*> module = image::ArchiveModule();
    if (!module)
        return Failure{module.kind(), path + ": an archive, and archives cannot be read here: " +
                                          module.message()};
    Result<std::unique_ptr<image::ArchiveReader>> reader = (*module)->open(path, kPassOverBudget);
    if (!reader) return Failure{FailureKind::kUnreadable, path + ": " + reader.message()};
    for (;;) {
        Result<std::optional<image::ArchiveMember>> member = (*reader)->Next();
        if (!member) return Failure{FailureKind::kUnreadable, path + ": " + member.message()};
        if (!*member) break;
        if (!(*member)->regular || (*member)->encrypted) continue;
        MemberStream stream(**reader);
        // The DAT is named through its archive, while read_from below keeps the archive's own
        // path. A member that is no DAT gives an empty optional; a malformed one ends the whole
        // archive.
        Result<std::optional<Dat>> read = ReadDatIfAny(stream, path + "/" + (*member)->name);
        if (!read) return read.failure();
        if (*read) {
            (*read)->read_from = path;
            dats.push_back(std::move(**read));
        }
    }
    return Done();
}

// One file: a DAT, an archive of DATs, or (`named` false, in a folder) anything else, passed
// over.
Status ReadFile(const std::string& path, bool named, std::vector<Dat>& dats) {
    // An archive adds as many DATs as it holds, and adding none is still Done: ReadDatFiles judges
    // the empty list.
    if (image::IsArchiveFile(path)) return ReadArchive(path, dats);
    std::string error;
    const std::unique_ptr<platform::ImageFile> file = platform::ImageFile::Open(path, error);
    if (!file) return Failure{FailureKind::kUnreadable, path + ": " + image::LowerFirst(error)};
    FileStream stream(*file);
    if (named) {
        Result<Dat> read = ReadDat(stream, path);
        if (!read) return read.failure();
        read->read_from = path;
        dats.push_back(std::move(*read));
        return Done();
    }
    Result<std::optional<Dat>> read = ReadDatIfAny(stream, path);
    if (!read) return read.failure();
    if (*read) {
        (*read)->read_from = path;
        dats.push_back(std::move(**read));
    }
    return Done();
}

}  // namespace

Result<std::vector<Dat>> ReadDatFiles(const std::string& path) {
    std::vector<Dat> dats;
    const platform::SourceInspection what = platform::InspectSource(path);
    if (what.kind == platform::SourceKind::kMissing)
        return Failure{FailureKind::kMissing, path + ": " + image::LowerFirst(what.error)};
    if (what.kind != platform::SourceKind::kFolder) {
        if (Status read = ReadFile(path, true, dats); !read) return read.failure();
        // A plain file named by the user has added its DAT or failed by now, so an empty list
        // means an archive.
        if (dats.empty())
            return Failure{FailureKind::kBadContent, path + ": an archive holding no DAT file"};
        return dats;
    }
    std::vector<std::string> files;
    std::error_code ec;
    fs::recursive_directory_iterator it(path, ec);
    for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
        if (it->is_regular_file(ec)) files.push_back(it->path().string());
    // A folder that cannot be opened or walked on fails as a whole, rather than giving the DATs
    // found so far.
    if (ec) return Failure{FailureKind::kUnreadable, path + ": " + image::LowerFirst(ec.message())};
    // The iterator's order is unspecified, so the paths are sorted whole, as bytes: a.dat comes
    // before a/b.dat, since "." is 0x2E and "/" is 0x2F.
    std::sort(files.begin(), files.end());
    for (const std::string& file : files)
        if (Status read = ReadFile(file, false, dats); !read) return read.failure();
    if (dats.empty())
        return Failure{FailureKind::kBadContent, path + ": a folder holding no DAT file"};
    return dats;
}

Status CheckDatOutput(const std::string& path) {
    if (platform::InspectSource(path).kind != platform::SourceKind::kRegularFile) return Done();
    std::string error;
    const std::unique_ptr<platform::ImageFile> file = platform::ImageFile::Open(path, error);
    std::string head(4096, '\0');
    // Stays -1 when the file cannot be opened, so a file that cannot be looked into is refused
    // like one that is no DAT.
    long long got = -1;
    if (file)
        got = file->ReadAt(0, {reinterpret_cast<std::uint8_t*>(head.data()), head.size()}, error);
    // Cut to the bytes read, or the padding zeros would be part of the text. An empty file leaves
    // an empty head, which LooksLikeDat refuses.
    head.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    if (file && got >= 0 && LooksLikeDat(head) && !image::IsArchiveFile(path)) return Done();
    return Failure{FailureKind::kUsage, path +
                                            " is there already and is no DAT file, so it is left "
                                            "as it is: give the name of a new file"};
}

Result<std::vector<Dat>> ReadDatFiles(const std::vector<std::string>& paths) {
    std::vector<Dat> dats;
    for (const std::string& path : paths) {
        Result<std::vector<Dat>> read = ReadDatFiles(path);
        if (!read) return read.failure();
        std::move(read->begin(), read->end(), std::back_inserter(dats));
    }
    return dats;
}

image::DigestPlan DigestsNeeded(const std::vector<Dat>& dats) {
    image::DigestPlan plan;
    plan.any_length = image::kNoDigests;
    plan.any_length.sha1 = true;
    for (const Dat& dat : dats) {
        for (const Game& game : dat.games) {
            for (const Rom& rom : game.roms) {
                const RomKey key = KeyOf(rom);
                // Sha1 is asked of every image above, so only roms keyed by md5 or crc32 add to
                // the plan. One of 737280 bytes keyed by crc32 sets crc32 for that length alone;
                // try_emplace keeps an entry already there, so an md5 rom of the same size leaves
                // both set.
                if (key != RomKey::kMd5 && key != RomKey::kCrc32) continue;
                // A rom of a given size can only be bytes of that length.
                image::Digests& wanted =
                    rom.size
                        ? plan.by_length.try_emplace(*rom.size, image::kNoDigests).first->second
                        : plan.any_length;
                (key == RomKey::kMd5 ? wanted.md5 : wanted.crc32) = true;
            }
        }
    }
    return plan;
}

ImageToMatch SumsToMatch(const image::DirListing& listing) {
    const auto sums = [](const image::ImageSums& image) {
        return Sums{image.bytes, image.crc32, image.md5, image.sha1};
    };
    ImageToMatch image{sums(listing.sums), std::nullopt};
    // Without sector sums the optional stays empty, and only the sums of the stored bytes are
    // there to match by.
    if (!listing.sector_sums.empty()) image.sectors = sums(listing.sector_sums);
    return image;
}

}  // namespace tvl::dat
