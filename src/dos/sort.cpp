/*
 * Sorts names in place with a Shell sort, comparing at most the first kNameKeyLength characters as
 * unsigned bytes. Equal keys are not swapped when compared, yet the wide gaps can still change
 * their order.
 */
#include "dos/sort.hpp"

#include <algorithm>
#include <array>
#include <utility>

namespace dos {

namespace {
// The last gap must be 1: that pass guarantees the order, the wider ones shorten its moves.
constexpr std::array<std::size_t, 4> kGaps = {31, 7, 3, 1};
}  // namespace

bool NameKeyLess(std::string_view a, std::string_view b) {
    a = a.substr(0, std::min(a.size(), kNameKeyLength));
    b = b.substr(0, std::min(b.size(), kNameKeyLength));
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const auto x = static_cast<unsigned char>(a[i]);
        const auto y = static_cast<unsigned char>(b[i]);
        if (x != y) return x < y;
    }
    return a.size() < b.size();
}

void SortByNameKey(std::span<std::string> names) {
    const std::size_t count = names.size();
    for (const std::size_t gap : kGaps) {
        if (count <= gap) continue;
        for (std::size_t k = 0; k + gap < count; ++k) {
            // Walks down from k in steps of the gap while the pair is out of order.
            for (std::size_t j = k + 1; j >= 1;) {
                std::string& upper = names[j - 1 + gap];
                std::string& lower = names[j - 1];
                if (!NameKeyLess(upper, lower)) break;
                std::swap(upper, lower);
                // j is one-based and unsigned: without this stop the subtraction would reach 0 or
                // wrap.
                if (j <= gap) break;
                j -= gap;
            }
        }
    }
}

}  // namespace dos
