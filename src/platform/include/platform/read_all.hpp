// Reading a descriptor to its end, as a filter program reads its standard input.
#pragma once

#include <cstddef>
#include <string>

namespace platform {

// Appends every byte up to the end to `bytes`; false when the descriptor fails or gives more
// than `max_bytes`.
bool ReadAll(int fd, std::size_t max_bytes, std::string& bytes);

}  // namespace platform
