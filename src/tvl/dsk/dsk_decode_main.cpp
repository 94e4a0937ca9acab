// tvl-dsk: decodes one ImageDisk, TeleDisk or CopyQM image, given on standard input, to the raw
// sectors of the diskette on standard output, in logical order. The directory stage runs it as
// a child under limits it sets before this program starts (time, memory, no core file),
// because the decoding library crashes on some damaged images: a crash here ends this process
// only, and is reported as that image's failure.
//
//   tvl-dsk imd|tele|copyqm  < image  > sectors
//
// Exit 0 with the sectors written; 1 with one line on standard error saying why not.
#include <cstddef>
// libdsk's header uses size_t without including what defines it.
#include <libdsk.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/captured_run.hpp"
#include "platform/read_all.hpp"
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

int Decode(const std::string& type) {
    std::string input;
    if (!platform::ReadAll(0, kMaxInput, input))
        return Fail("the image cannot be read, or is larger than 16 MiB");
    const platform::MemoryFile file = platform::MakeMemoryFile("image", input);
    if (file.fd < 0) return Fail(file.error);
    input = std::string();

    dsk_reportfunc_set(Quiet, QuietEnd);
    DSK_PDRIVER drive = nullptr;
    dsk_err_t err = dsk_open(&drive, file.path.c_str(), type.c_str(), nullptr);
    if (err != DSK_ERR_OK) return Fail(Reason(err));
    DSK_GEOMETRY geometry{};
    if (HasParameterBlock(drive)) {
        err = dsk_getgeom(drive, &geometry);
    } else {
        err = Dos1Geometry(drive, geometry) ? DSK_ERR_OK : DSK_ERR_BADFMT;
    }
    if (err != DSK_ERR_OK) {
        dsk_close(&drive);
        return Fail("no PC diskette geometry: " + Reason(err));
    }
    const std::uint64_t sectors =
        std::uint64_t{geometry.dg_cylinders} * geometry.dg_heads * geometry.dg_sectors;
    const std::uint64_t bytes = sectors * geometry.dg_secsize;
    if (bytes == 0 || bytes > kMaxOutput) {
        dsk_close(&drive);
        return Fail("a geometry of " + std::to_string(bytes) + " bytes, no PC diskette's");
    }
    std::vector<unsigned char> out(static_cast<std::size_t>(bytes), 0);
    // A sector the image lacks stays zero, as an unformatted one reads.
    for (std::uint64_t s = 0; s < sectors; ++s)
        dsk_lread(drive, &geometry, out.data() + s * geometry.dg_secsize,
                  static_cast<dsk_lsect_t>(s));
    dsk_close(&drive);
    const bool written = platform::WriteAll(
        1, std::string_view(reinterpret_cast<const char*>(out.data()), out.size()));
    return written ? 0 : Fail("the sectors cannot be written");
}

}  // namespace

#if defined(__SANITIZE_ADDRESS__)
// Under the sanitizers the decoding library's own allocations, never freed before the exit,
// would be reported as leaks and turn a decoded image into a failure.
extern "C" const char* __lsan_default_options();  // NOLINT(readability-identifier-naming)
extern "C" const char* __lsan_default_options() { return "detect_leaks=0"; }
#endif

int main(int argc, char** argv) {
    if (argc != 2) return Fail("usage: tvl-dsk imd|tele|copyqm < image > sectors");
    const std::string_view type = argv[1];
    if (type != "imd" && type != "tele" && type != "copyqm") return Fail("unknown image type");
    return Decode(std::string(type));
}
