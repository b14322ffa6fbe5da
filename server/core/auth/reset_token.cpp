// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/auth/reset_token.h"

#include "core/auth/owner_id.h"
#include "core/common/sodium_init.h"

#include <sodium.h>

namespace korrowin::server::auth {

using common::requireSodium;

namespace {
// Makes, reads back and hashes password reset tokens. A generated secret is 32 random bytes
// written as 64 hex digits, and parse accepts just that form after the first full stop. The hash
// is taken over the hex text, so a parsed token hashes to the same value as the generated one.
constexpr std::size_t secretBytes = 32;

std::string hex(const unsigned char* bytes, std::size_t size) {
    // sodium_bin2hex also writes a terminating NUL, so 32 bytes need 65 characters; pop_back then
    // leaves 64.
    std::string text(size * 2 + 1, '\0');
    sodium_bin2hex(text.data(), text.size(), bytes, size);
    text.pop_back();
    return text;
}
} // namespace

ResetToken ResetToken::generate(const std::string& ownerId) {
    requireSodium();
    unsigned char bytes[secretBytes];
    randombytes_buf(bytes, sizeof bytes);
    return {ownerId, hex(bytes, sizeof bytes)};
}

std::optional<ResetToken> ResetToken::parse(std::string_view text) {
    const auto dot = text.find('.');
    if (dot == std::string_view::npos) {
        return std::nullopt;
    }
    const std::string ownerId(text.substr(0, dot));
    // Any further full stop ends up in the secret and fails the hex check.
    const std::string secret(text.substr(dot + 1));
    // Upper-case digits are refused: they would hash differently from the lower-case text that
    // generate produces.
    const bool secretIsHex = secret.size() == secretBytes * 2 &&
                             secret.find_first_not_of("0123456789abcdef") == std::string::npos;
    if (!isOwnerId(ownerId) || !secretIsHex) {
        return std::nullopt;
    }
    return ResetToken{ownerId, secret};
}

std::string ResetToken::hash() const {
    requireSodium();
    unsigned char digest[crypto_generichash_BYTES];
    crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(secret.data()),
                       secret.size(), nullptr, 0);
    return hex(digest, sizeof digest);
}

} // namespace korrowin::server::auth
