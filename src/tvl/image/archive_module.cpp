// The archive module: libarchive behind the ArchiveReader of the directory stage. A compressed
// archive is decompressed apart from its format, gzip with zlib itself, so that every check
// of the compression is made (libarchive checks no gzip trailer) and the stream can be read
// on past the format's end marker; and every byte decompressed to pass over members is counted.
#include "image/archive_module.hpp"

#include <archive.h>
#include <archive_entry.h>
#include <zlib.h>

#include <array>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <vector>

#include "image/streamed_image.hpp"

namespace tvl::image {

namespace {

constexpr std::size_t kBlock = 64 * 1024;

// What the archive's format is read from when the archive is compressed: the decompressed
// bytes, in order.
class Decompression {
  public:
    virtual ~Decompression() = default;
    // The next bytes, none at the stream's end, or why they cannot be given.
    virtual Result<std::span<const std::uint8_t>> Next() = 0;
    // "gz", "bz2", ..., or "" for a compression without a short name.
    virtual std::string Filter() const = 0;
};

// gzip, each member's CRC-32 and length checked by zlib against its trailer. Members follow
// one another as `cat` joins them; bytes after a whole member that begin no other are left,
// as gzip leaves them.
class Gzip : public Decompression {
  public:
    explicit Gzip(std::FILE* file) : file_(file) { inflateInit2(&z_, 15 + 16); }
    ~Gzip() override {
        inflateEnd(&z_);
        std::fclose(file_);
    }
    Gzip(const Gzip&) = delete;
    Gzip& operator=(const Gzip&) = delete;

    Result<std::span<const std::uint8_t>> Next() override {
        while (true) {
            if (z_.avail_in < 2 && !file_end_) {
                if (const Status refilled = Refill(); !refilled) return refilled.failure();
                continue;
            }
            if (member_done_) {
                if (z_.avail_in < 2 || z_.next_in[0] != 0x1F || z_.next_in[1] != 0x8B)
                    return std::span<const std::uint8_t>();
                inflateReset(&z_);
                member_done_ = false;
            }
            if (z_.avail_in == 0) return Failure{FailureKind::kUnreadable, "truncated gzip input"};
            z_.next_out = out_.data();
            z_.avail_out = static_cast<uInt>(out_.size());
            const uInt had = z_.avail_in;
            const int status = inflate(&z_, Z_NO_FLUSH);
            const std::size_t made = out_.size() - z_.avail_out;
            if (status == Z_STREAM_END) {
                member_done_ = true;
            } else if (status != Z_OK && status != Z_BUF_ERROR) {
                return Failure{FailureKind::kUnreadable,
                               std::string("gzip: ") + (z_.msg != nullptr ? z_.msg : "damaged")};
            } else if (made == 0 && z_.avail_in == had && file_end_) {
                return Failure{FailureKind::kUnreadable, "truncated gzip input"};
            }
            if (made > 0) return std::span<const std::uint8_t>(out_.data(), made);
        }
    }

    std::string Filter() const override { return "gz"; }

  private:
    // Keeps the input not yet taken and reads more after it.
    Status Refill() {
        const std::size_t left = z_.avail_in;
        if (left > 0) std::memmove(in_.data(), z_.next_in, left);
        const std::size_t got = std::fread(in_.data() + left, 1, in_.size() - left, file_);
        if (got < in_.size() - left) {
            if (std::ferror(file_) != 0)
                return Failure{FailureKind::kUnreadable, std::strerror(errno)};
            file_end_ = true;
        }
        z_.next_in = in_.data();
        z_.avail_in = static_cast<uInt>(left + got);
        return Done();
    }

    std::FILE* file_;
    z_stream z_{};
    std::array<std::uint8_t, kBlock> in_{};
    std::array<std::uint8_t, kBlock> out_{};
    bool file_end_ = false;
    bool member_done_ = false;
};

// Any other compression libarchive knows, read as one raw stream to its very end, where the
// decompressors make their last checks (bzip2's last block, xz's index).
class Filtered : public Decompression {
  public:
    explicit Filtered(archive* raw) : raw_(raw) {}
    ~Filtered() override { archive_read_free(raw_); }
    Filtered(const Filtered&) = delete;
    Filtered& operator=(const Filtered&) = delete;

