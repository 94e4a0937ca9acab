#include "image/image_source.hpp"

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <optional>

#include "image/archive_loader.hpp"
#include "image/container_formats.hpp"
#include "image/sector_container.hpp"
#include "image/streamed_image.hpp"
#include "platform/image_file.hpp"

namespace tvl::image {

namespace {

// Enough of a file's start to tell a diskette image, a container or an archive by content.
constexpr std::size_t kHeadBytes = 4096;
// The largest ImageDisk, TeleDisk or CopyQM file taken: a 2.88M diskette with every sector
// described stays far below it.
constexpr std::size_t kMaxContainerBytes = 16 * 1024 * 1024;
// Before its boot sector is read, a member may not pass the largest FAT16 volume the reader
// takes with room to spare; after, twice its own volume (images are padded, rarely so much).
constexpr std::uint64_t kMaxMemberBytes = std::uint64_t{8} << 30;
constexpr std::uint64_t kSmallestLimit = 8 * 1024 * 1024;
// Names listed when an archive alone holds several images.
constexpr std::size_t kNamesShown = 3;
// The members looked at in one archive: far more than any diskette collection keeps in one,
// while an archive of millions of tiny members costs a second, not minutes.
constexpr std::size_t kMaxMembersLooked = 100'000;
// The bytes an archive compressed as a whole (or a solid one) may decompress to pass over
// members: several thousand diskettes' worth, more than any collection keeps in one archive,
// while a small crafted file that declares terabytes is refused at once, not read for hours.
constexpr std::uint64_t kPassOverBudget = std::uint64_t{8} << 30;

class FileImage : public fat::ImageReader {
  public:
    explicit FileImage(platform::ImageFile& file) : file_(file) {}
    std::uint64_t Size() const override { return file_.size(); }
    Result<std::size_t> ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) override {
        std::string error;
        const long long got = file_.ReadAt(offset, out, error);
        if (got < 0) return Failure{FailureKind::kUnreadable, error};
        return static_cast<std::size_t>(got);
    }

  private:
    platform::ImageFile& file_;
};

// An image file kept open for reading by offset after the listing.
class HeldFile : public fat::ImageReader {
  public:
    explicit HeldFile(std::unique_ptr<platform::ImageFile> file)
        : file_(std::move(file)), image_(*file_) {}
    std::uint64_t Size() const override { return image_.Size(); }
    Result<std::size_t> ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) override {
        return image_.ReadAt(offset, out);
    }

  private:
    std::unique_ptr<platform::ImageFile> file_;
    FileImage image_;
};

std::shared_ptr<DisketteBytes> Whole(std::unique_ptr<fat::ImageReader> image) {
    auto whole = std::make_shared<DisketteBytes>();
    whole->image = std::move(image);
    return whole;
}

class MemberStream : public ByteStream {
  public:
    explicit MemberStream(ArchiveReader& reader) : reader_(reader) {}
    Result<std::size_t> Read(std::span<std::uint8_t> out) override { return reader_.Read(out); }

  private:
    ArchiveReader& reader_;
};

std::span<const std::uint8_t> Bytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// With any_diskette, the listing of an image that a DAT may list though it holds no FAT
// volume: a raw image of a diskette's length, or a container's sectors (`container`) of any.
// Otherwise, or for any other failure, the failure as it was.
Result<DirListing> OrBytesAlone(Result<DirListing> read, std::uint64_t length, bool container,
                                const DirOptions& options) {
    if (read || !options.any_diskette) return read;
    if (read.kind() != FailureKind::kNotFat && read.kind() != FailureKind::kOtherFormat)
        return read;
    const std::string size = fat::DisketteSizeName(length);
    if (size.empty() && !container) return read;
    DirListing listing;
    const std::string shown = size.empty() ? std::to_string(length / 1024) + "K" : size;
    listing.format = shown + " diskette image holding no FAT volume";
    listing.report_format = shown + " no FAT";
    return listing;
}

// A container's sectors read as a diskette; its checksums stay those of the container, and
// with `checksums` the sectors are summed too, so that a DAT of raw images knows it.
Result<DirListing> ReadContainerBytes(SectorContainer kind, std::string_view bytes,
                                      const DirOptions& options) {
    Result<DecodedSectors> decoded = DecodeSectors(kind, bytes);
    if (!decoded) return decoded.failure();
    fat::MemoryImage sectors(Bytes(decoded->bytes));
    Result<DirListing> read = OrBytesAlone(ReadDisketteImage(sectors, options.hidden),
                                           decoded->bytes.size(), true, options);
    if (!read) {
        return Failure{read.kind(), std::string("an ") + ContainerName(kind) +
                                        " image whose sectors are " + read.message()};
    }
    if (options.checksums)
        read->sector_sums =
            SumsOf(Bytes(decoded->bytes), options.digests.For(decoded->bytes.size()));
    read->origin = ContainerName(kind);
    read->report_format += std::string(" ") + ContainerShortName(kind);
    if (options.whole) {
        read->whole = Whole(std::make_unique<HeldImage>(std::move(decoded->bytes)));
        read->whole->marks = std::move(decoded->marks);
    }
    return read;
}

