#include "image/sector_container.hpp"

#include <optional>
#include <utility>

#include "platform/captured_run.hpp"
#include "platform/child_process.hpp"

namespace tvl::image {

namespace {

// Far more than any diskette needs: 20 seconds, 10 of processor time, 256 MiB, no core
// file, and no more output than the largest diskette's sectors.
constexpr double kDecodeSeconds = 20;
constexpr unsigned kImageCpuSeconds = 10;
constexpr const char* kHelper = "tvl-dsk";
// A child decodes this many images, then a fresh one follows: whatever the library keeps of
// each never adds up to the memory limit.
constexpr std::size_t kImagesPerChild = 256;
// The largest diskette's sectors, and a mark for each of them at the smallest sector size.
constexpr std::size_t kMaxSectorBytes = 8u * 1024 * 1024;
constexpr std::size_t kMarkBytes = 5;
constexpr std::size_t kReplyEnd = 9;  // the sector size, the number of marks, the status
constexpr std::size_t kMaxReply = kMaxSectorBytes + kMaxSectorBytes / 128 * kMarkBytes + kReplyEnd;

const char* DriverName(SectorContainer kind) {
    switch (kind) {
        case SectorContainer::kImageDisk: return "imd";
        case SectorContainer::kTeleDisk: return "tele";
        case SectorContainer::kCopyQm: return "copyqm";
        case SectorContainer::kNone: break;
    }
    return "";
}

platform::ProcessLimits DecoderLimits() {
    platform::ProcessLimits limits;
#if defined(__SANITIZE_ADDRESS__)
    // The address sanitizer's shadow memory takes terabytes of address space: time and core
    // files are limited all the same.
    limits.memory_bytes = 0;
#else
    limits.memory_bytes = 256u * 1024 * 1024;
#endif
    // The child's ceiling: each image it decodes has kImageCpuSeconds of its own below it.
    limits.cpu_seconds = kImageCpuSeconds * (kImagesPerChild + 1);
    limits.core_files = false;
    limits.max_output = kMaxReply;
    return limits;
}

std::uint32_t WordAt(std::string_view bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i)
        value |= std::uint32_t{static_cast<unsigned char>(bytes[at + i])} << (8 * i);
    return value;
}

// The sectors and their marks out of a decoded reply (its status byte taken off), or nothing
// when the helper's reply does not hold together.
std::optional<DecodedSectors> SplitReply(std::string reply) {
    if (reply.size() < kReplyEnd - 1) return std::nullopt;
    const std::uint32_t count = WordAt(reply, reply.size() - 4);
    const std::uint32_t sector_size = WordAt(reply, reply.size() - 8);
    const std::size_t marks_bytes = std::size_t{count} * kMarkBytes;
    if (sector_size == 0 || marks_bytes > reply.size() - 8) return std::nullopt;
    const std::size_t marks_at = reply.size() - 8 - marks_bytes;
    DecodedSectors decoded;
    for (std::size_t at = marks_at; at < marks_at + marks_bytes; at += kMarkBytes) {
        const std::uint64_t offset = std::uint64_t{WordAt(reply, at)} * sector_size;
        const char kind = reply[at + 4];
        if (offset + sector_size > marks_at || (kind != 'E' && kind != 'U')) return std::nullopt;
        decoded.marks.push_back(
            {offset, sector_size,
             kind == 'E' ? fat::SectorDamage::kDataError : fat::SectorDamage::kUnavailable});
    }
    reply.resize(marks_at);
    decoded.bytes = std::move(reply);
    return decoded;
}

}  // namespace

const char* ContainerShortName(SectorContainer kind) {
    switch (kind) {
        case SectorContainer::kImageDisk: return "IMD";
        case SectorContainer::kTeleDisk: return "TD0";
        case SectorContainer::kCopyQm: return "CQM";
        case SectorContainer::kNone: break;
    }
    return "";
}

const char* ContainerName(SectorContainer kind) {
    switch (kind) {
        case SectorContainer::kImageDisk: return "ImageDisk";
        case SectorContainer::kTeleDisk: return "TeleDisk";
        case SectorContainer::kCopyQm: return "CopyQM";
        case SectorContainer::kNone: break;
    }
    return "";
}

Result<DecodedSectors> DecodeSectors(SectorContainer kind, std::string_view image) {
    const std::string unreadable = std::string("not a readable ") + ContainerName(kind) + " image";
    // Looked for once by each thread, which keeps its own child.
    thread_local std::string helper = platform::FindProgram(kHelper, {TVL_MODULES_FROM_BIN});
    if (helper.empty())
        return Failure{FailureKind::kNotFat,
                       unreadable + " here: its decoder " + kHelper + " is not installed"};
    thread_local platform::ServingChild decoder({helper, "serve", std::to_string(kImageCpuSeconds)},
                                                DecoderLimits());
    std::string request = DriverName(kind);
    request += '\n';
    request += image;
    const bool fresh = decoder.Answered() == 0;
    platform::ServedReply run = decoder.Ask(request, kDecodeSeconds);
    // A crash after other images may come of what they left behind: this image has a fresh
    // child of its own before the crash is its failure.
    if (!fresh && run.ended && run.exit.Crashed()) run = decoder.Ask(request, kDecodeSeconds);
    if (decoder.Answered() >= kImagesPerChild) decoder.Retire();
    if (!run.error.empty())
        return Failure{FailureKind::kNotFat, unreadable + " here: " + run.error};
    if (run.timed_out)
        return Failure{FailureKind::kNotFat, unreadable + " (its decoding took more than " +
                                                 std::to_string(static_cast<int>(kDecodeSeconds)) +
                                                 " seconds)"};
    if (run.too_much)
        return Failure{FailureKind::kNotFat,
                       unreadable + " (its decoder gave more than any diskette holds)"};
    if (run.ended && run.exit.signaled)
        return Failure{FailureKind::kNotFat, unreadable + " (its decoder was stopped by " +
                                                 platform::SignalName(run.exit.signal) + ")"};
    if (run.ended || run.reply.empty())
        return Failure{FailureKind::kNotFat, unreadable + " (its decoder ended without a reply)"};
    // The reply's last byte says what the rest is: the sectors, or why there are none.
    const bool decoded = run.reply.back() == '0';
    run.reply.pop_back();
    if (!decoded)
        return Failure{FailureKind::kNotFat,
                       unreadable + (run.reply.empty() ? std::string() : " (" + run.reply + ")")};
    std::optional<DecodedSectors> decoded_sectors = SplitReply(std::move(run.reply));
    if (!decoded_sectors)
        return Failure{FailureKind::kNotFat,
                       unreadable + " (its decoder's reply did not hold together)"};
    return std::move(*decoded_sectors);
}

}  // namespace tvl::image
