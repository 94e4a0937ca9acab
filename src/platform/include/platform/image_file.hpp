// The sources a diskette's directory is read from: an image file or a block device, opened
// read-only and read by offset, or a folder where a diskette is mounted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace platform {

// What a path names, found without opening it, so that a pipe or a terminal is never read.
enum class SourceKind {
    kMissing,
    kRegularFile,
    kBlockDevice,
    kFolder,
    kFifo,
    kCharDevice,
    kSocket,
    kUnreadable,  // stat failed for another reason: a symlink loop, a denied search, ...
};

struct SourceInspection {
    SourceKind kind = SourceKind::kMissing;
    std::string error;  // the system's words, for kMissing and kUnreadable
};

SourceInspection InspectSource(const std::string& path);

// An image file or a block device, open read-only. Nothing is read until asked for, and only
// the bytes asked for are read.
class ImageFile {
  public:
    // Opens the path read-only, refusing anything that is not a regular file or a block
    // device once open (the path may have changed since it was inspected). Null and `error`
    // set on failure.
    static std::unique_ptr<ImageFile> Open(const std::string& path, std::string& error);
    ~ImageFile();
    ImageFile(const ImageFile&) = delete;
    ImageFile& operator=(const ImageFile&) = delete;

    // Bytes in the file or on the device.
    std::uint64_t size() const { return size_; }

    // Reads up to out.size() bytes at `offset`; fewer only at the end. `error` is set (and -1
    // returned) when the system refuses the read, as a failing drive does.
    long long ReadAt(std::uint64_t offset, std::span<std::uint8_t> out, std::string& error);

  private:
    ImageFile(int fd, std::uint64_t size) : fd_(fd), size_(size) {}

    int fd_;
    std::uint64_t size_;
};

}  // namespace platform