std::string Normalized(std::string name) {
    while (name.starts_with("./")) name.erase(0, 2);
    while (name.starts_with('/')) name.erase(0, 1);
    return name;
}

enum class MemberClass { kImage, kNotImage, kFailed };

struct MemberRead {
    MemberClass what = MemberClass::kNotImage;
    Result<DirListing> read = Failure{FailureKind::kNotFat, "not read"};
    std::string skipped;  // for kNotImage: why
};

// How much of a member is read.
enum class MemberDepth {
    kKind,       // enough to tell whether it is a diskette image
    kDirectory,  // its boot sector, FAT and root directory, as the catalogue needs them
    kWhole,      // to its end, so that one cut short never passes for whole, with checksums
};

// One member, from its first byte, read as deep as asked.
MemberRead ReadMember(ArchiveReader& reader, const ArchiveMember& member, const std::string& kind,
                      const DirOptions& options, MemberDepth depth) {
    MemberRead result;
    if (member.encrypted) {
        result.what = MemberClass::kFailed;
        result.read = Failure{FailureKind::kUnreadable,
                              "encrypted; tvl reads no encrypted member (decrypt the archive)"};
        return result;
    }
    // Only a member read whole for its checksums has its bytes summed.
    const bool summed = options.checksums && depth == MemberDepth::kWhole;
    Checksums sums(options.digests.For(member.size));
    MemberStream stream(reader);
    StreamedImage image(stream, member.size, summed ? &sums : nullptr, kMaxMemberBytes);
    const Result<std::span<const std::uint8_t>> read_head = image.Head(kHeadBytes);
    if (!read_head) {
        result.what = MemberClass::kFailed;
        result.read = Failure{read_head.kind(), "cannot be read: " + read_head.message()};
        return result;
    }
    const std::span<const std::uint8_t> head = *read_head;
    const HeadKind head_kind = ContainerKind(head);
    if (head_kind == HeadKind::kArchive) {
        result.skipped = ContainerFormat(head) +
                         " inside the archive (archives are read one level "
                         "deep)";
        return result;
    }
    const SectorContainer container = SectorContainerOf(head);
    const bool bytes_alone =
        options.any_diskette && member.size && *fat::DisketteSizeName(*member.size) != '\0';
    if (container == SectorContainer::kNone && !fat::HasFatBootSector(head) && !bytes_alone) {
        const std::string format = ContainerFormat(head);
        result.skipped = format.empty() ? "no FAT boot sector" : format;
        return result;
    }
    result.what = MemberClass::kImage;
    if (depth == MemberDepth::kKind) return result;

    if (container != SectorContainer::kNone) {
        const Result<std::string> bytes = image.ReadWhole(kMaxContainerBytes);
        if (!bytes) {
            result.what = MemberClass::kFailed;
            result.read = Failure{bytes.kind(), "cannot be read: " + bytes.message()};
            return result;
        }
        DirOptions container_options = options;
        container_options.checksums = summed;
        result.read = ReadContainerBytes(container, *bytes, container_options);
    } else if (options.whole) {
        // Held in memory, read by offset in any order; the stream is then at its end.
        Result<std::string> bytes = image.ReadWhole(kMaxHeldDisketteBytes);
        if (!bytes) {
            result.what = MemberClass::kFailed;
            result.read = Failure{bytes.kind(), "cannot be read: " + bytes.message()};
            return result;
        }
        auto held = std::make_unique<HeldImage>(std::move(*bytes));
        result.read =
            OrBytesAlone(ReadDisketteImage(*held, options.hidden), held->Size(), false, options);
        if (result.read) result.read->whole = Whole(std::move(held));
    } else {
        result.read = OrBytesAlone(ReadDisketteImage(image, options.hidden),
                                   member.size.value_or(0), false, options);
    }
    if (!result.read) {
        result.what = MemberClass::kFailed;
        return result;
    }
    DirListing& listing = *result.read;
    if (container == SectorContainer::kNone) {
        const std::uint64_t limit =
            std::max<std::uint64_t>(kSmallestLimit, 2 * listing.volume_bytes + (1u << 20));
        if (member.size && *member.size > limit) {
            result.what = MemberClass::kFailed;
            result.read =
                Failure{FailureKind::kNotFat, "it declares " + std::to_string(*member.size) +
                                                  " bytes, far more than its volume of " +
                                                  std::to_string(listing.volume_bytes) +
                                                  " (a zip bomb?); not read"};
            return result;
        }
        image.SetLimit(limit);
        // Read to its end whether or not the checksums are wanted: a member cut short or
        // damaged past its root directory must not pass for a whole one.
        const Status drained = depth == MemberDepth::kWhole ? image.Drain() : Done();
        if (!drained) {
            result.what = MemberClass::kFailed;
            // A bomb's message says what it is; a failing stream's, what failed.
            result.read = drained.kind() == FailureKind::kNotFat
                              ? drained.failure()
                              : Failure{drained.kind(), "cannot be read: " + drained.message()};
            return result;
        }
    }
    const std::string where =
        reader.Bare()
            ? kind
            : (member.name + (listing.origin.empty() ? "" : ", " + listing.origin) + " in " + kind);
    listing.origin = where;
    listing.report_format += " in " + kind;
    if (summed) listing.sums = sums.Finish();
    return result;
}

