/*
 * Turns a diskette image held in one of three container formats into plain sectors by running a
 * helper program under limits and capturing what it prints. The kind picks the driver word for the
 * helper's command line and the names used elsewhere, and its full name goes into the failure
 * messages. DecodeSectors reports each failure as kNotFat with a sentence starting "not a readable
 * ...", and returns the captured output only after an exit code of 0.
 */
#include "directory/sector_container.hpp"

#include <cstring>

#include "platform/captured_run.hpp"
#include "platform/child_process.hpp"

namespace tvl {

namespace {

// The messages print this cast to int, so a fraction would be dropped: 2.5 would read as 2.
constexpr double kDecodeSeconds = 20;
constexpr const char* kHelper = "tvl-dsk";

const char* DriverName(SectorContainer kind) {
    switch (kind) {
        case SectorContainer::kImageDisk: return "imd";
        case SectorContainer::kTeleDisk: return "tele";
        case SectorContainer::kCopyQm: return "copyqm";
        case SectorContainer::kNone: break;
    }
    return "";
}

// Text without a newline comes back whole; text that starts with one comes back empty, which
// DecodeSectors then treats as no reason given.
std::string FirstLine(std::string text) {
    const auto end = text.find('\n');
    if (end != std::string::npos) text.erase(end);
    return text;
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

Result<std::string> DecodeSectors(SectorContainer kind, std::string_view image) {
    const std::string unreadable = std::string("not a readable ") + ContainerName(kind) + " image";
    const std::string helper = platform::FindProgram(kHelper, {TVL_MODULES_FROM_BIN});
    if (helper.empty())
        return Failure{FailureKind::kNotFat,
                       unreadable + " here: its decoder " + kHelper + " is not installed"};
    // Far more than any diskette needs: 256 MiB, 10 seconds of processor time, no core file, and
    // no more output than the largest diskette's sectors.
    platform::ProcessLimits limits;
#if defined(__SANITIZE_ADDRESS__)
    // The address sanitizer's shadow memory takes terabytes of address space: time and core
    // files are limited all the same.
    limits.memory_bytes = 0;
#else
    limits.memory_bytes = 256u * 1024 * 1024;
#endif
    // This counts processor time only. A helper that merely waits uses almost none, so
    // kDecodeSeconds has to bound the whole run as well.
    limits.cpu_seconds = 10;
    limits.core_files = false;
    limits.max_output = 8u * 1024 * 1024;
    const platform::CapturedRun run =
        platform::RunCaptured({helper, DriverName(kind)}, "/", image, kDecodeSeconds, limits);
    if (!run.error.empty())
        return Failure{FailureKind::kNotFat, unreadable + " here: " + run.error};
    // The time and output limits are tested before the signal, so a run that hit one of them and
    // also died by a signal is reported by the limit.
    if (run.timed_out)
        return Failure{FailureKind::kNotFat, unreadable + " (its decoding took more than " +
                                                 std::to_string(static_cast<int>(kDecodeSeconds)) +
                                                 " seconds)"};
    if (run.too_much)
        return Failure{FailureKind::kNotFat,
                       unreadable + " (its decoder gave more than any diskette holds)"};
    if (run.exit.signaled)
        return Failure{FailureKind::kNotFat, unreadable + " (its decoder was stopped by " +
                                                 ::strsignal(run.exit.signal) + ")"};
    if (run.exit.code != 0) {
        const std::string why = FirstLine(run.err);
        return Failure{FailureKind::kNotFat,
                       unreadable + (why.empty() ? std::string() : " (" + why + ")")};
    }
    return run.out;
}

}  // namespace tvl