    Result<std::span<const std::uint8_t>> Next() override {
        const la_ssize_t n = archive_read_data(raw_, out_.data(), out_.size());
        if (n < 0) {
            const char* text = archive_error_string(raw_);
            return Failure{FailureKind::kUnreadable,
                           text != nullptr && *text != '\0' ? text : "damaged compressed data"};
        }
        return std::span<const std::uint8_t>(out_.data(), static_cast<std::size_t>(n));
    }

    std::string Filter() const override {
        switch (archive_filter_code(raw_, 0)) {
            case ARCHIVE_FILTER_BZIP2: return "bz2";
            case ARCHIVE_FILTER_XZ: return "xz";
            case ARCHIVE_FILTER_ZSTD: return "zst";
            case ARCHIVE_FILTER_LZMA: return "lzma";
            default: return "";
        }
    }

  private:
    archive* raw_;
    std::array<std::uint8_t, kBlock> out_{};
};

// The decompression of the file, or none when it is not compressed.
Result<std::unique_ptr<Decompression>> OpenDecompression(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return Failure{FailureKind::kUnreadable, std::strerror(errno)};
    std::array<unsigned char, 2> magic{};
    if (std::fread(magic.data(), 1, magic.size(), file) == magic.size() && magic[0] == 0x1F &&
        magic[1] == 0x8B) {
        std::rewind(file);
        return std::unique_ptr<Decompression>(std::make_unique<Gzip>(file));
    }
    std::fclose(file);
    archive* raw = archive_read_new();
    if (raw == nullptr)
        return Failure{FailureKind::kUnreadable, "no memory for the archive reader"};
    archive_read_support_filter_all(raw);
    archive_read_support_format_raw(raw);
    archive_entry* entry = nullptr;
    if (archive_read_open_filename(raw, path.c_str(), kBlock) != ARCHIVE_OK ||
        archive_read_next_header(raw, &entry) != ARCHIVE_OK ||
        archive_filter_code(raw, 0) == ARCHIVE_FILTER_NONE) {
        archive_read_free(raw);
        return std::unique_ptr<Decompression>();
    }
    return std::unique_ptr<Decompression>(std::make_unique<Filtered>(raw));
}

// libarchive gives a member's name in the thread's locale, and tvl runs in the C locale, where
// a name the archive keeps in Unicode (7z, a zip's UTF-8 flag, a pax header) has no form and
// comes back as none. While a member's header is read the thread takes UTF-8 instead; a name
// stored as bytes (tar, a zip without the flag) comes back as its bytes either way.
class Utf8Names {
  public:
    Utf8Names() : before_(Utf8() != locale_t{} ? ::uselocale(Utf8()) : locale_t{}) {}
    ~Utf8Names() {
        if (before_ != locale_t{}) ::uselocale(before_);
    }
    Utf8Names(const Utf8Names&) = delete;
    Utf8Names& operator=(const Utf8Names&) = delete;

  private:
    static locale_t Utf8() {
        static const locale_t kUtf8 = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
        return kUtf8;
    }
    locale_t before_;
};

class LibArchiveReader : public ArchiveReader {
  public:
    LibArchiveReader(archive* a, std::unique_ptr<Decompression> decompression,
                     std::uint64_t pass_over_budget)
        : a_(a),
          decompression_(std::move(decompression)),
          budget_(pass_over_budget),
          budget_left_(pass_over_budget) {}
    ~LibArchiveReader() override { archive_read_free(a_); }
    LibArchiveReader(const LibArchiveReader&) = delete;
    LibArchiveReader& operator=(const LibArchiveReader&) = delete;

    Decompression* decompression() const { return decompression_.get(); }

    // libarchive's read callback: the decompressed bytes, in order.
    static la_ssize_t Give(archive* a, void* self, const void** buffer) {
        auto* reader = static_cast<LibArchiveReader*>(self);
        const Result<std::span<const std::uint8_t>> bytes = reader->decompression_->Next();
        if (!bytes) {
            reader->decompression_failure_ = bytes.message();
            archive_set_error(a, EIO, "%s", bytes.message().c_str());
            return -1;
        }
        *buffer = bytes->data();
        return static_cast<la_ssize_t>(bytes->size());
    }