Result<std::unique_ptr<ArchiveReader>> OpenArchive(const std::string& archive) {
    const Result<const ArchiveModuleEntry*> module = ArchiveModule();
    if (!module)
        return Failure{FailureKind::kUnreadable,
                       "an archive, and archives cannot be read here: " + module.message()};
    // Every member is summed as it passes.
    if (const Status sums = ChecksumsReady(); !sums) return sums.failure();
    Result<std::unique_ptr<ArchiveReader>> reader = (*module)->open(archive, kPassOverBudget);
    if (!reader)
        return Failure{FailureKind::kUnreadable, "cannot read the archive: " + reader.message()};
    return reader;
}

// The article as the kind is spoken: "an xz", but "a 7z" (seven) and "a zip".
std::string AKind(const std::string& kind) {
    const bool vowel =
        !kind.empty() && std::string_view("aeiouxAEIOUX").find(kind[0]) != std::string_view::npos;
    return (vowel ? "an " : "a ") + kind;
}

// Calls `visit` on each member of the archive that is a file, in archive order, until it
// returns false; the failure is the archive's when it cannot be read to its end, or when it
// holds more members than are looked at.
Status VisitFiles(ArchiveReader& reader,
                  const std::function<bool(const ArchiveMember& entry)>& visit) {
    for (std::size_t looked = 0;; ++looked) {
        const Result<std::optional<ArchiveMember>> next = reader.Next();
        if (!next) return next.failure();
        if (!*next) return Done();
        if (looked == kMaxMembersLooked)
            return Failure{FailureKind::kUnreadable,
                           "it holds more than " + std::to_string(kMaxMembersLooked) +
                               " members, far more than any diskette collection; those past "
                               "them are not read"};
        if ((*next)->regular && !visit(**next)) return Done();
    }
}

// An image read whole stands only once the archive's own checks hold for it: where they
// cover the archive as a whole, the archive is read to its end first.
Result<DirListing> Checked(ArchiveReader& reader, Result<DirListing> read) {
    if (!read) return read;
    const Status finished = reader.Finish();
    if (!finished && finished.kind() == FailureKind::kUnreadable)
        return Failure{FailureKind::kUnreadable, "the archive is damaged (" + finished.message() +
                                                     "), so no image read from it can be trusted"};
    if (!finished)
        return Failure{finished.kind(),
                       "the archive cannot be checked to its end: " + finished.message()};
    return read;
}

// Whether the file begins as an archive that lists its members apart from their data.
bool StartsListingApart(const std::string& path) {
    std::string error;
    const std::unique_ptr<platform::ImageFile> file = platform::ImageFile::Open(path, error);
    if (!file) return false;
    std::array<std::uint8_t, 32> head{};
    const long long got = file->ReadAt(0, head, error);
    return got > 0 && ListsMembersApart(std::span(head.data(), static_cast<std::size_t>(got)));
}

// The files of the archive, counted from their headers alone; none when it cannot be listed
// to its end (its reading says why).
std::optional<std::size_t> CountFiles(const std::string& archive) {
    Result<std::unique_ptr<ArchiveReader>> opened = OpenArchive(archive);
    if (!opened) return std::nullopt;
    std::size_t files = 0;
    const Status listed = VisitFiles(**opened, [&](const ArchiveMember&) {
        ++files;
        return true;
    });
    if (!listed || files == 0) return std::nullopt;
    return files;
}

}  // namespace

