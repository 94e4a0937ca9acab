// Descriptors 0, 1 and 2 as the program expects them at its start.
#pragma once

namespace platform {

// Puts /dev/null on each of descriptors 0, 1 and 2 that is closed, so that no file the program
// opens later (the signal pipe, a work file) takes its number and is read as keys or written
// as the screen. A closed standard input then reads as an empty one; a closed standard output
// or error gets /dev/null open for reading only, so that writing to it still fails as it did.
// Returns false when a closed one could not be filled.
bool FillClosedStandardDescriptors();

}  // namespace platform