    Result<std::optional<ArchiveMember>> Next() override {
        // A bare compressed file is its one member: nothing follows it to pass over to.
        if (in_member_ && Bare()) ended_ = true;
        if (ended_) return std::optional<ArchiveMember>();
        if (const Status passed = PassOver(); !passed) return passed.failure();
        const Utf8Names utf8_names;
        archive_entry* entry = nullptr;
        const int status = archive_read_next_header(a_, &entry);
        in_member_ = false;
        ended_ = status == ARCHIVE_EOF;
        if (ended_) return std::optional<ArchiveMember>();
        if (status < ARCHIVE_WARN || entry == nullptr)
            return Failure{FailureKind::kUnreadable, ErrorText("the archive cannot be read")};
        ArchiveMember member;
        const char* name = archive_entry_pathname(entry);
        member.name = name != nullptr ? name : "";
        member.regular = archive_entry_filetype(entry) == AE_IFREG;
        if (archive_entry_size_is_set(entry) != 0 && archive_entry_size(entry) >= 0)
            member.size = static_cast<std::uint64_t>(archive_entry_size(entry));
        member.encrypted = archive_entry_is_encrypted(entry) != 0;
        current_ = member;
        in_member_ = true;
        member_ended_ = false;
        given_ = 0;
        return std::optional<ArchiveMember>(std::move(member));
    }

    Result<std::size_t> Read(std::span<std::uint8_t> out) override {
        const la_ssize_t n = archive_read_data(a_, out.data(), out.size());
        if (n < 0) return Failure{FailureKind::kUnreadable, ErrorText("the member cannot be read")};
        // libarchive may end a member where its decompression failed: the failure stands.
        if (n == 0 && !decompression_failure_.empty())
            return Failure{FailureKind::kUnreadable, decompression_failure_};
        if (n == 0) member_ended_ = true;
        given_ += static_cast<std::uint64_t>(n);
        return static_cast<std::size_t>(n);
    }

    Status Finish() override {
        // A member of an archive that is not compressed as a whole has checks of its own.
        if (!decompression_) return Done();
        while (true) {
            const Result<std::optional<ArchiveMember>> next = Next();
            if (!next) return next.failure();
            if (!*next) break;
        }
        // The format stops at its end marker; the compression may hold more, and its last
        // checks come at its very end.
        while (true) {
            const Result<std::span<const std::uint8_t>> bytes = decompression_->Next();
            if (!bytes) return bytes.failure();
            if (bytes->empty()) return Done();
            if (Status spent = Spend(bytes->size(), "to its end"); !spent) return spent;
        }
    }

    std::string Kind() const override {
        const std::string filter = decompression_ ? decompression_->Filter() : std::string();
        const int format = archive_format(a_);
        switch (format & ARCHIVE_FORMAT_BASE_MASK) {
            case ARCHIVE_FORMAT_ZIP: return "zip";
            case ARCHIVE_FORMAT_7ZIP: return "7z";
            case ARCHIVE_FORMAT_RAR:
            case ARCHIVE_FORMAT_RAR_V5: return "rar";
            case ARCHIVE_FORMAT_TAR: return filter.empty() ? "tar" : "tar." + filter;
            case ARCHIVE_FORMAT_RAW: return filter.empty() ? "raw" : filter;
            default: break;
        }
        const char* name = archive_format_name(a_);
        return name != nullptr ? name : "archive";
    }

    bool Bare() const override {
        return (archive_format(a_) & ARCHIVE_FORMAT_BASE_MASK) == ARCHIVE_FORMAT_RAW;
    }

  private:
    std::string ErrorText(const char* fallback) const {
        if (!decompression_failure_.empty()) return decompression_failure_;
        const char* text = archive_error_string(a_);
        return text != nullptr && *text != '\0' ? text : fallback;
    }

    // Whether libarchive, skipping the rest of a member, would decompress it: it is then read
    // here, counted, instead. Reading also passes the members of a solid 7z that this
    // libarchive fails to skip (those of a multiple of 64 KiB).
    bool DecompressesToSkip() const {
        const int format = archive_format(a_) & ARCHIVE_FORMAT_BASE_MASK;
        return decompression_ || format == ARCHIVE_FORMAT_7ZIP || format == ARCHIVE_FORMAT_RAR ||
               format == ARCHIVE_FORMAT_RAR_V5;
    }