std::string LowerFirst(std::string text) {
    if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z')
        text[0] = static_cast<char>(text[0] + 32);
    return text;
}

bool SplitMemberPath(const std::string& path, std::string& archive, std::string& member) {
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
        const std::string prefix = path.substr(0, slash);
        const platform::SourceKind kind = platform::InspectSource(prefix).kind;
        if (kind == platform::SourceKind::kRegularFile) {
            archive = prefix;
            member = path.substr(slash + 1);
            return !member.empty();
        }
        if (kind != platform::SourceKind::kFolder) return false;
    }
    return false;
}

SourceFile IdentifySource(const std::string& source) {
    SourceFile file{platform::IdentifyFile(source)};
    // A path that is no file is a member wherever the source is read as one.
    std::string archive, member;
    if (!file.file.exists && SplitMemberPath(source, archive, member))
        file = {platform::IdentifyFile(archive), true};
    return file;
}

RolePath SourceInput(const std::string& source, const std::string& what) {
    const SourceFile file = IdentifySource(source);
    RolePath input(file.member ? "the archive holding " + what : what, source);
    input.read_from = file.file;
    return input;
}

bool IsArchiveFile(const std::string& path) {
    std::string error;
    const std::unique_ptr<platform::ImageFile> file = platform::ImageFile::Open(path, error);
    if (!file) return false;
    std::array<std::uint8_t, kHeadBytes> head{};
    const long long got = file->ReadAt(0, head, error);
    return got > 0 && ContainerKind(std::span(head.data(), static_cast<std::size_t>(got))) ==
                          HeadKind::kArchive;
}

Result<DirListing> ReadImageFile(const std::string& path, const DirOptions& options) {
    if (options.checksums)
        if (const Status sums = ChecksumsReady(); !sums) return sums.failure();
    std::string error;
    std::unique_ptr<platform::ImageFile> file = platform::ImageFile::Open(path, error);
    if (!file) return Failure{FailureKind::kUnreadable, "cannot open: " + LowerFirst(error)};
    std::array<std::uint8_t, kHeadBytes> head_bytes{};
    const long long got = file->ReadAt(0, head_bytes, error);
    if (got < 0) return Failure{FailureKind::kUnreadable, "cannot read the image: " + error};
    const std::span<const std::uint8_t> head(head_bytes.data(), static_cast<std::size_t>(got));

    switch (ContainerKind(head)) {
        case HeadKind::kArchive: return ReadArchiveSource(path, {}, options);
        case HeadKind::kSectorContainer: {
            if (file->size() > kMaxContainerBytes)
                return Failure{FailureKind::kNotFat, ContainerFormat(head) + " of " +
                                                         std::to_string(file->size()) +
                                                         " bytes, more than any diskette's"};
            std::string bytes(static_cast<std::size_t>(file->size()), '\0');
            const std::span<std::uint8_t> all(reinterpret_cast<std::uint8_t*>(bytes.data()),
                                              bytes.size());
            const long long n = file->ReadAt(0, all, error);
            if (n < 0) return Failure{FailureKind::kUnreadable, "cannot read the image: " + error};
            bytes.resize(static_cast<std::size_t>(n));
            Result<DirListing> read = ReadContainerBytes(SectorContainerOf(head), bytes, options);
            if (read && options.checksums)
                read->sums = SumsOf(Bytes(bytes), options.digests.For(bytes.size()));
            return read;
        }
        case HeadKind::kNone:
        case HeadKind::kOtherFormat: break;
    }
    FileImage image(*file);
    Result<DirListing> read = ReadDisketteImage(image, options.hidden);
    if (!read && read.kind() == FailureKind::kNotFat)
        if (std::string part = SplitZipPart(path, *file, head); !part.empty())
            return Failure{FailureKind::kOtherFormat, std::move(part)};
    read = OrBytesAlone(std::move(read), file->size(), false, options);
    if (read && options.checksums) {
        Checksums sums(options.digests.For(file->size()));
        std::vector<std::uint8_t> chunk(1 << 20);
        for (std::uint64_t at = 0;;) {
            const long long n = file->ReadAt(at, chunk, error);
            if (n < 0) return Failure{FailureKind::kUnreadable, "cannot read the image: " + error};
            if (n == 0) break;
            sums.Add(std::span(chunk).first(static_cast<std::size_t>(n)));
            at += static_cast<std::uint64_t>(n);
        }
        read->sums = sums.Finish();
    }
    if (read && options.whole) read->whole = Whole(std::make_unique<HeldFile>(std::move(file)));
    return read;
}

