// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

// Protection of the owner's password at rest.
//
// Stored form: the prefix "protected:v1:" followed by base64 of the protected bytes. A value
// without that prefix was written in clear by an earlier build; it reads back unchanged and is
// replaced by its protected form at the next write. (A clear password that itself starts with
// the prefix cannot have been stored by any build, since every build that knows the prefix
// protects before writing.)
//
// Windows: the bytes come from DPAPI (CryptProtectData) for the current user.
// Elsewhere: libsodium's secretbox (XSalsa20-Poly1305) with a random 32-byte key that lives in
// a file readable only by the user (mode 0600) in the user's config folder, never beside the
// database; the bytes are the 24-byte nonce followed by the sealed text.
namespace password_protection {

// The stored password is intact but this device cannot open it: its key file is gone (a restored
// data folder, a cleared config folder) or belongs to another user. Only the owner can put the
// password back, by typing it again or resetting it.
class UnreadableOwnerPassword : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

bool isProtected(const std::string& storedValue);
std::string protect(const std::string& clearText, const std::filesystem::path& keyDirectory);
// Throws UnreadableOwnerPassword when this device cannot open the value.
std::string unprotect(const std::string& storedValue, const std::filesystem::path& keyDirectory);

} // namespace password_protection