    // A refusal is kNotFat, as a bomb's is; a failing stream kUnreadable.
    Failure Refused(const std::string& what) const {
        return Failure{FailureKind::kNotFat,
                       "passing over its members would decompress more than " + SizeWords(budget_) +
                           ", more than any diskette collection holds; the archive is not "
                           "read " +
                           what};
    }

    Status Spend(std::uint64_t bytes, const std::string& what) {
        if (bytes > budget_left_) return Refused(what);
        budget_left_ -= bytes;
        return Done();
    }

    // The rest of the current member, read and counted against the budget; one that declares
    // more than is left is refused before a byte of it is read.
    Status PassOver() {
        if (!in_member_ || member_ended_ || !DecompressesToSkip()) return Done();
        const std::string past = "past " + current_.name;
        if (current_.size && *current_.size > budget_)
            return Failure{FailureKind::kNotFat,
                           current_.name + " declares " + std::to_string(*current_.size) +
                               " bytes, more than any diskette collection holds; the archive "
                               "is not read past it"};
        if (current_.size && *current_.size > given_ && *current_.size - given_ > budget_left_)
            return Refused(past);
        std::array<std::uint8_t, kBlock> scratch{};
        while (true) {
            const la_ssize_t n = archive_read_data(a_, scratch.data(), scratch.size());
            if (n < 0)
                return Failure{FailureKind::kUnreadable, ErrorText("the member cannot be read")};
            if (n == 0) break;
            if (Status spent = Spend(static_cast<std::uint64_t>(n), past); !spent) return spent;
        }
        member_ended_ = true;
        return Done();
    }

    archive* a_;
    std::unique_ptr<Decompression> decompression_;
    std::string decompression_failure_;
    std::uint64_t budget_;
    std::uint64_t budget_left_;
    ArchiveMember current_;
    bool ended_ = false;  // libarchive reads no header past the last
    bool in_member_ = false;
    bool member_ended_ = false;
    std::uint64_t given_ = 0;  // bytes of the current member read by the caller
};

Result<std::unique_ptr<ArchiveReader>> Open(const std::string& path,
                                            std::uint64_t pass_over_budget) {
    Result<std::unique_ptr<Decompression>> decompression = OpenDecompression(path);
    if (!decompression) return decompression.failure();
    archive* a = archive_read_new();
    if (a == nullptr) return Failure{FailureKind::kUnreadable, "no memory for the archive reader"};
    // Only the archive formats of diskette collections: the others libarchive knows (mtree,
    // cpio, ISO 9660, ...) could take a text file for one. Raw comes last in its bids, and
    // reads a bare compressed image as the one member it is.
    archive_read_support_format_zip(a);
    archive_read_support_format_7zip(a);
    archive_read_support_format_tar(a);
    archive_read_support_format_gnutar(a);
    archive_read_support_format_rar(a);
    archive_read_support_format_rar5(a);
    archive_read_support_format_raw(a);
    auto reader =
        std::make_unique<LibArchiveReader>(a, std::move(*decompression), pass_over_budget);
    const int opened =
        reader->decompression() != nullptr
            ? archive_read_open(a, reader.get(), nullptr, &LibArchiveReader::Give, nullptr)
            : archive_read_open_filename(a, path.c_str(), kBlock);
    if (opened != ARCHIVE_OK) {
        const char* text = archive_error_string(a);
        return Failure{FailureKind::kUnreadable, text != nullptr ? text : "cannot be opened"};
    }
    return std::unique_ptr<ArchiveReader>(std::move(reader));
}

}  // namespace

}  // namespace tvl::image

extern "C" {
// The loader looks the entry point up by this name (kArchiveModuleSymbol).
// NOLINTBEGIN(readability-identifier-naming)
__attribute__((
    visibility("default"))) extern const tvl::image::ArchiveModuleEntry tvl_archive_module;
const tvl::image::ArchiveModuleEntry tvl_archive_module = {TAVELLO_VERSION, &tvl::image::Open};
// NOLINTEND(readability-identifier-naming)
}
