/*
 * Turns the text of a DAT's values into the fields of Rom and Dat, so that the readers share one
 * set of checks. SetRomField passes sizes and digests to a helper that either sets the field or
 * returns the reason it cannot, leaving the field as it was. CompleteDat is for the end of
 * reading, since it fills only what is still empty.
 */
#include "dat/rom_fields.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace tvl::dat {

namespace {

// Lower-case hexadecimal of exactly `digits` digits; an empty value is a digest not given.
std::string TakeDigest(std::string& field, std::string_view value, std::size_t digits,
                       std::string_view what) {
    if (value.empty()) return "";
    const bool hex = std::all_of(value.begin(), value.end(), [](char c) {
        return std::isxdigit(static_cast<unsigned char>(c)) != 0;
    });
    if (!hex || value.size() != digits) {
        // A refused value is quoted up to 64 characters, which keeps the message short.
        return std::string(what) + " \"" + std::string(value.substr(0, 64)) + "\" is not " +
               std::to_string(digits) + " hexadecimal digits";
    }
    // Stored in lower case, so "ABCD1234" and "abcd1234" become the same digest for the byte-wise
    // comparisons of matching.
    field.assign(value);
    std::transform(field.begin(), field.end(), field.begin(), [](char c) {
        return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    });
    return "";
}

std::string TakeSize(Rom& rom, std::string_view value) {
    if (value.empty()) return "";
    int base = 10;
    std::string_view digits = value;
    // "0x10" is read as 16. A bare "0x" stays decimal and is refused at its x.
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        base = 16;
        digits.remove_prefix(2);
    }
    std::uint64_t size = 0;
    const auto [end, error] =
        std::from_chars(digits.data(), digits.data() + digits.size(), size, base);
    // All the digits must be used up, so "12 KB" is refused, as is a number past 64 bits.
    if (error != std::errc() || end != digits.data() + digits.size())
        return "size \"" + std::string(value.substr(0, 64)) + "\" is not a number of bytes";
    rom.size = size;
    return "";
}

}  // namespace

std::string SetRomField(Rom& rom, std::string_view key, std::string_view value) {
    if (key == "name") {
        rom.name.assign(value);
    } else if (key == "size") {
        return TakeSize(rom, value);
    } else if (key == "crc" || key == "crc32") {
        return TakeDigest(rom.crc32, value, 8, "crc");
    } else if (key == "md5") {
        return TakeDigest(rom.md5, value, 32, "md5");
    } else if (key == "sha1") {
        return TakeDigest(rom.sha1, value, 40, "sha1");
    } else if (key == "status" || key == "flags") {
        // Any other word leaves the status as it is and is no error.
        if (value == "baddump") rom.status = RomStatus::kBadDump;
        if (value == "nodump") rom.status = RomStatus::kNoDump;
    }
    return "";
}

void SetHeaderField(Dat& dat, std::string_view key, std::string_view value) {
    if (key == "name") dat.name.assign(value);
    if (key == "description") dat.description.assign(value);
    if (key == "version") dat.version.assign(value);
}

void CompleteDat(Dat& dat) {
    // The name is settled first because the description falls back on it: "lists/set.dat" with
    // neither gets "set.dat" for both.
    if (dat.name.empty()) {
        const std::size_t slash = dat.file.find_last_of('/');
        dat.name = slash == std::string::npos ? dat.file : dat.file.substr(slash + 1);
    }
    if (dat.description.empty()) dat.description = dat.name;
    for (Game& game : dat.games)
        if (game.description.empty()) game.description = game.name;
}

Failure DatFailure(const std::string& file, std::size_t line, const std::string& why) {
    return Failure{FailureKind::kBadContent, file + ":" + std::to_string(line) + ": " + why};
}

}  // namespace tvl::dat
