#include "image/checksums.hpp"

#include <nettle/md5.h>
#include <nettle/sha1.h>
#include <zlib.h>

#include <algorithm>
#include <array>

namespace tvl::image {

// zlib's CRC-32 and nettle's MD5 and SHA-1: both are small, long kept and already on every
// Debian system, where libcrypto would cost the start of each command its weight.
struct Checksums::State {
    Digests digests;
    uLong crc = crc32(0L, Z_NULL, 0);
    md5_ctx md5{};
    sha1_ctx sha1{};
    std::uint64_t bytes = 0;
};

namespace {

std::string Hex(std::span<const std::uint8_t> digest) {
    static const char* digits = "0123456789abcdef";
    std::string text;
    for (const std::uint8_t b : digest) {
        text += digits[b >> 4];
        text += digits[b & 15];
    }
    return text;
}

}  // namespace

Status ChecksumsReady() { return Done(); }

Checksums::Checksums(Digests digests) : state_(std::make_unique<State>()) {
    state_->digests = digests;
    md5_init(&state_->md5);
    sha1_init(&state_->sha1);
}

Checksums::~Checksums() = default;

void Checksums::Add(std::span<const std::uint8_t> bytes) {
    // zlib takes lengths of 32 bits; the pieces given here are far shorter, but a caller's
    // span need not be.
    const Digests& digests = state_->digests;
    for (std::size_t done = 0; digests.crc32 && done < bytes.size();) {
        const std::size_t n = std::min<std::size_t>(bytes.size() - done, 1u << 30);
        state_->crc = crc32(state_->crc, bytes.data() + done, static_cast<uInt>(n));
        done += n;
    }
    if (digests.md5) md5_update(&state_->md5, bytes.size(), bytes.data());
    if (digests.sha1) sha1_update(&state_->sha1, bytes.size(), bytes.data());
    state_->bytes += bytes.size();
}

ImageSums Checksums::Finish() const {
    // The digests are taken from copies, so that more bytes may still be added.
    md5_ctx md5 = state_->md5;
    sha1_ctx sha1 = state_->sha1;
    std::array<std::uint8_t, MD5_DIGEST_SIZE> md5_out{};
    std::array<std::uint8_t, SHA1_DIGEST_SIZE> sha1_out{};
    md5_digest(&md5, md5_out.size(), md5_out.data());
    sha1_digest(&sha1, sha1_out.size(), sha1_out.data());
    const auto crc = static_cast<std::uint32_t>(state_->crc);
    const std::array<std::uint8_t, 4> crc_bytes{
        static_cast<std::uint8_t>(crc >> 24), static_cast<std::uint8_t>(crc >> 16),
        static_cast<std::uint8_t>(crc >> 8), static_cast<std::uint8_t>(crc)};
    const Digests& digests = state_->digests;
    return {state_->bytes, digests.crc32 ? Hex(crc_bytes) : std::string(),
            digests.md5 ? Hex(md5_out) : std::string(),
            digests.sha1 ? Hex(sha1_out) : std::string()};
}

}  // namespace tvl::image
