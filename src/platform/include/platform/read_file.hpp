// Reading a whole file that the user names (a catalogue), refusing before any byte is read
// what is not a regular file: a device or a pipe could be read for ever.
#pragma once

#include <string>

namespace platform {

enum class ReadKind {
    kRead,      // `bytes` holds the file
    kFolder,    // a folder, not read
    kNotAFile,  // a device, a pipe or a socket, not read; `error` names which
    kMissing,   // there is no such file; `error` gives the system's reason
    kFailed,    // it could not be opened or read; `error` gives the system's reason
};

struct FileRead {
    ReadKind kind = ReadKind::kFailed;
    std::string bytes;
    std::string error;
};

FileRead ReadRegularFile(const std::string& path);

}  // namespace platform