Result<DirListing> ReadArchiveSource(const std::string& archive, const std::string& member,
                                     const DirOptions& options) {
    Result<std::unique_ptr<ArchiveReader>> opened = OpenArchive(archive);
    if (!opened) return opened.failure();
    ArchiveReader* reader = opened->get();
    const std::string wanted = Normalized(member);

    std::vector<std::string> images;
    std::optional<MemberRead> first;
    std::string first_name;
    std::string last_skipped;
    std::optional<Result<DirListing>> named;  // the member asked for by name, once read
    const Status walked = VisitFiles(*reader, [&](const ArchiveMember& entry) {
        if (!member.empty()) {
            if (Normalized(entry.name) != wanted) return true;
            MemberRead read =
                ReadMember(*reader, entry, reader->Kind(), options, MemberDepth::kWhole);
            if (read.what == MemberClass::kNotImage) {
                named =
                    Failure{FailureKind::kNotFat, "not a diskette image (" + read.skipped + ")"};
            } else {
                if (read.what == MemberClass::kImage) read.read->member = entry.name;
                named = std::move(read.read);
            }
            return false;
        }
        MemberRead read = ReadMember(*reader, entry, reader->Kind(), options,
                                     first ? MemberDepth::kKind : MemberDepth::kWhole);
        if (read.what == MemberClass::kNotImage) {
            last_skipped = read.skipped;
            return true;
        }
        images.push_back(reader->Bare() ? std::string() : entry.name);
        if (!first) {
            first = std::move(read);
            first_name = entry.name;
        }
        return true;
    });
    if (named) return Checked(*reader, std::move(*named));
    if (!walked) {
        const std::string where = first_name.empty() ? std::string() : " after " + first_name;
        return Failure{FailureKind::kUnreadable,
                       "the archive cannot be read to its end" + where + ": " + walked.message()};
    }
    if (!member.empty())
        return Failure{FailureKind::kMissing, "the archive holds no member " + member};
    const std::string kind = reader->Kind();
    if (images.empty() && reader->Bare())
        return Failure{
            FailureKind::kNotFat,
            "compressed with " + kind + ", and not a diskette image (" + last_skipped + ")"};
    if (images.empty())
        return Failure{FailureKind::kNotFat, AKind(kind) + " archive holding no diskette image"};
    if (images.size() > 1) {
        std::string names;
        for (std::size_t i = 0; i < images.size() && i < kNamesShown; ++i)
            names += (i == 0 ? "" : ", ") + images[i];
        if (images.size() > kNamesShown) names += ", ...";
        return Failure{FailureKind::kNotADiskette,
                       AKind(kind) + " archive holding " + std::to_string(images.size()) +
                           " diskette images (" + names + "); name one as " + archive + "/" +
                           images[0]};
    }
    if (first->what == MemberClass::kFailed && !reader->Bare())
        return Failure{first->read.kind(), first_name + ": " + first->read.message()};
    if (first->what == MemberClass::kImage && !reader->Bare()) first->read->member = first_name;
    return Checked(*reader, std::move(first->read));
}

ArchiveContents ReadArchiveContents(
    const std::string& archive, const DirOptions& options,
    const std::function<void(const ArchiveContents& contents, ArchiveEntry entry)>& each) {
    ArchiveContents contents;
    // An archive that keeps its members' headers apart is listed first, so that its last file
    // is read no further than its root directory: the step to the end past it would
    // decompress the rest of it for nothing.
    std::optional<std::size_t> files_left;
    if (StartsListingApart(archive)) files_left = CountFiles(archive);
    Result<std::unique_ptr<ArchiveReader>> opened = OpenArchive(archive);
    if (!opened) {
        contents.error = opened.message();
        return contents;
    }
    ArchiveReader* reader = opened->get();
    // Summed, each member is read to its end, as one named through the archive is.
    const MemberDepth depth = options.checksums ? MemberDepth::kWhole : MemberDepth::kDirectory;
    const Status walked = VisitFiles(*reader, [&](const ArchiveMember& entry) {
        MemberRead read = ReadMember(*reader, entry, reader->Kind(), options, depth);
        contents.kind = reader->Kind();
        contents.bare = reader->Bare();
        ArchiveEntry listed;
        listed.member = entry.name;
        listed.image = read.what != MemberClass::kNotImage;
        listed.read = std::move(read.read);
        listed.skipped = std::move(read.skipped);
        each(contents, std::move(listed));
        return !files_left || --*files_left > 0;
    });
    contents.kind = reader->Kind();
    contents.bare = reader->Bare();
    if (!walked) contents.error = "the archive cannot be read to its end: " + walked.message();
    return contents;
}

}  // namespace tvl::image
