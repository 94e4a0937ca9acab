// The DOS error numbers a file operation can end with, as the fatal report shows them.
#pragma once

namespace dos::dos_error {

inline constexpr int kFileNotFound = 53;
inline constexpr int kDiskFull = 61;
inline constexpr int kInputPastEnd = 62;
inline constexpr int kCannotCreate = 67;
inline constexpr int kWriteProtected = 70;
inline constexpr int kNotReady = 71;
inline constexpr int kDiskFault = 72;
inline constexpr int kPathError = 75;  // any other refusal: a folder in the way, a bad name

}  // namespace dos::dos_error
