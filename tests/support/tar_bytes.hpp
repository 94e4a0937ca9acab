// Tar archives made byte by byte, for archives no tar program would write: millions of members,
// a header that declares more than follows it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace tavello::testing {

// One ustar header for a regular file of `declared` bytes (in base 256 past the octal field's
// reach, as GNU tar writes it), then `data` padded to the next 512-byte block.
inline std::string TarMember(std::string_view name, std::uint64_t declared,
                             std::string_view data = {}) {
    std::string header(512, '\0');
    header.replace(0, name.size(), name);
    header.replace(100, 8, "0000644", 8);
    header.replace(108, 8, "0000000", 8);
    header.replace(116, 8, "0000000", 8);
    if (declared < (std::uint64_t{1} << 33)) {
        char octal[13];
        std::snprintf(octal, sizeof octal, "%011llo", static_cast<unsigned long long>(declared));
        header.replace(124, 12, octal, 12);
    } else {
        header[124] = static_cast<char>(0x80);
        for (int i = 0; i < 8; ++i)
            header[135 - i] = static_cast<char>((declared >> (8 * i)) & 0xFF);
    }
    header.replace(136, 12, "00000000000", 12);
    header.replace(148, 8, "        ", 8);
    header[156] = '0';
    header.replace(257, 8,
                   "ustar\0"
                   "00",
                   8);
    unsigned sum = 0;
    for (const char c : header) sum += static_cast<unsigned char>(c);
    char checksum[8];
    std::snprintf(checksum, sizeof checksum, "%06o", sum);
    header.replace(148, 7, checksum, 7);
    std::string member = header + std::string(data);
    member.append((512 - data.size() % 512) % 512, '\0');
    return member;
}

// The two zero blocks that end an archive.
inline std::string TarEnd() { return std::string(1024, '\0'); }

}  // namespace tavello::testing
