// The order of the diskette's file names on the label.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace dos {

// Names are ordered by their first 12 characters (a name and its extension).
inline constexpr std::size_t kNameKeyLength = 12;

// Compares the first 12 characters of two names as unsigned bytes; a key that is a beginning
// of the other is the smaller.
bool NameKeyLess(std::string_view a, std::string_view b);

// Sorts the names in place by NameKeyLess: an insertion sort over the gaps 31, 7, 3 and 1.
// It is not stable, and names with equal keys keep the order this sort gives them, which is
// the order the label has always shown.
void SortByNameKey(std::span<std::string> names);

}  // namespace dos
