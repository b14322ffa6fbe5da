// SPDX-License-Identifier: GPL-3.0-or-later

#include "import/random_uuid.h"

#include <array>
#include <cstdint>
#include <sodium.h>
#include <stdexcept>

// Draws sixteen random bytes from libsodium, overwrites the version and variant bits and writes
// the result as hex; sodium_init may run on each call, since only a negative result means failure.
std::string randomUuid() {
    if (sodium_init() < 0) {
        throw std::runtime_error("The random source is not available");
    }
    std::array<std::uint8_t, 16> bytes{};
    randombytes_buf(bytes.data(), bytes.size());
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40); // version 4
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80); // RFC 4122 variant
    constexpr char digits[] = "0123456789abcdef";
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Dashes before these bytes give groups of 8-4-4-4-12 digits.
        if (i == 4 || i == 6 || i == 8 || i == 10) {
            text += '-';
        }
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 0x0F];
    }
    return text;
}
