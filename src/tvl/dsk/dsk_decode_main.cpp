// tvl-dsk: decodes ImageDisk, TeleDisk and CopyQM images to the raw sectors of their diskette,
// in logical order, one request after another over its standard input and output (frames, as
// platform::WriteFrame writes them). The directory stage keeps one running per thread under
// limits it sets before this program reads its first request (memory, no core file, a ceiling
// of processor time; each image then has a share of its own), because the decoding library
// crashes on some damaged images: a crash here ends this process only, and is reported as
// that image's failure; the next image is decoded by a fresh process.
//
// A reply gives the sectors, then each sector the image records as read with a data error or
// holds no data for (4-byte index, 1-byte kind: 'E' data error, 'U' unavailable), then the
// sector size and the number of marks (4 bytes each), all little-endian, then '0'; or the
// reason there are no sectors, then '1'.
//
//   tvl-dsk serve SECONDS  < requests  > replies
//
// Exit 0 at the end of the requests; 1 with one line on standard error when they cannot be
// read or answered.
#include <cstddef>
// libdsk's header uses size_t without including what defines it.
#include <libdsk.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/captured_run.hpp"
#include "platform/write_all.hpp"

namespace {

// The largest container taken and the largest diskette given back: far above any PC
// diskette's, far below what could hurt.
constexpr std::size_t kMaxInput = 16 * 1024 * 1024;
constexpr std::size_t kMaxOutput = 8 * 1024 * 1024;

// The library reports a short read of a cut image as a system error with whatever errno held.
std::string Reason(dsk_err_t err) {
    if (err == DSK_ERR_SYSERR) return "damaged or cut short";
    return dsk_strerror(err);
}

int Fail(const std::string& text) {
    platform::WriteAll(2, text + "\n");
    return 1;
}

void Quiet(const char*) {}
void QuietEnd() {}

// A DOS 1.x diskette has no parameter block for the library to read the geometry from; the
// media byte at the start of the FAT (sector 2 of track 0) tells it.
bool Dos1Geometry(DSK_PDRIVER drive, DSK_GEOMETRY& geometry) {
    if (dg_stdformat(&geometry, FMT_160K, nullptr, nullptr) != DSK_ERR_OK) return false;
    std::vector<unsigned char> sector(512);
    if (dsk_pread(drive, &geometry, sector.data(), 0, 0, 2) != DSK_ERR_OK) return false;
    // A FAT begins with the media byte and two bytes of ones; the media byte alone begins the
    // second sector of one booter in 64.
    if (sector[1] != 0xFF || sector[2] != 0xFF) return false;
    dsk_format_t format = FMT_UNKNOWN;
    switch (sector[0]) {
        case 0xFE: format = FMT_160K; break;
        case 0xFC: format = FMT_180K; break;
        case 0xFF: format = FMT_320K; break;
        case 0xFD: format = FMT_360K; break;
        default: return false;
    }
    return dg_stdformat(&geometry, format, nullptr, nullptr) == DSK_ERR_OK;
}

// Whether the boot sector (the first sector of track 0) holds a parameter block the library
// can take the geometry from: a media descriptor and a sector size it could be.
bool HasParameterBlock(DSK_PDRIVER drive) {
    DSK_GEOMETRY first{};
    if (dg_stdformat(&first, FMT_160K, nullptr, nullptr) != DSK_ERR_OK) return false;
    std::vector<unsigned char> boot(512);
    if (dsk_pread(drive, &first, boot.data(), 0, 0, 1) != DSK_ERR_OK) return true;
    const unsigned sector_size = boot[11] | (boot[12] << 8);
    const bool media = boot[21] == 0xF0 || boot[21] >= 0xF8;
    return media && sector_size >= 128 && sector_size <= 4096 &&
           (sector_size & (sector_size - 1)) == 0;
}

// The sectors of one image, or why there are none.
struct Decoded {
    bool ok = false;
    std::string bytes;  // the sectors, else the reason
    std::string marks;  // each marked sector's index and kind, as the reply gives them
    std::uint32_t marked = 0;
};

void PutWord(std::string& out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>((value >> shift) & 0xFF);
}

// What the image records of a sector the library could not give whole: its data read with an
// error (the bytes are those the image holds), or no data at all (ImageDisk's "unavailable",
// TeleDisk's sector without data, a sector missing from its track).
char MarkOf(dsk_err_t err) {
    if (err == DSK_ERR_OK) return 0;
    return err == DSK_ERR_DATAERR ? 'E' : 'U';
}

// The geometry of a diskette whose first sectors give none (a booter, a non-DOS diskette): the
// largest PC format whose last sector the image holds. A smaller format's last sector is there
// on a larger diskette too, so they are tried from the largest down.
bool StandardGeometry(DSK_PDRIVER drive, DSK_GEOMETRY& geometry) {
    for (const dsk_format_t format :
         {FMT_1440K, FMT_1200K, FMT_720K, FMT_360K, FMT_320K, FMT_180K, FMT_160K}) {
        if (dg_stdformat(&geometry, format, nullptr, nullptr) != DSK_ERR_OK) continue;
        std::vector<unsigned char> sector(geometry.dg_secsize);
        const auto last = static_cast<dsk_lsect_t>(
            std::uint64_t{geometry.dg_cylinders} * geometry.dg_heads * geometry.dg_sectors - 1);
        const dsk_err_t err = dsk_lread(drive, &geometry, sector.data(), last);
        if (err == DSK_ERR_OK || err == DSK_ERR_DATAERR) return true;
    }
    return false;
}

Decoded Failed(std::string why) { return {false, std::move(why), {}, 0}; }

Decoded Decode(const std::string& type, std::string_view input) {
    platform::MemoryFile file = platform::MakeMemoryFile("image", input);
    if (file.fd < 0) return Failed(file.error);
    DSK_PDRIVER drive = nullptr;
    dsk_err_t err = dsk_open(&drive, file.path.c_str(), type.c_str(), nullptr);
    if (err != DSK_ERR_OK) {
        platform::CloseMemoryFile(file);
        return Failed(Reason(err));
    }
    Decoded decoded;
    DSK_GEOMETRY geometry{};
    if (HasParameterBlock(drive)) {
        err = dsk_getgeom(drive, &geometry);
    } else {
        err = Dos1Geometry(drive, geometry) ? DSK_ERR_OK : DSK_ERR_BADFMT;
    }
    if (err != DSK_ERR_OK && StandardGeometry(drive, geometry)) err = DSK_ERR_OK;
    const std::uint64_t sectors =
        std::uint64_t{geometry.dg_cylinders} * geometry.dg_heads * geometry.dg_sectors;
    const std::uint64_t bytes = sectors * geometry.dg_secsize;
    if (err != DSK_ERR_OK) {
        decoded = Failed("no PC diskette geometry: " + Reason(err));
    } else if (bytes == 0 || bytes > kMaxOutput) {
        decoded = Failed("a geometry of " + std::to_string(bytes) + " bytes, no PC diskette's");
    } else {
        decoded.ok = true;
        // Room for the reply's end too, when no sector is marked.
        decoded.bytes.reserve(static_cast<std::size_t>(bytes) + 9);
        decoded.bytes.assign(static_cast<std::size_t>(bytes), '\0');
        // A sector the image holds no data for reads as zeros, as an unformatted one does.
        for (std::uint64_t s = 0; s < sectors; ++s) {
            char* sector = decoded.bytes.data() + s * geometry.dg_secsize;
            const char mark =
                MarkOf(dsk_lread(drive, &geometry, sector, static_cast<dsk_lsect_t>(s)));
            if (mark == 0) continue;
            if (mark == 'U') std::fill_n(sector, geometry.dg_secsize, '\0');
            PutWord(decoded.marks, static_cast<std::uint32_t>(s));
            decoded.marks += mark;
            ++decoded.marked;
        }
        decoded.bytes += decoded.marks;
        PutWord(decoded.bytes, static_cast<std::uint32_t>(geometry.dg_secsize));
        PutWord(decoded.bytes, decoded.marked);
    }
    dsk_close(&drive);
    platform::CloseMemoryFile(file);
    return decoded;
}

// Request after request until the input ends: each the driver's name, a newline and the
// image; each reply the sectors, their marks and "0", or why not and "1". Each image has `seconds`
// of processor time of its own.
int Serve(unsigned seconds) {
    dsk_reportfunc_set(Quiet, QuietEnd);
    platform::KeepFreedMemory();
    std::string request;
    while (true) {
        const platform::FrameRead read = platform::ReadFrame(0, kMaxInput + 16, request);
        if (read == platform::FrameRead::kEnd) return 0;
        if (read == platform::FrameRead::kFailed) return Fail("a request cut short or too large");
        const auto newline = request.find('\n');
        const std::string type = request.substr(0, std::min(newline, request.size()));
        Decoded decoded;
        if (newline == std::string::npos || (type != "imd" && type != "tele" && type != "copyqm")) {
            decoded = Failed("unknown image type");
        } else if (request.size() - newline - 1 > kMaxInput) {
            decoded = Failed("the image is larger than 16 MiB");
        } else if (!platform::LimitProcessorTimeFromNow(seconds)) {
            decoded = Failed("its processor time cannot be limited");
        } else {
            decoded = Decode(type, std::string_view(request).substr(newline + 1));
        }
        request = std::string();
        decoded.bytes += decoded.ok ? '0' : '1';
        if (!platform::WriteFrame(1, decoded.bytes)) return Fail("the reply cannot be written");
    }
}

}  // namespace

#if defined(__SANITIZE_ADDRESS__)
// Under the sanitizers the decoding library's own allocations, never freed before the exit,
// would be reported as leaks and turn a decoded image into a failure.
extern "C" const char* __lsan_default_options();  // NOLINT(readability-identifier-naming)
extern "C" const char* __lsan_default_options() { return "detect_leaks=0"; }
#endif

int main(int argc, char** argv) {
    unsigned seconds = 0;
    if (argc == 3 && std::string_view(argv[1]) == "serve") {
        for (const char* c = argv[2]; *c >= '0' && *c <= '9' && seconds < 3600; ++c)
            seconds = seconds * 10 + static_cast<unsigned>(*c - '0');
    }
    if (seconds == 0) return Fail("usage: tvl-dsk serve SECONDS < requests > replies");
    return Serve(seconds);
}
