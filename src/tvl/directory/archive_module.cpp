// The archive module: libarchive behind the ArchiveReader of the directory stage.
#include "directory/archive_module.hpp"

#include <archive.h>
#include <archive_entry.h>

namespace tvl {

namespace {

// Walks an open libarchive handle: Next moves to a member, and Read then gives that member's
// bytes. The reader owns the handle and frees it, so copying is ruled out, as two copies would
// free it twice.
class LibArchiveReader : public ArchiveReader {
  public:
    explicit LibArchiveReader(archive* a) : a_(a) {}
    ~LibArchiveReader() override { archive_read_free(a_); }
    LibArchiveReader(const LibArchiveReader&) = delete;
    LibArchiveReader& operator=(const LibArchiveReader&) = delete;

    Result<std::optional<ArchiveMember>> Next() override {
        archive_entry* entry = nullptr;
        const int status = archive_read_next_header(a_, &entry);
        // The end of the archive is a success that holds no member, distinct from a failure.
        if (status == ARCHIVE_EOF) return std::optional<ArchiveMember>();
        // Libarchive's codes fall as they get worse, so a mere warning passes and its header is
        // used, while failed and fatal results are refused.
        if (status < ARCHIVE_WARN || entry == nullptr)
            return Failure{FailureKind::kUnreadable, ErrorText("the archive cannot be read")};
        ArchiveMember member;
        const char* name = archive_entry_pathname(entry);
        member.name = name != nullptr ? name : "";
        member.regular = archive_entry_filetype(entry) == AE_IFREG;
        // Some formats do not record a size; the member's size is then left unset. The test for a
        // negative value comes before the cast, which would turn it into a huge number.
        if (archive_entry_size_is_set(entry) != 0 && archive_entry_size(entry) >= 0)
            member.size = static_cast<std::uint64_t>(archive_entry_size(entry));
        member.encrypted = archive_entry_is_encrypted(entry) != 0;
        return std::optional<ArchiveMember>(std::move(member));
    }

    Result<std::size_t> Read(std::span<std::uint8_t> out) override {
        // Zero marks the end of the member's data, and any negative code is taken as a failure.
        const la_ssize_t n = archive_read_data(a_, out.data(), out.size());
        if (n < 0) return Failure{FailureKind::kUnreadable, ErrorText("the member cannot be read")};
        return static_cast<std::size_t>(n);
    }

    // Libarchive settles the format while reading the first header, so this is meaningful only
    // after Next. A gzip-compressed tar gives "tar.gz", a bare xz file "xz".
    std::string Kind() const override {
        std::string filter;
        switch (archive_filter_code(a_, 0)) {
            case ARCHIVE_FILTER_GZIP: filter = "gz"; break;
            case ARCHIVE_FILTER_BZIP2: filter = "bz2"; break;
            case ARCHIVE_FILTER_XZ: filter = "xz"; break;
            case ARCHIVE_FILTER_ZSTD: filter = "zst"; break;
            case ARCHIVE_FILTER_LZMA: filter = "lzma"; break;
            // A filter not named above leaves the text empty, so a tar behind it is reported as
            // plain "tar".
            default: break;
        }
        const int format = archive_format(a_);
        // The mask drops the bits that tell variants apart, so ustar and GNU tar both count as
        // tar.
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
        // Libarchive gives null when it has recorded no error, so the fallback keeps the message
        // from being empty.
        const char* text = archive_error_string(a_);
        return text != nullptr && *text != '\0' ? text : fallback;
    }

    archive* a_;
};

// Until the reader is made, the handle has no owner and the failure path must free it by hand;
// afterwards the reader's destructor does so.
Result<std::unique_ptr<ArchiveReader>> Open(const std::string& path) {
    archive* a = archive_read_new();
    if (a == nullptr) return Failure{FailureKind::kUnreadable, "no memory for the archive reader"};
    archive_read_support_filter_all(a);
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
    if (archive_read_open_filename(a, path.c_str(), 64 * 1024) != ARCHIVE_OK) {
        const char* text = archive_error_string(a);
        // Built before the handle is freed, because the error text belongs to the handle.
        Failure failure{FailureKind::kUnreadable, text != nullptr ? text : "cannot be opened"};
        archive_read_free(a);
        return failure;
    }
    return std::unique_ptr<ArchiveReader>(std::make_unique<LibArchiveReader>(a));
}

}  // namespace

}  // namespace tvl

extern "C" {
// The loader looks the entry point up by this name (kArchiveModuleSymbol).
// NOLINTNEXTLINE(readability-identifier-naming)
__attribute__((visibility("default"))) extern const tvl::ArchiveModuleEntry tvl_archive_module;
// Open has internal linkage, so other code reaches it through the pointer in this table.
const tvl::ArchiveModuleEntry tvl_archive_module = {TAVELLO_VERSION, &tvl::Open};
}
