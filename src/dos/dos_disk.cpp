/*
 * Folds a name to upper case, changing only ASCII a to z.
 */
#include "dos/dos_disk.hpp"

namespace dos {

std::string DosName(std::string_view name) {
    std::string upper(name);
    for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return upper;
}

}  // namespace dos
